#include "tosser/find_file_list.h"

namespace korvane {

class FindFileCache {};

AreaLookup::AreaLookup(Host& host, bool debug_trace) : host_(host), debug_trace_(debug_trace) { (void)host_; (void)debug_trace_; }
AreaLookup::~AreaLookup() = default;
void AreaLookup::OpenFindFileCache() {}
void AreaLookup::CloseFindFileCache() {}
std::string AreaLookup::FindFileList(std::string_view, AreaFileStream&, std::string* area_name) { area_name->clear(); return {}; }

}  // namespace korvane
