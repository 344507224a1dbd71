#include "driver/switches.h"

namespace korvane {

std::string FindSwitch(const std::vector<std::string>&, std::string_view, bool, bool) { return {}; }
RunSwitches ReadRunSwitches(const std::vector<std::string>& args) { RunSwitches s; s.AreaListFile = args.at(1); return s; }

}  // namespace korvane
