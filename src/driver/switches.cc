#include "driver/switches.h"

#include <cstddef>

#include "text/string_util.h"

namespace korvane {

namespace {

// True when arg begins with switch_text; a to z match A to Z unless
// exact_case. No other byte is folded.
bool BeginsWithSwitch(std::string_view arg, std::string_view switch_text,
                      bool exact_case) {
  if (arg.size() < switch_text.size()) {
    return false;
  }
  const std::string_view head = arg.substr(0, switch_text.size());
  return exact_case ? head == switch_text : EqualsIgnoreCase(head, switch_text);
}

// A switch given without a value ("/TN" or "/TN+") counts as not given.
std::string ValueOrEmpty(std::string value) {
  if (value == "+") {
    value.clear();
  }
  return value;
}

}  // namespace

std::string FindSwitch(const std::vector<std::string>& args,
                       std::string_view switch_text, bool exact_case,
                       bool upper_value) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg =
        std::string_view(args[i]).substr(0, kArgumentCut);
    if (!BeginsWithSwitch(arg, switch_text, exact_case)) {
      continue;
    }
    const std::string_view rest = arg.substr(switch_text.size());
    if (rest.empty()) {
      return "+";
    }
    return upper_value ? UpperString(Cut(rest)) : Cut(rest);
  }
  return {};
}

RunSwitches ReadRunSwitches(const std::vector<std::string>& args) {
  RunSwitches s;
  s.TosserName = ValueOrEmpty(
      Cut(FindSwitch(args, "/TN", false, true), kTosserNameCapacity));
  s.TosserLog = ValueOrEmpty(
      Cut(FindSwitch(args, "/TL", false, true), kTosserLogCapacity));
  s.AreaFile =
      ValueOrEmpty(Cut(FindSwitch(args, "/A", false, true), kAreaFileCapacity));

  // Any argument beginning with /W selects write mode; a bare /w writes to
  // standard output.
  s.OutFile = Cut(FindSwitch(args, "/W", false, true), kOutFileCapacity);
  s.WriteMode = !s.OutFile.empty();
  s.OutFile = ValueOrEmpty(s.OutFile);

  // Only "/DEBUG" itself (or "/DEBUG+") switches the trace on.
  s.DebugTrace = FindSwitch(args, "/DEBUG", false, true) == "+";

  s.AreaListFile = Cut(args.at(1), kAreaListFileCapacity);
  return s;
}

}  // namespace korvane
