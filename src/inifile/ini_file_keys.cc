// Key lookup, reference expansion and the typed readers.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "inifile/ini_file.h"
#include "inifile/stack_remaining.h"
#include "text/string_util.h"

namespace korvane {

namespace {

// Requested keys and line keys are compared in this many characters.
constexpr std::int16_t kKeyLength = 41;
// A nested lookup starts only while more than this much of the stack reserve
// is left.
constexpr std::uint16_t kStackReserve = 511;
// A value's working copy during reference expansion.
constexpr std::size_t kExpansionLength = 41;
// The most lookups that references may nest inside one outer lookup. Each
// value can hold a dozen references, so a value that names itself several
// times would otherwise branch at every level and not end in any useful
// time; past this count a reference is left as its bare key, as at the stack
// reserve.
constexpr int kMaxNestedLookups = 1024;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// The whole of text as an optional sign and decimal digits (within signed 32
// bits) or "$" and hex digits (within 32 bits), as 32 bits; nothing else.
std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) {
    ++i;
  }
  if (i == text.size()) {
    return std::nullopt;
  }
  const std::uint64_t limit =
      hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = hex ? HexDigit(text[i]) : -1;
    if (!hex && text[i] >= '0' && text[i] <= '9') {
      digit = text[i] - '0';
    }
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > limit) {
      return std::nullopt;
    }
  }
  auto bits = static_cast<std::uint32_t>(value);
  return negative ? 0u - bits : bits;
}

}  // namespace

std::string IniFile::NormalizeKey(std::string_view text,
                                  std::int16_t max_length) {
  std::string_view key = text.substr(0, text.find('='));
  if (!key.empty() && key.back() == ':') {
    key.remove_suffix(1);
  }
  key = key.substr(
      0, static_cast<std::size_t>(std::max<std::int16_t>(max_length, 0)));
  return ComparisonForm(key);
}

std::string IniFile::GetValue(std::string_view key, std::int16_t max_length) {
  std::string value;
  GetValue(key, max_length, &value);
  return value;
}

bool IniFile::GetValue(std::string_view key, std::int16_t max_length,
                       std::string* destination) {
  if (looking_up_) {
    return LookUp(key, max_length, destination);
  }
  // The outermost lookup: the stack reserve is counted from here.
  class Outermost {
   public:
    explicit Outermost(IniFile& ini) : ini_(ini) {
      ini_.looking_up_ = true;
      ini_.nesting_depth_ = 0;
      ini_.nested_lookups_ = 0;
    }
    ~Outermost() { ini_.looking_up_ = false; }
    Outermost(const Outermost&) = delete;
    Outermost& operator=(const Outermost&) = delete;

   private:
    IniFile& ini_;
  } outermost(*this);
  return LookUp(key, max_length, destination);
}

bool IniFile::LookUp(std::string_view key, std::int16_t max_length,
                     std::string* destination) {
  if (StackRemaining(nesting_depth_) <= kStackReserve) {
    return false;
  }
  // The added "=" ends the key at any "=" the caller's key holds.
  std::string request = NormalizeKey(std::string(key) + "=", kKeyLength);

  std::unique_ptr<PositionRecord> saved;
  const std::size_t bar = request.find('|');
  if (bar != std::string::npos) {
    saved = SavePosition();
    const std::string_view whole = request;
    const std::size_t second_bar = whole.find('|', bar + 1);
    const std::string_view section = whole.substr(0, bar);
    const std::string_view subsection =
        second_bar == std::string::npos
            ? whole.substr(bar + 1)
            : whole.substr(bar + 1, second_bar - bar - 1);
    if (!section.empty()) {
      SelectSection(section);
    }
    if (!subsection.empty()) {
      SelectSubsection(subsection);
    }
    if (second_bar != std::string::npos) {
      request = std::string(whole.substr(second_bar + 1));
    }
  }

  const std::string* match = nullptr;
  const std::int16_t from = std::max<std::int16_t>(subsection_first_, 0);
  const std::int16_t to = std::min(subsection_end_, Count());
  for (std::int16_t i = from; i < to; ++i) {
    const std::string& line = Line(i);
    if (NormalizeKey(line, kKeyLength) == request) {
      match = &line;
      break;
    }
  }

  const auto keep =
      static_cast<std::size_t>(std::max<std::int16_t>(max_length, 0));
  std::string result;
  const std::size_t equals =
      match == nullptr ? std::string::npos : match->find('=');
  if (equals != std::string::npos) {
    const std::string_view value = std::string_view(*match).substr(equals + 1);
    result =
        expand_refs_ ? Cut(ExpandReferences(value), keep) : Cut(value, keep);
  }
  if (saved != nullptr) {
    DropPosition(std::move(saved));
  }
  *destination = std::move(result);
  return true;
}

std::string IniFile::ExpandReferences(std::string_view value) {
  std::string work = Cut(value, kExpansionLength);
  std::size_t open = work.find('[');
  while (open != std::string::npos) {
    const std::size_t close = work.find(']', open + 1);
    if (close != std::string::npos) {
      const std::string key = work.substr(open + 1, close - open - 1);
      // A nested lookup stopped by the stack reserve writes nothing, which
      // leaves the bare key in place of the reference.
      std::string replacement = key;
      if (nested_lookups_ < kMaxNestedLookups) {
        ++nested_lookups_;
        ++nesting_depth_;
        GetValue(key, kKeyLength, &replacement);
        --nesting_depth_;
      }
      work.replace(open, close - open + 1, replacement);
      if (work.size() > kExpansionLength) {
        work.resize(kExpansionLength);
      }
    }
    // Text put in by a replacement is scanned again from its second
    // character on.
    open = work.find('[', open + 1);
  }
  return work;
}

void IniFile::ReadBool(std::string_view key, bool* flag) {
  const std::string v = StripChars(GetValue(key, 11), " ");
  if (EqualsIgnoreCase(v, "TRUE") || EqualsIgnoreCase(v, "YES")) {
    *flag = true;
  } else if (EqualsIgnoreCase(v, "FALSE") || EqualsIgnoreCase(v, "NO")) {
    *flag = false;
  }
}

void IniFile::ReadInt(std::string_view key, std::int16_t* number) {
  const std::string v = StripChars(GetValue(key, 21), " ");
  if (const std::optional<std::uint32_t> bits = ParseNumber(v)) {
    *number = static_cast<std::int16_t>(static_cast<std::uint16_t>(*bits));
  }
}

void IniFile::ReadString(std::string_view key, std::string* text) {
  const std::string v = GetValue(key, 257);
  if (!v.empty()) {
    *text = Cut(v, kShortStringCapacity);
  }
}

}  // namespace korvane
