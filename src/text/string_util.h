// Small string operations shared by the area list, the tosser log, the area
// file scans and the configuration reader.
//
// Korvane's texts are bytes. Wherever case is ignored, only the letters a to
// z and A to Z are folded; every other byte, 128 to 255 included, keeps its
// value. Short strings have a fixed capacity (255 unless a field says less)
// and every assignment cuts to it: Cut() is that assignment.
#ifndef KORVANE_TEXT_STRING_UTIL_H_
#define KORVANE_TEXT_STRING_UTIL_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Capacity of a short string.
inline constexpr std::size_t kShortStringCapacity = 255;

// Side flags of TrimChars and PadString.
using Sides = std::uint8_t;
inline constexpr Sides kSideRight = 1;
inline constexpr Sides kSideLeft = 2;
inline constexpr Sides kSideBoth = 3;

// s cut to at most capacity bytes, as assigning to a short string does.
[[nodiscard]] inline std::string Cut(
    std::string_view s, std::size_t capacity = kShortStringCapacity) {
  return std::string(s.substr(0, capacity));
}

// a to z as A to Z; any other byte unchanged.
[[nodiscard]] constexpr char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The smaller of a and b (signed); a when they are equal.
[[nodiscard]] std::int32_t MinLong(std::int32_t a, std::int32_t b);

// s padded with fill on the sides chosen (centre mode when sides == kSideBoth)
// to |width| characters; a positive width also cuts s to width characters.
[[nodiscard]] std::string PadString(std::string_view s, std::string_view fill,
                                    std::int16_t width, Sides sides);

// s with a to z turned into A to Z; its length does not change.
[[nodiscard]] std::string UpperString(std::string_view s);

// s without the characters of set at the chosen ends: a view into s. Inline,
// as it trims each line of a tosser log.
[[nodiscard]] constexpr std::string_view TrimChars(std::string_view s,
                                                   std::string_view set,
                                                   Sides sides) {
  if ((sides & kSideLeft) != 0) {
    s.remove_prefix(std::min(s.find_first_not_of(set), s.size()));
  }
  if ((sides & kSideRight) != 0) {
    // No character outside set: npos + 1 wraps to 0, and nothing is left.
    s.remove_suffix(s.size() - (s.find_last_not_of(set) + 1));
  }
  return s;
}

// s without any character of set, wherever it stands.
[[nodiscard]] std::string StripChars(std::string_view s, std::string_view set);

// True when a and b are equal with a to z taken as A to Z.
[[nodiscard]] bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// A hash of the bytes of s for the program's in-memory tables (not stable
// across hosts: it reads eight bytes at a time in the host's byte order).
[[nodiscard]] std::uint64_t HashBytes(std::string_view s);

// HashBytes for the standard hash tables, so that one keyed by std::string
// can be searched with a std::string_view.
struct TextHash {
  // The standard library looks for this name.
  // NOLINTNEXTLINE(readability-identifier-naming)
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return static_cast<std::size_t>(HashBytes(text));
  }
};

}  // namespace korvane

#endif  // KORVANE_TEXT_STRING_UTIL_H_
