#include "text/tagged_line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KORVANE_HAVE_SSE2 1
#endif

namespace korvane {

namespace {

bool Matches(const char* p, const std::array<char, 2>& pair) {
  return p[0] == pair[0] && p[1] == pair[1];
}

// The marks of p[0, count) one byte at a time; a pair needs both of its
// bytes within p[0, readable).
std::uint64_t PortableMarks(const char* p, std::size_t count,
                            std::size_t readable, const BytePairs& pairs,
                            bool ctrl_z_ends) {
  std::uint64_t marks = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const bool pair = i + 1 < readable && (Matches(p + i, pairs.first) ||
                                           Matches(p + i, pairs.second));
    if (pair || (ctrl_z_ends && p[i] == kCtrlZByte)) {
      marks |= std::uint64_t{1} << i;
    }
  }
  return marks;
}

#if KORVANE_HAVE_SSE2
__m128i Load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

unsigned Mask(__m128i bytes) {
  return static_cast<unsigned>(_mm_movemask_epi8(bytes));
}

// The two byte pairs, each byte in all sixteen lanes.
class PairLanes {
 public:
  explicit PairLanes(const BytePairs& pairs)
      : a0_(_mm_set1_epi8(pairs.first[0])),
        a1_(_mm_set1_epi8(pairs.first[1])),
        b0_(_mm_set1_epi8(pairs.second[0])),
        b1_(_mm_set1_epi8(pairs.second[1])) {}

  // The lanes where here (sixteen bytes) and next (the sixteen from one
  // byte on) start either pair.
  [[nodiscard]] __m128i Starts(__m128i here, __m128i next) const {
    return _mm_or_si128(
        _mm_and_si128(_mm_cmpeq_epi8(here, a0_), _mm_cmpeq_epi8(next, a1_)),
        _mm_and_si128(_mm_cmpeq_epi8(here, b0_), _mm_cmpeq_epi8(next, b1_)));
  }

 private:
  __m128i a0_, a1_, b0_, b1_;
};

// MarkGroups with SSE2: sixteen bytes and the sixteen after each of them at
// once, four parts a group.
template <bool kCtrlZEnds>
void MarkGroupsSse2(const char* p, std::size_t groups, const BytePairs& pairs,
                    std::uint64_t* out) {
  const PairLanes lanes(pairs);
  const __m128i z = _mm_set1_epi8(kCtrlZByte);
  const auto part = [&](const char* at) {
    const __m128i here = Load(at);
    const __m128i pair = lanes.Starts(here, Load(at + 1));
    if constexpr (kCtrlZEnds) {
      return std::uint64_t{Mask(_mm_or_si128(pair, _mm_cmpeq_epi8(here, z)))};
    } else {
      return std::uint64_t{Mask(pair)};
    }
  };
  for (std::size_t n = 0; n < groups; ++n, p += kGroupBytes) {
    out[n] = part(p) | (part(p + 16) << 16) | (part(p + 32) << 32) |
             (part(p + 48) << 48);
  }
}
#endif

// MarkGroups one byte at a time.
template <bool kCtrlZEnds>
void MarkGroupsPortable(const char* p, std::size_t groups,
                        const BytePairs& pairs, std::uint64_t* out) {
  for (std::size_t n = 0; n < groups; ++n, p += kGroupBytes) {
    out[n] = PortableMarks(p, kGroupBytes, kGroupBytes + 1, pairs, kCtrlZEnds);
  }
}

// The marks of `groups` groups from p on, into out.
using MarkFunction = void (*)(const char* p, std::size_t groups,
                              const BytePairs& pairs, std::uint64_t* out);

}  // namespace

std::size_t MarkGroups(const char* base, std::size_t at, std::size_t stop,
                       const BytePairs& pairs, CtrlZ ctrl_z, ByteSearch search,
                       std::uint64_t* out, std::size_t max) {
  // The groups whose byte after them lies before stop.
  const std::size_t groups = stop - at > kGroupBytes
                                 ? std::min(max, (stop - at - 1) / kGroupBytes)
                                 : 0;
  const bool ctrl_z_ends = ctrl_z == CtrlZ::kEndsInput;
  MarkFunction mark =
      ctrl_z_ends ? &MarkGroupsPortable<true> : &MarkGroupsPortable<false>;
#if KORVANE_HAVE_SSE2
  if (search != ByteSearch::kPortable) {
    mark = ctrl_z_ends ? &MarkGroupsSse2<true> : &MarkGroupsSse2<false>;
  }
#endif
  static_cast<void>(search);
  mark(base + at, groups, pairs, out);
  return groups;
}

ByteSearch BestByteSearch() {
#if KORVANE_HAVE_SSE2
  return ByteSearch::kSse2;
#else
  return ByteSearch::kPortable;
#endif
}

std::uint64_t PairMarks(const char* p, const BytePairs& pairs, CtrlZ ctrl_z,
                        ByteSearch search) {
  std::uint64_t marks = 0;
  static_cast<void>(
      MarkGroups(p, 0, kGroupBytes + 1, pairs, ctrl_z, search, &marks, 1));
  return marks;
}

std::size_t FindPair(std::string_view s, std::size_t from,
                     const BytePairs& pairs, ByteSearch search) {
  std::size_t i = from;
  const char* p = s.data();
#if KORVANE_HAVE_SSE2
  if (search != ByteSearch::kPortable) {
    const PairLanes lanes(pairs);
    const auto marks_at = [&](std::size_t at) {
      return Mask(lanes.Starts(Load(p + at), Load(p + at + 1)));
    };
    for (; i + 17 <= s.size(); i += 16) {
      if (const unsigned marks = marks_at(i); marks != 0) {
        return i + static_cast<std::size_t>(std::countr_zero(marks));
      }
    }
    // The last places, in sixteen that end where the bytes end and overlap
    // those already searched (their marks dropped).
    if (s.size() >= 17 && i + 1 < s.size()) {
      const std::size_t at = s.size() - 17;
      const unsigned marks = marks_at(at) >> (i - at);
      return marks != 0 ? i + static_cast<std::size_t>(std::countr_zero(marks))
                        : std::string_view::npos;
    }
  }
#endif
  static_cast<void>(search);
  for (; i + 1 < s.size(); ++i) {
    if (Matches(p + i, pairs.first) || Matches(p + i, pairs.second)) {
      return i;
    }
  }
  return std::string_view::npos;
}

void EndAndPairMarks(const char* p, std::size_t groups, const BytePairs& pairs,
                     ByteSearch search, std::uint64_t* ends,
                     std::uint64_t* pair_marks) {
#if KORVANE_HAVE_SSE2
  if (search != ByteSearch::kPortable) {
    const PairLanes lanes(pairs);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i z = _mm_set1_epi8(kCtrlZByte);
    for (std::size_t n = 0; n < groups; ++n, p += kGroupBytes) {
      std::uint64_t end = 0;
      std::uint64_t pair = 0;
      for (std::size_t part = 0; part < kGroupBytes / 16; ++part) {
        const __m128i here = Load(p + 16 * part);
        const __m128i next = Load(p + 16 * part + 1);
        const __m128i e = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(here, lf)),
            _mm_cmpeq_epi8(here, z));
        const __m128i m = lanes.Starts(here, next);
        end |= std::uint64_t{Mask(e)} << (16 * part);
        pair |= std::uint64_t{Mask(m)} << (16 * part);
      }
      ends[n] = end;
      pair_marks[n] = pair;
    }
    return;
  }
#endif
  static_cast<void>(search);
  for (std::size_t n = 0; n < groups; ++n, p += kGroupBytes) {
    std::uint64_t end = 0;
    for (std::size_t i = 0; i < kGroupBytes; ++i) {
      if (IsLineEnd(p[i])) {
        end |= std::uint64_t{1} << i;
      }
    }
    ends[n] = end;
    pair_marks[n] =
        PortableMarks(p, kGroupBytes, kGroupBytes + 1, pairs, false);
  }
}

unsigned EndMarks(const char* p, ByteSearch search) {
#if KORVANE_HAVE_SSE2
  if (search != ByteSearch::kPortable) {
    const __m128i bytes = Load(p);
    const __m128i ends =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kCtrlZByte)));
    return Mask(ends);
  }
#endif
  static_cast<void>(search);
  unsigned marks = 0;
  for (unsigned i = 0; i < 16; ++i) {
    if (IsLineEnd(p[i])) {
      marks |= 1u << i;
    }
  }
  return marks;
}

TaggedLineReader::TaggedLineReader(InputFile& in, std::size_t keep,
                                   std::size_t column, BytePairs pairs,
                                   CtrlZ ctrl_z, ByteSearch search,
                                   std::size_t block_size)
    : in_(in),
      keep_(keep),
      column_(column),
      pairs_(pairs),
      ctrl_z_(ctrl_z),
      search_(search),
      block_size_(std::max<std::size_t>(block_size, 1)) {
  const auto can_stand = [](const std::array<char, 2>& pair) {
    return !IsLineEnd(pair[0]) && !IsLineEnd(pair[1]);
  };
  const bool first = can_stand(pairs.first);
  const bool second = can_stand(pairs.second);
  searching_ = first || second;
  if (!first) {
    pairs_.first = pairs_.second;
  } else if (!second) {
    pairs_.second = pairs_.first;
  }
  if (!searching_) {
    // No line can be handed out; the file is still read through, for its
    // size and its last line. The marks of this pair are passed over.
    pairs_ = BytePairs{{'\n', '\n'}, {'\n', '\n'}};
  }
  // Before the file's first byte, line ends: a pair at the column of the
  // first line is told like any other.
  buf_.assign(kContext + kGroupBytes + keep_ + 2 + block_size_, '\n');
  base_ = buf_.data();
  scan_ = end_ = retired_ = kContext;
  offset_ = -static_cast<std::int64_t>(kContext);
}

void TaggedLineReader::Retire(std::size_t from, std::size_t to) {
  from = std::max(from, retired_);
  if (from >= to) {
    return;
  }
  retired_ = to;
  // The last byte that is not a Ctrl-Z, and the last line end at or before
  // it: most often a few bytes back from the end.
  std::size_t text = to;
  while (text > from && base_[text - 1] == kCtrlZByte) {
    --text;
  }
  if (text > from) {
    std::size_t end = text;
    while (end > from && !IsLineEnd(base_[end - 1])) {
      --end;
    }
    after_text_end_ = end > from ? Offset(end) : after_end_;
    if (text == to && end > from) {
      after_end_ = Offset(end);
    }
  }
  if (text < to) {
    after_end_ = Offset(to);  // the bytes end with Ctrl-Z bytes
  }
}

void TaggedLineReader::ReadMore() {
  if (scan_ > kContext) {
    // Keep the bytes still to be searched and those just before them.
    const std::size_t from = scan_ - kContext;
    Retire(0, from);
    std::memmove(buf_.data(), buf_.data() + from, end_ - from);
    end_ -= from;
    scan_ = kContext;
    offset_ += static_cast<std::int64_t>(from);
    retired_ -= from;
  }
  const std::size_t n = in_.Read(buf_.data() + end_, buf_.size() - end_);
  if (n == 0) {
    final_ = true;
  } else {
    end_ += n;
  }
}

bool TaggedLineReader::MoreBytes() {
  // Enough for a group, and for the longest line that a mark in it can
  // begin, so that the line is whole (as far as it is kept) when it is
  // handed out.
  while (!final_ && end_ - scan_ < kGroupBytes + keep_ + 2) {
    ReadMore();
  }
  return scan_ < end_;
}

bool TaggedLineReader::StartsLine(std::size_t pos) const {
  if (pos < column_) {
    return false;
  }
  const std::size_t start = pos - column_;
  if (pos < 16 || start + 15 > end_) {
    // The first bytes of the buffer, or the last: one at a time.
    if (start > 0 && !IsLineEnd(base_[start - 1])) {
      return false;
    }
    return std::none_of(base_ + start, base_ + pos, IsLineEnd);
  }
  // The byte before the line and the column bytes of the line: only the
  // first may end a line.
  const std::size_t n = column_ + 1;
  unsigned marks = EndMarks(base_ + start - 1, search_);
  if (n > 16) {
    marks |= EndMarks(base_ + pos - 16, search_) << (n - 16);
  }
  return (marks & ((1u << n) - 1)) == 1;
}

std::size_t TaggedLineReader::FindEnd(std::size_t from,
                                      std::size_t limit) const {
  for (; limit - from >= 16; from += 16) {
    const unsigned marks = EndMarks(base_ + from, search_);
    if (marks != 0) {
      return from + static_cast<std::size_t>(std::countr_zero(marks));
    }
  }
  const char* end = std::find_if(base_ + from, base_ + limit, IsLineEnd);
  return static_cast<std::size_t>(end - base_);
}

bool TaggedLineReader::Next(std::string_view* line) {
  if (done_) {
    return false;
  }
  for (;;) {
    while (marks_ == 0) {
      if (batch_live_ != 0) {
        const auto k = static_cast<std::size_t>(std::countr_zero(batch_live_));
        batch_live_ &= batch_live_ - 1;
        group_ = batch_base_ + k * kGroupBytes;
        marks_ = batch_[k];
        break;
      }
      if (!MoreBytes()) {
        Retire(0, end_);
        done_ = true;
        return false;
      }
      if (end_ - scan_ > kGroupBytes) {
        // Every group whose lines lie wholly within the bytes at hand.
        const std::size_t stop = final_ ? end_ : end_ - keep_ - 1;
        const std::size_t groups =
            MarkGroups(base_, scan_, stop, pairs_, ctrl_z_, search_,
                       batch_.data(), batch_.size());
        batch_base_ = scan_;
        scan_ += groups * kGroupBytes;
        for (std::size_t k = 0; k < groups; ++k) {
          batch_live_ |= std::uint64_t{batch_[k] != 0} << k;
        }
      } else {
        // The last bytes of the input.
        group_ = scan_;
        marks_ = PortableMarks(base_ + scan_, end_ - scan_, end_ - scan_,
                               pairs_, ctrl_z_ == CtrlZ::kEndsInput);
        scan_ = end_;
      }
    }
    const std::size_t pos =
        group_ + static_cast<std::size_t>(std::countr_zero(marks_));
    marks_ &= marks_ - 1;
    if (base_[pos] == kCtrlZByte) {
      // A pair holds no Ctrl-Z: this one ends the input.
      end_ = pos;
      Retire(0, end_);
      done_ = true;
      return false;
    }
    if (!searching_ || !StartsLine(pos)) {
      continue;
    }
    const std::size_t start = pos - column_;
    const std::size_t stop = FindEnd(pos + 2, std::min(end_, start + keep_));
    *line = std::string_view(base_ + start, stop - start);
    return true;
  }
}

}  // namespace korvane
