#include "arealist/area_list.h"

namespace korvane {

int CompareAreaNames(std::string_view a, std::string_view b, bool) { return a.compare(b); }
AreaList::AreaList(bool case_sensitive) : case_sensitive_(case_sensitive) {}
void AreaList::InsertName(std::string name) { names_.push_back(std::move(name)); }
std::int16_t AreaList::Count() const { return static_cast<std::int16_t>(names_.size() - head_); }
const std::string& AreaList::First() const { return names_[head_]; }
void AreaList::RemoveFirst() { ++head_; }
void AreaList::Clear() { names_.clear(); head_ = 0; }
void AreaList::PurgeDuplicates() {}
std::vector<std::string> AreaList::Names() const { return {names_.begin() + static_cast<std::ptrdiff_t>(head_), names_.end()}; }

}  // namespace korvane
