// Small string operations shared by the area list, the tosser log, the area
// file scans and the configuration reader.
//
// Korvane's texts are bytes. Wherever case is ignored, only the letters a to
// z and A to Z are folded; every other byte, 128 to 255 included, keeps its
// value. Short strings have a fixed capacity (255 unless a field says less)
// and every assignment cuts to it: Cut() is that assignment.
#ifndef KORVANE_TEXT_STRING_UTIL_H_
#define KORVANE_TEXT_STRING_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Capacity of a short string.
inline constexpr std::size_t kShortStringCapacity = 255;

// Side flags of TrimChars and PadString.
using Sides = std::uint8_t;
inline constexpr Sides SideRight = 1;
inline constexpr Sides SideLeft = 2;
inline constexpr Sides SideBoth = 3;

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

// s padded with fill on the sides chosen (centre mode when sides == SideBoth)
// to |width| characters; a positive width also cuts s to width characters.
[[nodiscard]] std::string PadString(std::string_view s, std::string_view fill,
                                    std::int16_t width, Sides sides);

// s with a to z turned into A to Z; its length does not change.
[[nodiscard]] std::string UpperString(std::string_view s);

// s without the characters of set at the chosen ends.
[[nodiscard]] std::string TrimChars(std::string_view s, std::string_view set,
                                    Sides sides);

// s without any character of set, wherever it stands.
[[nodiscard]] std::string StripChars(std::string_view s, std::string_view set);

// C-string helpers. A null source reads as the empty string; a null
// destination receives nothing and gives nullptr.

// Releases *slot (a heap C string or nullptr) and makes it a heap copy of
// source; an empty or null source leaves nullptr. Returns the new *slot.
char* ReplaceCString(char** slot, const char* source);

// Copies p1 to p4 (nullptr pieces contribute nothing) one after another into
// dest, with one terminator. Returns dest.
// REQUIRES: dest holds the joined length plus one.
char* JoinCStrings(char* dest, const char* p1, const char* p2 = nullptr,
                   const char* p3 = nullptr, const char* p4 = nullptr);

// Removes from target, in place, every character that occurs in set.
// Returns target.
char* StripCStringChars(char* target, const char* set);

// True when a and b are equal with a to z taken as A to Z.
[[nodiscard]] bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// A hash of the bytes of s for the program's in-memory tables (not stable
// across hosts: it reads eight bytes at a time in the host's byte order).
[[nodiscard]] std::uint64_t HashBytes(std::string_view s);

}  // namespace korvane

#endif  // KORVANE_TEXT_STRING_UTIL_H_
