// An in-memory InputFile for tests of the readers.
#ifndef KORVANE_TESTING_CHUNKED_INPUT_FILE_H_
#define KORVANE_TESTING_CHUNKED_INPUT_FILE_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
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

// An in-memory file that maps all its bytes and makes ready or copies any
// range of them from any thread, as the host's input does for a regular
// file: what the parallel pass over a log needs.
class MappedInputFile final : public InputFile {
 public:
  explicit MappedInputFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t got = std::min(n, bytes_.size() - pos_);
    bytes_.copy(buf, got, pos_);
    pos_ += got;
    return got;
  }
  std::string_view Map() override {
    pos_ = bytes_.size();  // a Read continues after the mapping
    return bytes_;
  }
  [[nodiscard]] bool PreparesRanges() const override { return true; }
  bool PrepareMappedRange(std::size_t begin, std::size_t end) override {
    return begin <= end && end <= bytes_.size();
  }
  [[nodiscard]] bool CopiesRanges() const override { return true; }
  bool CopyMappedRange(std::size_t begin, std::size_t end, char* out) override {
    if (begin > end || end > bytes_.size()) {
      return false;
    }
    bytes_.copy(out, end - begin, begin);
    return true;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

}  // namespace korvane

#endif  // KORVANE_TESTING_CHUNKED_INPUT_FILE_H_
