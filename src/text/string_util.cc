#include "text/string_util.h"

namespace korvane {

std::int32_t MinLong(std::int32_t a, std::int32_t b) { return a > b ? b : a; }
std::string PadString(std::string_view s, std::string_view, std::int16_t, Sides) { return std::string(s); }
std::string UpperString(std::string_view s) { return std::string(s); }
std::string TrimChars(std::string_view s, std::string_view, Sides) { return std::string(s); }
std::string StripChars(std::string_view s, std::string_view) { return std::string(s); }
char* ReplaceCString(char** slot, const char*) { return *slot; }
char* JoinCStrings(char* dest, const char*, const char*, const char*, const char*) { return dest; }
char* StripCStringChars(char* target, const char*) { return target; }
bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return a == b; }

}  // namespace korvane
