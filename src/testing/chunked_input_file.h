// An in-memory InputFile for tests of the readers.
#ifndef KORVANE_TESTING_CHUNKED_INPUT_FILE_H_
#define KORVANE_TESTING_CHUNKED_INPUT_FILE_H_

#include <algorithm>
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

// An in-memory file whose bytes any thread can read in ranges, as the
// host's input can for a regular file: what the parallel pass over a log
// needs.
class RangedInputFile final : public InputFile {
 public:
  explicit RangedInputFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t got = std::min(n, bytes_.size() - pos_);
    bytes_.copy(buf, got, pos_);
    pos_ += got;
    return got;
  }
  std::size_t RangeSize() override {
    pos_ = bytes_.size();  // a Read continues after the ranges
    return bytes_.size();
  }
  RangeRead ReadRange(std::size_t begin, std::size_t end, char* out) override {
    if (begin > end || end > bytes_.size()) {
      return RangeRead::kCutShort;
    }
    bytes_.copy(out, end - begin, begin);
    return RangeRead::kRead;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

}  // namespace korvane

#endif  // KORVANE_TESTING_CHUNKED_INPUT_FILE_H_
