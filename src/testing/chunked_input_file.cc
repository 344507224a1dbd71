/*
 * Serves reads from memory in limited pieces, and once failed stays failed.
 */
#include "testing/chunked_input_file.h"

#include <algorithm>
#include <cstring>

namespace korvane {

std::size_t ChunkedInputFile::Read(char* buf, std::size_t n) {
  if (failed_) {
    return 0;
  }
  // A read of no bytes at the fail offset does not fail.
  if (pos_ >= fail_at_ && n > 0) {
    failed_ = true;
    return 0;
  }
  const std::size_t k =
      std::min({n, chunk_, bytes_.size() - pos_, fail_at_ - pos_});
  std::memcpy(buf, bytes_.data() + pos_, k);
  pos_ += k;
  return k;
}

}  // namespace korvane
