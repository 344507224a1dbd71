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

std::size_t SafeLength(const char* s) {
  return s == nullptr ? 0 : std::strlen(s);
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
  if (sides == SideBoth) {
    // Centre mode: both sides padded to half the room plus one, and the
    // joined text cut to the width, so the left side gets the larger half.
    left = right = d / 2 + 1;
  } else {
    left = (sides & SideLeft) != 0 ? d : 0;
    right = (sides & SideRight) != 0 ? d : 0;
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

std::string TrimChars(std::string_view s, std::string_view set, Sides sides) {
  const CharSet members(set);
  if ((sides & SideLeft) != 0) {
    while (!s.empty() && members.Has(s.front())) {
      s.remove_prefix(1);
    }
  }
  if ((sides & SideRight) != 0) {
    while (!s.empty() && members.Has(s.back())) {
      s.remove_suffix(1);
    }
  }
  return std::string(s);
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

char* ReplaceCString(char** slot, const char* source) {
  if (slot == nullptr) {
    return nullptr;
  }
  // The copy is made before the old string is released, so that a source
  // pointing into the old string stays readable.
  char* copy = nullptr;
  const std::size_t len = SafeLength(source);
  if (len > 0) {
    copy = new char[len + 1];
    std::memcpy(copy, source, len + 1);
  }
  delete[] * slot;
  *slot = copy;
  return copy;
}

char* JoinCStrings(char* dest, const char* p1, const char* p2, const char* p3,
                   const char* p4) {
  if (dest == nullptr) {
    return nullptr;
  }
  char* at = dest;
  for (const char* piece : {p1, p2, p3, p4}) {
    const std::size_t len = SafeLength(piece);
    // memmove: the first piece may be dest itself (appending to a buffer).
    std::memmove(at, piece == nullptr ? "" : piece, len);
    at += len;
  }
  *at = '\0';
  return dest;
}

char* StripCStringChars(char* target, const char* set) {
  if (target == nullptr || set == nullptr) {
    return target;
  }
  const CharSet members(set);
  char* out = target;
  for (const char* in = target; *in != '\0'; ++in) {
    if (!members.Has(*in)) {
      *out++ = *in;
    }
  }
  *out = '\0';
  return target;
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
  return hash ^ (hash >> 32);
}

}  // namespace korvane
