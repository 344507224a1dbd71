// Packs the sorted area names into as few rebuild commands as the settings
// allow, and runs them one after another or writes them out.
#ifndef KORVANE_AREALIST_REBUILD_BATCHER_H_
#define KORVANE_AREALIST_REBUILD_BATCHER_H_

#include <string>

#include "arealist/area_list.h"
#include "base/rebuild_settings.h"
#include "os/host.h"

namespace korvane {

// Where the command lines go (the write switch and its value).
struct BatchOutput {
  bool write_mode = false;
  std::string out_file;  // empty: standard output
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
// Write mode (output.write_mode) writes each command line, ending in "\n",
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
