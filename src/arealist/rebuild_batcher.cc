#include "arealist/rebuild_batcher.h"

namespace korvane {

BatchOutcome RunRebuildCommands(Host&, const BatchSettings&, AreaList& list) {
  list.Clear();
  return BatchOutcome::kOk;
}

}  // namespace korvane
