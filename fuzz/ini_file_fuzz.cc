// Feeds arbitrary bytes to the configuration reader as its file, then asks
// it what a program would: the program's own keys, qualified keys, keys and
// section names taken from the file itself, with reference expansion on and
// off, across a reload. Checks that the selection always stays inside the
// store (subsection inside section), that values respect their length, and
// that nothing crashes or recurses without end.
//
// Input: byte 0 chooses the expansion of references (bit 0) and whether the
// reader's key list is drawn from the file (bit 1); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "inifile/ini_file.h"
#include "os/fake_host.h"

namespace {

void Check(bool ok) {
  if (!ok) {
    __builtin_trap();
  }
}

void CheckSelection(const korvane::IniFile& ini) {
  const int count = ini.Count();
  Check(0 <= ini.SectionFirst() && ini.SectionFirst() <= ini.SectionEnd() &&
        ini.SectionEnd() <= count);
  Check(ini.SectionFirst() <= ini.SubsectionFirst() &&
        ini.SubsectionFirst() <= ini.SubsectionEnd() &&
        ini.SubsectionEnd() <= ini.SectionEnd());
}

// Keys and names that the file itself offers: the text before each line's
// "=", and the bracket texts of header-like lines, whole and split at "|".
std::vector<std::string> NamesFrom(korvane::IniFile& ini, std::size_t most) {
  std::vector<std::string> names;
  for (int i = 0; i < ini.Count() && names.size() < most; ++i) {
    const std::string& line = ini.LineAt(static_cast<std::int16_t>(i));
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && eq > 0) {
      names.push_back(line.substr(0, eq));
    }
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string inner = line.substr(1, line.size() - 2);
      names.push_back(inner);
      const std::size_t bar = inner.find('|');
      if (bar != std::string::npos) {
        names.push_back(inner.substr(0, bar));
        names.push_back(inner.substr(bar + 1));
      }
    }
  }
  return names;
}

void Ask(korvane::IniFile& ini, std::string_view key) {
  std::string value;
  Check(ini.GetValue(key, 41, &value));
  Check(value.size() <= 41);
  CheckSelection(ini);
  std::string text = "default";
  ini.ReadString(key, &text);
  Check(!text.empty() && text.size() <= 255);
  std::int16_t number = 7;
  ini.ReadInt(key, &number);
  bool flag = true;
  ini.ReadBool(key, &flag);
  CheckSelection(ini);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const bool expand = (data[0] & 1) != 0;
  const bool keys_from_file = (data[0] & 2) != 0;
  const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);

  korvane::FakeHost host;
  host.AddFile("/work/korvane.ini", file);
  korvane::IniFile ini(host, "/work/korvane.ini");
  CheckSelection(ini);
  Check(ini.Count() >= 0);
  for (int i = 0; i < ini.Count(); ++i) {
    Check(ini.LineAt(static_cast<std::int16_t>(i)).size() <=
          korvane::kMaxOptionLineLength);
  }

  // The program's own keys, under the whole-store selection.
  for (const char* key : {"Command", "PreOptions", "PostOptions", "Filter",
                          "MaxAreas", "MaxLength", "CaseSensitive"}) {
    Ask(ini, key);
  }

  ini.SetExpandRefs(expand);
  static const char* const kQualified[] = {"Main|Extra|Key",
                                           "|Extra|Key",
                                           "Main||Key",
                                           "||Key",
                                           "Main|Key",
                                           "|",
                                           "||",
                                           "[A]",
                                           "A=B",
                                           "Dos|Dos|Files"};
  for (const char* key : kQualified) {
    Ask(ini, key);
  }

  std::vector<std::string> names;
  if (keys_from_file) {
    names = NamesFrom(ini, 24);
  }
  for (const std::string& name : names) {
    Ask(ini, name);
    ini.SelectSection(name);
    CheckSelection(ini);
    Ask(ini, name);
    ini.SelectSubsection(name);
    CheckSelection(ini);
    Ask(ini, name);
  }

  // A position saved before a reload is restored by name, one saved after
  // it by index.
  std::unique_ptr<korvane::PositionRecord> before = ini.SavePosition();
  ini.LoadFile();
  CheckSelection(ini);
  if (!names.empty()) {
    ini.SelectSection(names.back());
    ini.SelectSubsection(names.front());
    CheckSelection(ini);
  }
  std::unique_ptr<korvane::PositionRecord> after = ini.SavePosition();
  ini.DropPosition(std::move(before));
  CheckSelection(ini);
  Check(ini.ExpandRefs() == expand);
  ini.DropPosition(std::move(after));
  CheckSelection(ini);
  for (const std::string& name : names) {
    Ask(ini, name);
  }
  ini.ClearLines();
  CheckSelection(ini);
  Ask(ini, "Command");
  return 0;
}
