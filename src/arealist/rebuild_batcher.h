// Packs the sorted area names into as few rebuild commands as the settings
// allow, and runs them one after another or writes them out.
#ifndef KORVANE_AREALIST_REBUILD_BATCHER_H_
#define KORVANE_AREALIST_REBUILD_BATCHER_H_

#include <string>

#include "arealist/area_list.h"
#include "base/rebuild_settings.h"
#include "os/host.h"

namespace korvane {

// How write mode writes an area name into a command line, so that the
// script the lines go into hands it to the rebuild program as run mode
// would (SILT accepts names such as GAMES&FUN, A|B, $HOME and (MISC)).
enum class ScriptQuoting {
  kNone,
  // sh: a name holding a byte other than a to z, A to Z, 0 to 9 and
  // _ . , + - / : @ % = (or one of 128 and above) in single quotes, a ' in
  // it as '\''.
  kShell,
  // A batch file: every % doubled; a name holding & | < > ^ ( ) or " in
  // double quotes, a " in it doubled.
  kBatchFile,
};

// The quoting of the host's scripts: batch files on Windows, sh elsewhere.
#if defined(_WIN32)
inline constexpr ScriptQuoting kHostScriptQuoting = ScriptQuoting::kBatchFile;
#else
inline constexpr ScriptQuoting kHostScriptQuoting = ScriptQuoting::kShell;
#endif

// name as a script of that quoting takes it.
[[nodiscard]] std::string QuotedName(const std::string& name,
                                     ScriptQuoting quoting);

// Where the command lines go (the write switch and its value).
struct BatchOutput {
  bool write_mode = false;
  std::string out_file;  // empty: standard output
  // How write mode writes the names; run mode hands them on as they are.
  ScriptQuoting quoting = ScriptQuoting::kNone;
};

enum class BatchOutcome {
  kOk,
  kRebuildFailed,  // a command could not start or ended non-zero
  kWriteFailed,    // the output file could not be created or written
};

// Empties list batch by batch, in its order. Each batch takes names while
// the command line stays below MaxLength, holds at most MaxAreas names (1
// when MaxAreas is below 1) and its names fit 255 characters; a name that
// fits no line goes alone on one, after "Warning: area NAME exceeds
// MaxLength". The command line is Command, a blank, PreOptions and a blank
// (when PreOptions is not empty), the names separated by blanks, a blank,
// and PostOptions and a blank (when not empty).
//
// Write mode (output.write_mode) writes each name as output.quoting says,
// counted as written against the limits, and each command line, ending in
// "\n",
// to output.out_file (created or replaced, even when list is empty) or, when
// that is empty, to standard output. Returns
// kWriteFailed at once, after "Error: unable to write OUTFILE", when the
// file cannot be created, written or put in place.
//
// Run mode prints "Starting COMMAND" and starts Command with the rest of the
// line as argument text. A command that cannot start or ends with a
// non-zero exit code is reported and the remaining batches still run; the
// result is then kRebuildFailed.
BatchOutcome RunRebuildCommands(Host& host, const RebuildSettings& settings,
                                const BatchOutput& output, AreaList& list);

}  // namespace korvane

#endif  // KORVANE_AREALIST_REBUILD_BATCHER_H_
