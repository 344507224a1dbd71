#include "driver/switches.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "text/string_util.h"

namespace korvane {

namespace {

// True when arg begins with switch_text; a to z match A to Z unless
// match.exact_case. No other byte is folded.
bool BeginsWithSwitch(std::string_view arg, std::string_view switch_text,
                      SwitchMatch match) {
  if (arg.size() < switch_text.size()) {
    return false;
  }
  const std::string_view head = arg.substr(0, switch_text.size());
  return match.exact_case ? head == switch_text
                          : EqualsIgnoreCase(head, switch_text);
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
                       std::string_view switch_text, SwitchMatch match) {
  for (std::size_t i = AreaListFileIndex(args) + 1; i < args.size(); ++i) {
    const std::string_view arg =
        std::string_view(args[i]).substr(0, kArgumentCut);
    if (!BeginsWithSwitch(arg, switch_text, match)) {
      continue;
    }
    const std::string_view rest = arg.substr(switch_text.size());
    if (rest.empty()) {
      return "+";
    }
    return match.upper_value ? UpperString(Cut(rest)) : Cut(rest);
  }
  return {};
}

RunSwitches ReadRunSwitches(const std::vector<std::string>& args) {
  RunSwitches s;
  s.TosserName = ValueOrEmpty(
      Cut(FindSwitch(args, "/TN", {.upper_value = true}), kTosserNameCapacity));
  // The file names are host paths and keep the case typed: /w/var/max/fb.sh
  // must write fb.sh, the file the sysop's script runs.
  s.TosserLog =
      ValueOrEmpty(Cut(FindSwitch(args, "/TL", {}), kTosserLogCapacity));
  s.AreaFile = ValueOrEmpty(Cut(FindSwitch(args, "/A", {}), kAreaFileCapacity));

  // Any argument beginning with /W selects write mode; a bare /w writes to
  // standard output.
  s.OutFile = Cut(FindSwitch(args, "/W", {}), kOutFileCapacity);
  s.WriteMode = !s.OutFile.empty();
  s.OutFile = ValueOrEmpty(s.OutFile);

  // Only "/DEBUG" itself (or "/DEBUG+") switches the trace on.
  s.DebugTrace = FindSwitch(args, "/DEBUG", {.upper_value = true}) == "+";

  for (std::size_t i = 1; i < args.size(); ++i) {
    s.DryRun = s.DryRun || args[i] == kDryRun;
  }
  const std::size_t list_index = AreaListFileIndex(args);
  if (list_index < args.size()) {
    s.AreaListFile = Cut(args[list_index], kAreaListFileCapacity);
  }
  return s;
}

std::size_t AreaListFileIndex(const std::vector<std::string>& args) {
  std::size_t i = 1;
  while (i < args.size() && args[i] == kDryRun) {
    ++i;
  }
  return i;
}

namespace {

// The switches that take a value, as FindSwitch looks for them.
constexpr std::string_view kValueSwitches[] = {"/TN", "/TL", "/A", "/W"};

// True when arg is one of the program's switches: it begins with a switch
// that takes a value, or it is "/DEBUG" (or "/DEBUG+"), or kDryRun.
bool IsSwitch(std::string_view arg) {
  arg = arg.substr(0, kArgumentCut);
  for (const std::string_view text : kValueSwitches) {
    if (BeginsWithSwitch(arg, text, {})) {
      return true;
    }
  }
  return EqualsIgnoreCase(arg, "/DEBUG") || EqualsIgnoreCase(arg, "/DEBUG+") ||
         arg == kDryRun;
}

// The index of the first argument that FindSwitch takes for switch_text, or
// args.size().
std::size_t SwitchIndex(const std::vector<std::string>& args,
                        std::string_view switch_text) {
  for (std::size_t i = AreaListFileIndex(args) + 1; i < args.size(); ++i) {
    if (BeginsWithSwitch(std::string_view(args[i]).substr(0, kArgumentCut),
                         switch_text, {})) {
      return i;
    }
  }
  return args.size();
}

}  // namespace

std::vector<std::string> ArgumentErrors(const std::vector<std::string>& args,
                                        const RunSwitches& switches) {
  // /TN or /TL without the other two would read no log and write no entry
  // while the sysop believes the log is used. /A alone is no mistake: it
  // names the area file the area list's names are checked against.
  const std::pair<std::string_view, const std::string*> tosser[] = {
      {"/TN", &switches.TosserName},
      {"/TL", &switches.TosserLog},
      {"/A", &switches.AreaFile}};
  std::size_t first_given = args.size();
  for (const auto& [text, value] : tosser) {
    if (!value->empty()) {
      first_given = std::min(first_given, SwitchIndex(args, text));
    }
  }
  const bool incomplete =
      (!switches.TosserName.empty() || !switches.TosserLog.empty()) &&
      !switches.TosserLogInUse();
  const std::size_t tosser_at = incomplete ? first_given : args.size();
  std::vector<std::string> errors;
  const std::size_t list_index = AreaListFileIndex(args);
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i == tosser_at) {
      errors.emplace_back("Error: /TN, /TL and /A go together");
    }
    if (i > list_index && !IsSwitch(args[i])) {
      errors.push_back("Error: unknown argument " + args[i]);
    }
  }
  return errors;
}

}  // namespace korvane
