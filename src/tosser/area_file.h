// Maximus area files: the stream they are read through, version detection,
// the matching rule shared by both scans, and the two scans.
//
// Area.Dat (Maximus 2.x) is a run of fixed-size records; FArea.Dat
// (Maximus 3.x) a run of variable-length areas. Both are written by other
// programs and may be damaged: every read is bounds-checked and every scan
// ends.
#ifndef KORVANE_TOSSER_AREA_FILE_H_
#define KORVANE_TOSSER_AREA_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "os/host.h"

namespace korvane {

// The area file, held in memory and read like a file, with a sticky failure:
// once opening or a read past the end has failed, every later Read delivers
// zeros into its whole destination, Seek does nothing, and Position and Size
// report -1.
class AreaFileStream {
 public:
  // Opens (reads) the file. A file that cannot be opened gives a failed
  // stream.
  static AreaFileStream Open(Host& host, const std::string& path);
  // A stream over bytes already in memory.
  explicit AreaFileStream(std::string bytes);

  [[nodiscard]] int ErrorState() const { return error_state_; }
  void Seek(std::int32_t position);
  // Reads exactly count bytes into buf; on failure buf is all zeros.
  void Read(void* buf, std::uint16_t count);
  [[nodiscard]] std::int32_t Position() const;
  [[nodiscard]] std::int32_t Size() const;

 private:
  AreaFileStream() = default;
  std::string bytes_;
  std::int64_t position_ = 0;
  int error_state_ = 0;
};

struct MaximusVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

enum class ScanOutcome { StreamFailed, NotFound, Found };

struct AreaScanResult {
  ScanOutcome outcome = ScanOutcome::NotFound;
  std::string areaName;  // at most kAreaNameCapacity characters
  std::string fileList;
};

inline constexpr std::size_t kAreaNameCapacity = 21;

// Reads the header, sets *version by the signature (any other signature
// leaves it), returns the header's record size.
std::uint16_t DetectAreaFileVersion(AreaFileStream& stream,
                                    MaximusVersion* version);

// True when stored_path names dir (a to z folded). Removes trailing
// separators from *stored_path one at a time, comparing after each.
bool PathMatchesDir(std::string_view dir, std::string* stored_path);

// The scans. trace: where the trace lines go, nullptr for none.
AreaScanResult ScanAreaDat(AreaFileStream& stream, std::uint16_t record_size,
                           std::string_view dir, Host* trace);
AreaScanResult ScanFAreaDat(AreaFileStream& stream, std::uint16_t record_size,
                            std::string_view dir, Host* trace);

}  // namespace korvane

#endif  // KORVANE_TOSSER_AREA_FILE_H_
