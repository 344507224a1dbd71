// The directory-to-area lookup and its cache.
//
// One AreaLookup lives for the whole program; its cache exists only during a
// pass over the tosser log (OpenFindFileCache .. CloseFindFileCache) and is
// closed when the lookup is destroyed. A pass reads one area file: every
// lookup between OpenFindFileCache and CloseFindFileCache is handed the same
// AreaFile, which keeps the version and the index worked out for it.
//
// The cache holds each directory looked up during the pass, upper-cased, in
// a hash table, and beside it the directory texts of the paths that named
// each (the expansion is the same for the same text during a pass). A 2.x
// answer is kept whether or not an area claimed the directory; a 3.x answer
// only when one did, so that an unclaimed directory is searched again each
// time. Answers of a stream that had failed before the search are never
// kept; a 2.x answer of the search that failed the stream is: the failure
// is for good, so no later search of the pass could name an area. It holds
// at most kFindFileCacheCapacity entries; once full it keeps no further
// answers, and those directories are searched again each time.
#ifndef KORVANE_AREAFILE_AREA_LOOKUP_H_
#define KORVANE_AREAFILE_AREA_LOOKUP_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "areafile/area_file.h"
#include "os/host.h"

namespace korvane {

class FindFileCache;
struct FindFileCacheEntry;

inline constexpr std::size_t kFindFileCacheCapacity = 16380;

class AreaLookup {
 public:
  // debug_trace: write the trace lines to host.
  AreaLookup(Host& host, bool debug_trace);

  // Whether the trace lines are written.
  [[nodiscard]] bool DebugTrace() const { return debug_trace_; }
  ~AreaLookup();
  AreaLookup(const AreaLookup&) = delete;
  AreaLookup& operator=(const AreaLookup&) = delete;

  void OpenFindFileCache();
  void CloseFindFileCache();

  // The file list of the area whose download path is the directory of path;
  // *area_name receives the area's name (empty when none). With a failed
  // stream, a directory the cache does not know gives empty strings.
  std::string FindFileList(std::string_view path, AreaFile& file,
                           std::string* area_name);

  // FindFileList for a caller that needs only the area name: the same
  // lookup, cache and trace, without handing out a copy of the file list.
  // Returns whether an area claimed the directory (Found), none did
  // (NotFound: *unclaimed_dir, when given, receives the directory as the
  // lookup compares it), or the stream had failed (StreamFailed).
  // *area_hash (unless nullptr) receives HashBytes(*area_name), most often
  // without hashing anything.
  ScanOutcome FindAreaName(std::string_view path, AreaFile& file,
                           std::string* area_name,
                           std::string* unclaimed_dir = nullptr,
                           std::uint64_t* area_hash = nullptr);

  [[nodiscard]] MaximusVersion Version() const { return version_; }

  // For a pass that looks up accepted files on several threads as well
  // (ThreadAreaLookup), once it met the first: the index those lookups may
  // answer from, worked out now as this lookup's first search would (and
  // with Version() set as that search sets it), or nullptr when they may
  // not (a trace, which shows every search; no cache open; an area file
  // whose answers are not the same whenever asked, which changes nothing).
  // With the index, *current_dir (unless nullptr) receives the directory
  // that a path in host form is taken from, as this lookup takes it.
  const AreaFileIndex* IndexForThreads(AreaFile& file,
                                       std::string* current_dir = nullptr);

 private:
  // The current directory a host-form path is taken from (a rooted one
  // takes its drive where host paths are DOS paths). It does not change
  // while the program runs, so a pass asks the host once, and only when a
  // host-form path needs it.
  const std::string& CurrentDirectory();
  // A cached answer, traced.
  const std::string& Hit(const FindFileCacheEntry& entry,
                         std::string* area_name);
  // Where Lookup stores its answer: the area name, and the file list, the
  // unclaimed directory and the area name's hash unless nullptr.
  struct Wanted;
  // The lookup of FindFileList and FindAreaName; returns as FindAreaName.
  ScanOutcome Lookup(std::string_view path, AreaFile& file, const Wanted& want);
  // The steps of Lookup.
  struct PathText;
  // The answer of a cache entry for dir.
  ScanOutcome AnswerFromEntry(const FindFileCacheEntry& entry,
                              const std::string& dir, const Wanted& want);
  // Answers from what the cache holds of the path's directory text (noted
  // in text.known): true when it could.
  bool AnswerByText(PathText& text, AreaFile& file, const Wanted& want,
                    ScanOutcome* outcome);
  // Keeps what the text names (dir, and its entry) for the next path with
  // the same text.
  void RememberText(PathText& text, const std::string& dir,
                    const FindFileCacheEntry* entry, bool unclaimed_by_index);
  // Searches the area file for dir, keeps the answer in the cache and
  // gives it.
  ScanOutcome SearchAndKeep(AreaFile& file, const std::string& dir,
                            PathText& text, const Wanted& want);
  // Searches the area file for dir; *three_x: it is a 3.x file;
  // *from_index: the index answered.
  AreaScanResult Scan(AreaFile& file, const std::string& dir, bool* three_x,
                      bool* from_index);
  // Answers a directory that the file's index found no area for, as Scan
  // would without giving the file list; false when the index cannot answer
  // now (nothing observable has then changed).
  bool AnswerUnclaimed(AreaFile& file);

  Host& host_;
  bool debug_trace_;
  struct MaximusVersion version_;
  std::unique_ptr<FindFileCache> cache_;
  std::string current_dir_;
  bool have_current_dir_ = false;
};

}  // namespace korvane

#endif  // KORVANE_AREAFILE_AREA_LOOKUP_H_
