// What --help prints after the usage text, and what --version prints after
// the banner. The usage text itself stays as it was first written (the
// manual page carries it too); these lines list what it predates.
#ifndef KORVANE_DRIVER_HELP_TEXT_H_
#define KORVANE_DRIVER_HELP_TEXT_H_

#include <string_view>

namespace korvane {

inline constexpr std::string_view kHelpAfterUsage =
    "  /DEBUG         traces how each accepted file's area is looked up.\n"
    "  --dry-run      shows what a run would do: each accepted file's area\n"
    "                 and the commands. Nothing is run or written.\n"
    "  --help, -h     prints this text; --version the version and licence.\n"
    "  Exit codes     0 all done; 1 work left undone, no completion entry;\n"
    "                 2 infile not found; 3 a write failed; 4 a read failed;\n"
    "                 5 the log is in use by another run; 6 a set-up\n"
    "                 mistake; 8 no INI file reader; 203 out of memory;\n"
    "                 214 too many areas; 128+N ended by signal N.\n"
    "  Everything else: man korvane\n";

inline constexpr std::string_view kVersionAfterBanner =
    "Copyright (c) 2026 The Korvane authors. Released under the MIT "
    "licence.\n";

}  // namespace korvane

#endif  // KORVANE_DRIVER_HELP_TEXT_H_
