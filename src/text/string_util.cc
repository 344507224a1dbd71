#include "text/string_util.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace korvane {

namespace {

// Membership table of a character set: a byte belongs when it occurs
// anywhere in set.
class CharSet {
 public:
  explicit CharSet(std::string_view set) {
    for (char c : set) {
      in_[static_cast<unsigned char>(c)] = true;
    }
  }
  [[nodiscard]] bool Has(char c) const {
    return in_[static_cast<unsigned char>(c)];
  }

 private:
  std::array<bool, 256> in_{};
};

// fill repeated and cut to exactly n characters. An empty fill gives no
// padding at all rather than looping for ever.
std::string Padding(std::string_view fill, std::size_t n) {
  std::string pad;
  if (fill.empty()) {
    return pad;
  }
  pad.reserve(n);
  while (pad.size() < n) {
    pad.append(fill.substr(0, n - pad.size()));
  }
  return pad;
}

}  // namespace

std::int32_t MinLong(std::int32_t a, std::int32_t b) { return a > b ? b : a; }

std::string PadString(std::string_view s, std::string_view fill,
                      std::int16_t width, Sides sides) {
  const auto w = static_cast<std::size_t>(std::abs(int{width}));
  const std::size_t len = s.size();
  if (len >= w) {
    return width > 0 ? std::string(s.substr(0, w)) : std::string(s);
  }
  const std::size_t d = w - len;
  std::size_t left = 0;
  std::size_t right = 0;
  if (sides == kSideBoth) {
    // Centre mode: both sides padded to half the room plus one, and the
    // joined text cut to the width, so the left side gets the larger half.
    left = right = d / 2 + 1;
  } else {
    left = (sides & kSideLeft) != 0 ? d : 0;
    right = (sides & kSideRight) != 0 ? d : 0;
  }
  std::string result = Padding(fill, left);
  result.append(s);
  result.append(Padding(fill, right));
  result.resize(std::min({result.size(), kShortStringCapacity, w}));
  return result;
}

std::string UpperString(std::string_view s) {
  std::string result(s);
  for (char& c : result) {
    c = UpperChar(c);
  }
  return result;
}

std::string StripChars(std::string_view s, std::string_view set) {
  const CharSet members(set);
  std::string result;
  result.reserve(s.size());
  for (char c : s) {
    if (!members.Has(c)) {
      result.push_back(c);
    }
  }
  return result;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) {
      return false;
    }
  }
  return true;
}

std::uint64_t HashBytes(std::string_view s) {
  // Eight bytes a step, each step a multiply and a shift: the texts hashed
  // are area names and directories of some twenty bytes.
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = (s.size() + 1) * kMul;
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * kMul;
    hash ^= hash >> 29;
  };
  std::size_t i = 0;
  for (; s.size() - i >= sizeof(std::uint64_t); i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, sizeof word);
    mix(word);
  }
  if (i < s.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, s.data() + i, s.size() - i);
    mix(word);
  }
  // The tables index by the low bits: a last full mix (MurmurHash3's
  // finalizer) makes them depend on every byte. Without it, names that
  // differ only in their last bytes ("AREA0001", "AREA0002") share their
  // low bits and pile up in one stretch of the table.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDu;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53u;
  hash ^= hash >> 33;
  return hash;
}

}  // namespace korvane
