// The rebuild settings of the configuration file, with their defaults.
//
// The configuration reader fills them; the rebuild batcher packs its
// command lines by them.
#ifndef KORVANE_BASE_REBUILD_SETTINGS_H_
#define KORVANE_BASE_REBUILD_SETTINGS_H_

#include <cstdint>
#include <string>

namespace korvane {

// The fields keep the spelling of the configuration keys they hold.
// NOLINTBEGIN(readability-identifier-naming)
struct RebuildSettings {
  std::string Command;
  std::string PreOptions;
  std::string PostOptions;
  std::string Filter;  // held in upper case
  std::int16_t MaxAreas = 1;
  std::int16_t MaxLength = 127;
  bool CaseSensitive = false;
};
// NOLINTEND(readability-identifier-naming)

}  // namespace korvane

#endif  // KORVANE_BASE_REBUILD_SETTINGS_H_
