// An in-memory InputFile for tests of the readers.
#ifndef KORVANE_TESTING_CHUNKED_INPUT_FILE_H_
#define KORVANE_TESTING_CHUNKED_INPUT_FILE_H_

#include <cstddef>
#include <string>
#include <utility>

#include "base/input_file.h"

namespace korvane {

inline constexpr std::size_t kNever = static_cast<std::size_t>(-1);

// An in-memory file that hands out at most chunk bytes per Read, like a
// pipe or a slow disk. With fail_at, a read fails (an I/O error) once the
// bytes before that offset have been handed out.
class ChunkedInputFile final : public InputFile {
 public:
  explicit ChunkedInputFile(std::string bytes, std::size_t chunk = kNever,
                            std::size_t fail_at = kNever)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_at_(fail_at) {}
  std::size_t Read(char* buf, std::size_t n) override;
  [[nodiscard]] bool Failed() const override { return failed_; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t fail_at_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace korvane

#endif  // KORVANE_TESTING_CHUNKED_INPUT_FILE_H_
