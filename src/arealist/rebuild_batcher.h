// Packs the sorted area names into as few rebuild commands as the settings
// allow, and runs them one after another or writes them out.
#ifndef KORVANE_AREALIST_REBUILD_BATCHER_H_
#define KORVANE_AREALIST_REBUILD_BATCHER_H_

#include <cstdint>
#include <string>

#include "arealist/area_list.h"
#include "os/host.h"

namespace korvane {

struct BatchSettings {
  bool WriteMode = false;
  std::string OutFile;  // empty: standard output
  std::string Command;
  std::string PreOptions;
  std::string PostOptions;
  std::int16_t MaxAreas = 1;
  std::int16_t MaxLength = 127;
};

enum class BatchOutcome {
  kOk,
  kRebuildFailed,  // a command could not start or ended non-zero
  kWriteFailed,    // the output file could not be created or written
};

// Empties list batch by batch.
BatchOutcome RunRebuildCommands(Host& host, const BatchSettings& settings,
                                AreaList& list);

}  // namespace korvane

#endif  // KORVANE_AREALIST_REBUILD_BATCHER_H_
