#include "arealist/area_list_file.h"

namespace korvane {

bool ReadAreaListFile(Host&, const std::string&, std::string_view, AreaList&) { return true; }

}  // namespace korvane
