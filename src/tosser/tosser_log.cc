#include "tosser/tosser_log.h"

namespace korvane {

TosserLogLine SplitLogLine(std::string_view) { return {}; }
TosserScanResult ScanTosserLog(Host&, AreaLookup&, AreaList&, const std::string&, const std::string&, const std::string&) { return {}; }
std::string TwoDigits(int value) { return std::to_string(value); }
bool AppendLogEntry(Host&, const std::string&, char, std::string_view, std::string_view, bool) { return false; }

}  // namespace korvane
