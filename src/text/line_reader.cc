#include "text/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace korvane {

LineReader::LineReader(InputFile& in, std::size_t keep, std::size_t block_size,
                       CtrlZ ctrl_z)
    : in_(in),
      keep_(keep),
      ctrl_z_ends_input_(ctrl_z == CtrlZ::kEndsInput),
      buf_(std::max<std::size_t>(block_size, 1)) {}

std::size_t LineReader::FindLineEnd(std::size_t from) {
  // One pass over the bytes, eight at a time, for all three ends at once:
  // a word is looked at closer only when one of its bytes is below 27, which
  // the three ends are and ordinary text is not. The lowest byte the test
  // flags is exactly the first byte below 27; if it is another control
  // character (a tab, say) the search goes on after it.
  const char* data = buf_.data();
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101U;
    constexpr std::uint64_t kHigh = kOnes * 0x80U;
    constexpr std::uint64_t kBelow = kOnes * (kCtrlZByte + 1);
    const auto flags = [&](std::size_t at) {
      std::uint64_t word;
      std::memcpy(&word, data + at, sizeof word);
      return (word - kBelow) & ~word & kHigh;
    };
    // Two words a step while no byte is flagged.
    while (end_ - i >= 2 * sizeof(std::uint64_t) &&
           (flags(i) | flags(i + sizeof(std::uint64_t))) == 0) {
      i += 2 * sizeof(std::uint64_t);
    }
    while (end_ - i >= sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      const std::uint64_t low = (word - kBelow) & ~word & kHigh;
      if (low == 0) {
        i += sizeof word;
        continue;
      }
      const std::size_t at =
          i + static_cast<std::size_t>(std::countr_zero(low)) / 8;
      if (IsLineEnd(data[at])) {
        return at;
      }
      i = at + 1;
    }
  }
  for (; i < end_; ++i) {
    if (IsLineEnd(data[i])) {
      return i;
    }
  }
  return end_;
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
    base_ += end_;
    begin_ = end_ = 0;
  } else if (end_ == buf_.size()) {
    const std::size_t pending = end_ - begin_;
    if (!carrying_ && begin_ > 0 && pending < keep_) {
      // A short line begun near the block's end: move it to the front.
      std::memmove(buf_.data(), buf_.data() + begin_, pending);
      base_ += begin_;
      begin_ = 0;
      end_ = pending;
    } else {
      // The line fills the buffer or is already longer than the keep
      // length: keep its start aside and drop the rest as it comes.
      Carry(begin_, end_);
      carrying_ = true;
      base_ += end_;
      begin_ = end_ = 0;
    }
  }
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

void LineReader::BeginLine() {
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
  line_start_ = base_ + begin_;
}

bool LineReader::EndLineAt(std::size_t found, std::size_t* resume) {
  if (buf_[found] == kCtrlZByte && ctrl_z_ends_input_) {
    done_ = true;
    if (found == begin_ && !carrying_) {
      return false;
    }
    last_terminated_ = false;
    last_end_ = LineEnd::kEndOfInput;
  } else if (buf_[found] == kCtrlZByte) {
    last_terminated_ = false;
    last_end_ = LineEnd::kCtrlZ;
    *resume = found + 1;
  } else {
    last_terminated_ = true;
    last_end_ = LineEnd::kNewline;
    *resume = found + 1;
    if (buf_[found] == '\r') {
      if (*resume == end_) {
        skip_lf_ = true;
      } else if (buf_[*resume] == '\n') {
        ++*resume;
      }
    }
  }
  return true;
}

bool LineReader::EndAtEndOfInput() {
  done_ = true;
  if (begin_ == end_ && !carrying_) {
    return false;
  }
  last_terminated_ = false;
  last_end_ = LineEnd::kEndOfInput;
  return true;
}

void LineReader::HandOut(std::size_t line_end, std::string_view* line) {
  if (carrying_) {
    Carry(begin_, line_end);
    *line = carry_;
  } else {
    *line = std::string_view(buf_.data() + begin_,
                             std::min(line_end - begin_, keep_));
  }
}

bool LineReader::Next(std::string_view* line) {
  if (done_) {
    return false;
  }
  BeginLine();
  for (;;) {
    const std::size_t found = FindLineEnd(std::max(begin_, scan_from_));
    std::size_t line_end = found;
    std::size_t resume = found;
    if (found < end_) {
      if (!EndLineAt(found, &resume)) {
        return false;
      }
    } else if (Fill()) {
      continue;
    } else if (!EndAtEndOfInput()) {
      return false;
    } else {
      // What is left is a last line without a line end.
      line_end = resume = end_;
    }
    HandOut(line_end, line);
    begin_ = resume;
    return true;
  }
}

}  // namespace korvane
