// The command-line switch scanner.
//
// A switch is an argument after the area list file that begins with the
// switch text, its value written directly after it ("/wDO_FB.BAT"). There is
// no quoting and no order: every search starts again after the area list
// file, which is never a switch (on POSIX "/wbbs/areas.lst" is a path).
#ifndef KORVANE_DRIVER_SWITCHES_H_
#define KORVANE_DRIVER_SWITCHES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Capacities of the switch values (short strings). Path-holding fields are
// 255 on this host so that no path is cut into another file's name.
inline constexpr std::size_t kArgumentCut = 259;
inline constexpr std::size_t kAreaListFileCapacity = 255;
inline constexpr std::size_t kTosserNameCapacity = 90;
inline constexpr std::size_t kTosserLogCapacity = 255;
inline constexpr std::size_t kAreaFileCapacity = 255;
inline constexpr std::size_t kOutFileCapacity = 255;

// The fields keep the names operators and the documentation know the
// switches by.
// NOLINTBEGIN(readability-identifier-naming)
struct RunSwitches {
  std::string AreaListFile;  // the first argument, as typed
  std::string TosserName;    // "/TN"
  std::string TosserLog;     // "/TL"
  std::string AreaFile;      // "/A"
  bool WriteMode = false;    // "/W" given
  std::string OutFile;       // "/W" value; empty: standard output
  bool DebugTrace = false;   // "/DEBUG"
  bool DryRun = false;       // "--dry-run" given

  // The tosser log is used only when all three tosser switches have values.
  [[nodiscard]] bool TosserLogInUse() const {
    return !TosserName.empty() && !TosserLog.empty() && !AreaFile.empty();
  }
};
// NOLINTEND(readability-identifier-naming)

// How FindSwitch matches a switch and returns its value.
struct SwitchMatch {
  // The switch text must match byte for byte; otherwise a to z match A to Z.
  bool exact_case = false;
  // a to z of the value become A to Z.
  bool upper_value = false;
};

// The value of the first argument after the area list file that begins
// with switch_text: "+" when nothing follows the switch text, empty when no
// argument matches. Each argument is considered only up to kArgumentCut
// characters, and matched and returned as match says.
// REQUIRES: args[0] is the program's own path.
[[nodiscard]] std::string FindSwitch(const std::vector<std::string>& args,
                                     std::string_view switch_text,
                                     SwitchMatch match);

// The argument that asks for a dry run. It may stand anywhere and is never
// the area list file.
inline constexpr std::string_view kDryRun = "--dry-run";

// The index of the area list file in args: the first argument after
// args[0] that is not kDryRun; args.size() when there is none.
[[nodiscard]] std::size_t AreaListFileIndex(
    const std::vector<std::string>& args);

// All switches and the area list file name (empty when there is none).
[[nodiscard]] RunSwitches ReadRunSwitches(const std::vector<std::string>& args);

// The mistakes in the arguments, in argument order: "Error: unknown argument
// ARG" for each argument after the area list file that is no switch, and,
// where the first of the three tosser switches stands, "Error: /TN, /TL and
// /A go together" when /TN or /TL has a value but not all three have. A run
// with any of them does nothing. Without line ends.
[[nodiscard]] std::vector<std::string> ArgumentErrors(
    const std::vector<std::string>& args, const RunSwitches& switches);

}  // namespace korvane

#endif  // KORVANE_DRIVER_SWITCHES_H_
