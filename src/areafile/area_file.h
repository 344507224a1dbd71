// Maximus area files: version detection, the matching rule shared by both
// scans, the two scans, the index that answers as they do, and the area file
// of a pass that holds them together. The stream they are read through is in
// area_file_stream.h.
//
// Area.Dat (Maximus 2.x) is a run of fixed-size records; FArea.Dat
// (Maximus 3.x) a run of variable-length areas. Both are written by other
// programs and may be damaged: every read is bounds-checked and every scan
// ends.
#ifndef KORVANE_AREAFILE_AREA_FILE_H_
#define KORVANE_AREAFILE_AREA_FILE_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areafile/area_file_stream.h"
#include "os/host.h"

namespace korvane {

struct MaximusVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

enum class ScanOutcome { kStreamFailed, kNotFound, kFound };

struct AreaScanResult {
  ScanOutcome outcome = ScanOutcome::kNotFound;
  std::string area_name;  // at most kAreaNameCapacity characters
  std::string file_list;
};

// Area names are kept whole: a cut name would name an area that does not
// exist. A 2.x name is bounded by its 40-byte field anyway.
inline constexpr std::size_t kAreaNameCapacity = 255;

// The signatures of the area files' headers.
inline constexpr std::uint32_t kFileAreaSignature = 0x1A01953A;     // FArea.Dat
inline constexpr std::uint32_t kMessageAreaSignature = 0x1A49023F;  // MArea.Dat
inline constexpr std::uint32_t kAreaDatSignature = 0x54414441;      // "ADAT"

// The first four bytes of the file as a little-endian number; 0 when it has
// fewer. Neither moves nor fails the stream.
std::uint32_t AreaFileSignature(const AreaFileStream& stream);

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

// The names of every area of the file, in file order, read as the scans
// read the areas (a 3.x division record, which groups areas and names none,
// left out) (the version chosen as FindFileList chooses it, *version
// set by the signature as DetectAreaFileVersion sets it). The names are
// whole and refer to the stream's image.
std::vector<std::string_view> AreaNames(AreaFileStream& stream,
                                        MaximusVersion* version);

// What a scan would answer for any directory, worked out by walking the file
// once: every area with a download path in file order, filed under its path
// without the separators that end it (folded), and where the walk stops when
// nothing matches (the end, a read past the end, a record that does not
// move on). An answer from the index (outcome, name, file list, and the
// stream's state afterwards) is exactly that of the scan without a trace.
// It holds no more text than the file does.
//
// The index refers to the stream's image: it is valid only while that
// stream lives and has not been replaced.
class AreaFileIndex {
 public:
  // Walks a good stream (REQUIRES: ErrorState() == 0) as ScanFAreaDat
  // (three_x) or ScanAreaDat would, and leaves it where the walk ended.
  AreaFileIndex(AreaFileStream& stream, bool three_x,
                std::uint16_t record_size);

  // The scan's answer for dir (upper-cased, a to z), starting from a good
  // stream; puts the stream into the state the scan would leave.
  AreaScanResult Lookup(AreaFileStream& stream, const std::string& dir) const {
    AreaFileStream::State after;
    AreaScanResult result = Answer(dir, &after);
    stream.SetState(after);
    return result;
  }
  // The same answer, with the state the scan would leave in *after; touches
  // nothing else, so several threads may ask at once.
  AreaScanResult Answer(const std::string& dir,
                        AreaFileStream::State* after) const;

  // Of Answer, only whether an area claims dir and the name it gives (empty
  // when none does), with no file list worked out.
  bool AreaName(const std::string& dir, std::string* area_name) const;

  // True when every answer leaves the stream good: an answer then depends
  // on the directory alone, never on what was asked before.
  [[nodiscard]] bool AnswersLeaveStreamGood() const {
    return answers_leave_stream_good_;
  }

  // Puts the stream into the state a scan leaves when no area matches.
  void LeaveAtEnd(AreaFileStream& stream) const { stream.SetState(end_); }

  [[nodiscard]] bool ThreeX() const { return three_x_; }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  struct Area {
    std::string_view name;  // uncut
    std::string_view file_list;
    std::string_view path;        // not empty
    std::size_t core_length = 0;  // of path without its ending separators
    AreaFileStream::State after;  // the stream once the area is read
    std::uint32_t next = kNone;   // the next area filed under the same key
  };
  // The areas filed under one key (a download path folded, without its
  // ending separators): the key is that of its first area, so the table
  // holds no text of its own.
  struct Chain {
    std::uint64_t hash = 0;       // HashBytes of the key
    std::uint32_t first = kNone;  // kNone: the slot is free
    std::uint32_t last = kNone;
  };
  // The steps of the constructor: the areas with a download path read
  // into areas_, in file order, and filed in chains_.
  void CollectAreas(AreaFileStream& stream, std::uint16_t record_size);
  void FileAreas();
  [[nodiscard]] static bool SameKey(const Area& area, std::string_view key);
  // The chain of the key (folded) whose HashBytes is hash, or nullptr.
  [[nodiscard]] const Chain* FindChain(std::string_view key,
                                       std::uint64_t hash) const;
  // The area whose download path names dir, or nullptr.
  [[nodiscard]] const Area* Match(const std::string& dir) const;

  bool three_x_;
  std::vector<Area> areas_;
  // The download paths stored without a root, as expanded from the area
  // file's folder: the areas view them (a deque never moves what it holds).
  std::deque<std::string> expanded_paths_;
  // Open addressing, linear probing, a power of two in size and at most two
  // thirds full: filed once, never changed, and freed at once.
  std::vector<Chain> chains_;
  AreaFileStream::State end_;
  bool answers_leave_stream_good_ = true;
};

// The area file of a pass over the log: the stream it is read through, the
// version and record size that its header gives, and the index of its areas.
// The header is read on the first search and the index built on the first
// search that uses it; both hold for as long as the object lives, since the
// stream's image never changes. A lookup is handed this object instead of a
// bare stream, so it never has to ask whether what it worked out before
// still belongs to the file it is given.
class AreaFile {
 public:
  explicit AreaFile(AreaFileStream stream) : stream_(std::move(stream)) {}
  // The area file over bytes already in memory.
  explicit AreaFile(std::string bytes) : stream_(std::move(bytes)) {}
  AreaFile(const AreaFile&) = delete;
  AreaFile& operator=(const AreaFile&) = delete;

  // The stream, where the scans leave it.
  [[nodiscard]] const AreaFileStream& Stream() const { return stream_; }
  // For the lookup's scans, which move it on.
  AreaFileStream& MutableStream() { return stream_; }

  // As DetectAreaFileVersion, reading the header on the first call only:
  // sets *version by the signature (any other signature leaves it) and
  // returns the header's record size. Reading the header again would give
  // the same, and what it does to the stream every scan undoes.
  std::uint16_t DetectVersion(MaximusVersion* version);

  // The index of the file read as a 3.x file (three_x) or a 2.x one, built
  // on the first call (and again should the reading change).
  // REQUIRES: the stream is good and DetectVersion has been called.
  const AreaFileIndex& Index(bool three_x);
  // The index as built so far, or nullptr.
  [[nodiscard]] const AreaFileIndex* Index() const { return index_.get(); }

  // For a pass whose accepted files are looked up on several threads: reads
  // the header and builds the index as the first search would (version
  // standing for what a search would be given), and returns the index when
  // each of its answers leaves the stream good, so that the answer for a
  // directory is the same whenever it is asked; nullptr otherwise. The
  // stream is left as it was, and a header whose read failed the stream is
  // read (and fails it) again on the first search, as it would have.
  const AreaFileIndex* IndexAnsweringAlike(MaximusVersion version);

 private:
  AreaFileStream stream_;
  bool header_read_ = false;
  bool signature_known_ = false;
  MaximusVersion signature_version_;
  std::uint16_t record_size_ = 0;
  std::unique_ptr<AreaFileIndex> index_;
};

}  // namespace korvane

#endif  // KORVANE_AREAFILE_AREA_FILE_H_
