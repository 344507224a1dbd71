/*
 * Checks the switch scanner on argument vectors alone, with no host and no files. One table drives
 * ReadRunSwitches and another ArgumentErrors, which needs the switches read from the same
 * arguments, so its cases exercise both. Single tests then pin the length cuts, the place of
 * --dry-run and the matching rules of FindSwitch. Lists often begin with a filler such as "x",
 * because the first argument that is not --dry-run is the area list file and is not searched for
 * switches.
 */
#include "driver/switches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The scanner counts from args[0] as the program's path. Without it the area list file would be
// skipped as the path and the first switch taken for the list file. The vector is a copy, so the
// insertion leaves the caller's case unchanged.
std::vector<std::string> Args(std::vector<std::string> rest) {
  rest.insert(rest.begin(), "/usr/bin/korvane");
  return rest;
}

struct SwitchCase {
  const char* name;
  std::vector<std::string> args;  // after the program's own path
  // Expected in upper case whatever was typed; the log, area and output file names below are
  // expected as typed.
  std::string tosser_name;
  std::string tosser_log;
  std::string area_file;
  // Kept apart from out_file, because an empty name means standard output when this is true and no
  // /W at all when it is false.
  bool write_mode;
  std::string out_file;
  bool debug_trace;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class ReadRunSwitchesTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(ReadRunSwitchesTest, FillsEveryField) {
  const SwitchCase& c = GetParam();
  const RunSwitches s = ReadRunSwitches(Args(c.args));
  // This needs at least one argument in each case, and the first must not be --dry-run, which the
  // scanner would step over.
  EXPECT_EQ(s.AreaListFile, c.args.front());
  EXPECT_EQ(s.TosserName, c.tosser_name);
  EXPECT_EQ(s.TosserLog, c.tosser_log);
  EXPECT_EQ(s.AreaFile, c.area_file);
  EXPECT_EQ(s.WriteMode, c.write_mode);
  EXPECT_EQ(s.OutFile, c.out_file);
  EXPECT_EQ(s.DebugTrace, c.debug_trace);
  // Worked out from the three expected values, so each row also checks the all-or-nothing rule
  // without a column of its own.
  EXPECT_EQ(s.TosserLogInUse(), !c.tosser_name.empty() &&
                                    !c.tosser_log.empty() &&
                                    !c.area_file.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRunSwitchesTest,
    testing::Values(
        SwitchCase{"NoSwitches", {"RUNFB.DAT"}, "", "", "", false, "", false},
        SwitchCase{"UsageExample",
                   {"RUNFB.DAT", "/wDO_FB.BAT", "/TnSEAL", "/TlSeal.LOG",
                    "/AArea.DAT"},
                   "SEAL", "Seal.LOG", "Area.DAT", true, "DO_FB.BAT", false},
        SwitchCase{"LowerCaseSwitch", {"x", "/tnseal"}, "SEAL", "", "", false,
                   "", false},
        SwitchCase{"BareTnCountsAsNotGiven",
                   {"x", "/TN", "/TLLOG", "/AAREA.DAT"}, "", "LOG", "AREA.DAT",
                   false, "", false},
        // The file names are host paths: they keep the case typed.
        SwitchCase{"PathsKeepTheirCase",
                   {"x", "/w/var/max/fb.sh", "/tnseal", "/tl/var/log/seal.log",
                    "/a/var/max/FArea.Dat"},
                   "SEAL", "/var/log/seal.log", "/var/max/FArea.Dat", true,
                   "/var/max/fb.sh", false},
        SwitchCase{"TnPlusIsBare", {"x", "/TN+", "/TL+", "/A+"}, "", "", "",
                   false, "", false},
        SwitchCase{"BareWWritesToStdout", {"x", "/w"}, "", "", "", true, "",
                   false},
        SwitchCase{"WPlusWritesToStdout", {"x", "/W+"}, "", "", "", true, "",
                   false},
        SwitchCase{"WithOutFile", {"x", "/wDO_FB.BAT"}, "", "", "", true,
                   "DO_FB.BAT", false},
        SwitchCase{"OutFileKeepsItsCase", {"x", "/wdo_fb.bat"}, "", "", "",
                   true, "do_fb.bat", false},
        SwitchCase{"FirstOfTwoWins", {"x", "/Wx", "/wy"}, "", "", "", true,
                   "x", false},
        SwitchCase{"AllIsAreaFileLl", {"x", "/ALL"}, "", "", "LL", false, "",
                   false},
        // Switches are looked for only after the area list file: on POSIX
        // "/wbbs/areas.lst" and "/archive/x.lst" are paths.
        SwitchCase{"FirstArgumentIsNoSwitch", {"/w"}, "", "", "", false, "",
                   false},
        SwitchCase{"AreaListFileLikeASwitch", {"/Archive/x.lst", "/w"}, "", "",
                   "", true, "", false},
        SwitchCase{"DebugLowerCase", {"x", "/debug"}, "", "", "", false, "",
                   true},
        SwitchCase{"DebugPlus", {"x", "/DEBUG+"}, "", "", "", false, "", true},
        SwitchCase{"DebugWithValueIsOff", {"x", "/DEBUG1"}, "", "", "", false,
                   "", false},
        SwitchCase{"DashIsNoSwitch", {"x", "-TNSEAL", "-w"}, "", "", "", false,
                   "", false},
        SwitchCase{"AnyOrder",
                   {"list.txt", "/AFAREA.DAT", "/DEBUG", "/TLtick.log",
                    "/TNmax"},
                   "MAX", "tick.log", "FAREA.DAT", false, "", true}),
    [](const testing::TestParamInfo<SwitchCase>& c) {
      // The name becomes part of the test's name, so it has to be unique in the table and made of
      // letters, digits or underscores.
      return std::string(c.param.name);
    });
// clang-format on

TEST(ReadRunSwitchesTest, AreaListFileKeepsItsCase) {
  // The list file's name does not pass through FindSwitch: it is taken straight from the arguments
  // and only shortened.
  EXPECT_EQ(ReadRunSwitches(Args({"RunFb.dat", "/w"})).AreaListFile,
            "RunFb.dat");
}

TEST(ReadRunSwitchesTest, AreaListFileIsCutTo255) {
  // Longer than both limits, but only the field's capacity applies to this name; the 259-character
  // argument cut belongs to the switch search.
  const std::string long_name(300, 'n');
  EXPECT_EQ(ReadRunSwitches(Args({long_name})).AreaListFile,
            std::string(255, 'n'));
}

// A 300-character argument is read up to its 259th character, and each value
// is then cut to its field's capacity.
TEST(ReadRunSwitchesTest, LongArgumentsAreCutToTheFieldCapacities) {
  // After the cut at 259, /TN and /TL have 256 p's left and /A and /W have 257. That is more than
  // any field holds, so the capacity decides each length: 90 for the tosser name, 255 for the
  // others. Only the tosser name turns to upper case.
  const std::string tail(298, 'p');
  const RunSwitches s = ReadRunSwitches(
      Args({"x", "/TN" + tail, "/TL" + tail, "/A" + tail, "/W" + tail}));
  EXPECT_EQ(s.TosserName, std::string(kTosserNameCapacity, 'P'));
  EXPECT_EQ(s.TosserLog, std::string(kTosserLogCapacity, 'p'));
  EXPECT_EQ(s.AreaFile, std::string(kAreaFileCapacity, 'p'));
  EXPECT_EQ(s.OutFile, std::string(kOutFileCapacity, 'p'));
}

TEST(ReadRunSwitchesTest, DryRunStandsAnywhereAndIsNeverTheAreaListFile) {
  // The list file stands at index 2, 1 and 3 in turn. Leading --dry-run arguments are stepped over
  // to find it, and the search for /w starts right after it, passing over a --dry-run that comes
  // later.
  for (const auto& args :
       {Args({"--dry-run", "list.txt", "/w"}),
        Args({"list.txt", "--dry-run", "/w"}),
        Args({"--dry-run", "--dry-run", "list.txt", "/w"})}) {
    const RunSwitches s = ReadRunSwitches(args);
    EXPECT_TRUE(s.DryRun);
    EXPECT_EQ(s.AreaListFile, "list.txt");
    EXPECT_TRUE(s.WriteMode);
  }
  // Only the argument exactly as written.
  EXPECT_FALSE(ReadRunSwitches(Args({"list.txt", "--DRY-RUN"})).DryRun);
  // The argument is compared whole, not as a prefix like the switches that take a value.
  EXPECT_FALSE(ReadRunSwitches(Args({"list.txt", "--dry-runs"})).DryRun);
  // Nothing but the dry run: there is no area list file.
  EXPECT_EQ(AreaListFileIndex(Args({"--dry-run"})), 2u);
  // The index 2 equals the size of the vector here, so the name must be left empty rather than
  // read past the end.
  EXPECT_EQ(ReadRunSwitches(Args({"--dry-run"})).AreaListFile, "");
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  // In the order the scanner must report them; empty when the arguments hold no mistake.
  std::vector<std::string> errors;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ArgumentErrorsTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ArgumentErrorsTest, InArgumentOrder) {
  const std::vector<std::string> args = Args(GetParam().args);
  // Order and count both have to agree, so an empty expected list demands that no error is
  // returned.
  EXPECT_THAT(ArgumentErrors(args, ReadRunSwitches(args)),
              testing::ElementsAreArray(GetParam().errors));
}

// Stands where the first tosser switch with a value stands. In TwoTosserSwitches the bare /TN at
// index 2 has none, /A is at 4 and /TL at 5, so the message belongs to index 4 and follows the
// error for /x at 3. An unknown argument is one that no switch text begins: /ALL passes as /A with
// the value LL, while /T is too short for /TN or /TL.
const char kTogether[] = "Error: /TN, /TL and /A go together";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrorsTest,
    testing::Values(
        ErrorCase{"None", {"list.txt"}, {}},
        ErrorCase{"EverySwitch",
                  {"list.txt", "/TNSEAL", "/tlseal.log", "/Afarea.dat",
                   "/wout.bat", "/debug", "/DEBUG+", "--dry-run", "/ALL",
                   "/W", "/TN"},
                  {}},
        // The area list file itself is never an unknown argument, even one
        // that looks like a switch.
        ErrorCase{"FirstArgument", {"/verbose"}, {}},
        ErrorCase{"AfterADryRun", {"--dry-run", "/q", "/q"},
                  {"Error: unknown argument /q"}},
        ErrorCase{"Unknown",
                  {"list.txt", "/verbose", "-w", "out.bat", "/DEBUG1", "/Q",
                   "/T", "/", "--dryrun"},
                  {"Error: unknown argument /verbose",
                   "Error: unknown argument -w",
                   "Error: unknown argument out.bat",
                   "Error: unknown argument /DEBUG1",
                   "Error: unknown argument /Q", "Error: unknown argument /T",
                   "Error: unknown argument /",
                   "Error: unknown argument --dryrun"}},
        ErrorCase{"OneTosserSwitch", {"list.txt", "/x", "/TLSEAL.LOG", "/y"},
                  {"Error: unknown argument /x", kTogether,
                   "Error: unknown argument /y"}},
        // At the first of the switches that have values.
        ErrorCase{"TwoTosserSwitches",
                  {"list.txt", "/TN", "/x", "/Afarea.dat", "/TLSEAL.LOG"},
                  {"Error: unknown argument /x", kTogether}},
        ErrorCase{"AllThree",
                  {"list.txt", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"}, {}},
        // The area file alone names what the area list's names are checked
        // against: no mistake.
        ErrorCase{"AreaFileAlone", {"list.txt", "/AFAREA.DAT"}, {}},
        ErrorCase{"AllThreeOneBare",
                  {"list.txt", "/TN+", "/TLSEAL.LOG", "/AFAREA.DAT"},
                  {kTogether}}),
    [](const testing::TestParamInfo<ErrorCase>& c) {
      return std::string(c.param.name);
    });
// clang-format on

TEST(FindSwitchTest, ValueOfAnArgumentEndsAtTheArgumentCut) {
  const std::string arg = "/DEBUG" + std::string(294, 'v');  // 300 chars
  // The cut at 259 includes the 6 characters of "/DEBUG", which leaves 253 of the 294 v's.
  EXPECT_EQ(FindSwitch(Args({"x", arg}), "/DEBUG", {}),
            std::string(kArgumentCut - 6, 'v'));
}

TEST(FindSwitchTest, ExactCaseMatchesByteForByte) {
  const auto args = Args({"x", "/tnseal", "/TNmax"});
  // Byte for byte, /tnseal is passed over and the second argument matches. With folding the first
  // one wins, and its value keeps its case unless upper_value is set: how the switch matches and
  // how the value is returned are independent.
  EXPECT_EQ(FindSwitch(args, "/TN", {.exact_case = true}), "max");
  EXPECT_EQ(FindSwitch(args, "/TN", {}), "seal");
  EXPECT_EQ(FindSwitch(args, "/TN", {.upper_value = true}), "SEAL");
}

TEST(FindSwitchTest, FoldsOnlyLettersAToZ) {
  // 0xE0 and 0xC0 differ by the same bit as a and A, but are not letters
  // a to z: neither the match nor the value folds them.
  const auto args = Args({"x", "/\xE0x", "/a\xE9z"});
  // Had 0xE0 been folded to 0xC0, the first switch would match and return "X"; the empty result
  // means no match.
  EXPECT_EQ(FindSwitch(args, "/\xC0", {.upper_value = true}), "");
  // The a matches A and the z of the value becomes Z, while 0xE9 between them stays as it is. In
  // these literals no hex digit may follow an escape directly, or it would be read as part of it.
  EXPECT_EQ(FindSwitch(args, "/A", {.upper_value = true}), "\xE9Z");
}

// An argument must hold the whole switch text. "/DEBU" has 5 characters against 6, so it is
// rejected by length before any comparison; abbreviations do not count.
TEST(FindSwitchTest, ShortArgumentDoesNotMatch) {
  EXPECT_EQ(
      FindSwitch(Args({"x", "/D", "/DEBU"}), "/DEBUG", {.upper_value = true}),
      "");
}

TEST(FindSwitchTest, ProgramPathAndAreaListFileAreNotSearched) {
  // Called without Args so that the program's path itself looks like a switch. The "x" is the list
  // file, and the search starts at index 2, the end.
  EXPECT_EQ(FindSwitch({"/w", "x"}, "/W", {.upper_value = true}), "");
  EXPECT_EQ(FindSwitch(Args({"/wx"}), "/W", {}), "");
  // With --dry-run stepped over, /wx at index 2 is the area list file, so the first switch
  // searched is /wy.
  EXPECT_EQ(FindSwitch(Args({"--dry-run", "/wx", "/wy"}), "/W", {}), "y");
}

}  // namespace
}  // namespace korvane
