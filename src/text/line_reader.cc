#include "text/line_reader.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

constexpr char kCtrlZ = 26;

}  // namespace

LineReader::LineReader(InputFile& in, std::size_t keep, std::size_t block_size)
    : in_(in), keep_(keep), buf_(std::max<std::size_t>(block_size, 1)) {}

std::size_t LineReader::FindLineEnd(std::size_t from) {
  // Each of the three bytes is searched with memchr and its position kept
  // until the reader passes it, so a byte that is rare in the file (Ctrl-Z;
  // CR in a POSIX file) costs one search per block, not one per line.
  const char* data = buf_.data();
  auto next = [&](std::size_t& cached, char c) {
    if (cached == kUnknown || cached < from) {
      const void* hit = std::memchr(data + from, c, end_ - from);
      cached =
          hit == nullptr
              ? end_
              : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    }
    return cached;
  };
  std::size_t e = next(next_lf_, '\n');
  e = std::min(e, next(next_cr_, '\r'));
  return std::min(e, next(next_sub_, kCtrlZ));
}

void LineReader::Carry(std::size_t from, std::size_t to) {
  const std::size_t room = keep_ > carry_.size() ? keep_ - carry_.size() : 0;
  carry_.append(buf_.data() + from, std::min(room, to - from));
}

bool LineReader::Fill() {
  if (eof_) {
    return false;
  }
  if (begin_ == end_) {
    begin_ = end_ = 0;
  } else if (end_ == buf_.size()) {
    const std::size_t pending = end_ - begin_;
    if (!carrying_ && begin_ > 0 && pending < keep_) {
      // A short line begun near the block's end: move it to the front.
      std::memmove(buf_.data(), buf_.data() + begin_, pending);
      begin_ = 0;
      end_ = pending;
    } else {
      // The line fills the buffer or is already longer than the keep
      // length: keep its start aside and drop the rest as it comes.
      Carry(begin_, end_);
      carrying_ = true;
      begin_ = end_ = 0;
    }
  }
  ForgetPositions();
  // Everything held so far has been searched: look only at the new bytes.
  scan_from_ = end_;
  const std::size_t n = in_.Read(buf_.data() + end_, buf_.size() - end_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += n;
  return true;
}

bool LineReader::Next(std::string_view* line) {
  if (done_) {
    return false;
  }
  if (carrying_) {
    carry_.clear();
    carrying_ = false;
  }
  if (skip_lf_) {
    // The previous line ended with the buffer's last byte, a CR.
    skip_lf_ = false;
    if (begin_ == end_) {
      Fill();
    }
    if (begin_ < end_ && buf_[begin_] == '\n') {
      ++begin_;
    }
  }
  for (;;) {
    const std::size_t found = FindLineEnd(std::max(begin_, scan_from_));
    std::size_t line_end = found;
    std::size_t resume = found;
    if (found < end_) {
      if (buf_[found] == kCtrlZ) {
        done_ = true;
        if (found == begin_ && !carrying_) {
          return false;
        }
        last_terminated_ = false;
      } else {
        last_terminated_ = true;
        resume = found + 1;
        if (buf_[found] == '\r') {
          if (resume == end_) {
            skip_lf_ = true;
          } else if (buf_[resume] == '\n') {
            ++resume;
          }
        }
      }
    } else if (Fill()) {
      continue;
    } else {
      // End of the input: what is left is a last line without a line end.
      done_ = true;
      if (begin_ == end_ && !carrying_) {
        return false;
      }
      last_terminated_ = false;
      line_end = resume = end_;
    }
    if (carrying_) {
      Carry(begin_, line_end);
      *line = carry_;
    } else {
      *line = std::string_view(buf_.data() + begin_,
                               std::min(line_end - begin_, keep_));
    }
    begin_ = resume;
    return true;
  }
}

}  // namespace korvane
