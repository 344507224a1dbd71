#include "tosser/area_file.h"

namespace korvane {

AreaFileStream AreaFileStream::Open(Host&, const std::string&) { AreaFileStream s; s.error_state_ = 2; return s; }
AreaFileStream::AreaFileStream(std::string bytes) : bytes_(std::move(bytes)) {}
void AreaFileStream::Seek(std::int32_t) {}
void AreaFileStream::Read(void*, std::uint16_t) {}
std::int32_t AreaFileStream::Position() const { return -1; }
std::int32_t AreaFileStream::Size() const { return -1; }
std::uint16_t DetectAreaFileVersion(AreaFileStream&, MaximusVersion*) { return 0; }
bool PathMatchesDir(std::string_view, std::string*) { return false; }
AreaScanResult ScanAreaDat(AreaFileStream&, std::uint16_t, std::string_view, Host*) { return {}; }
AreaScanResult ScanFAreaDat(AreaFileStream&, std::uint16_t, std::string_view, Host*) { return {}; }

}  // namespace korvane
