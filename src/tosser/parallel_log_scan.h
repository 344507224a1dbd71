// The pass over a tosser log, on several threads where the log can be read
// in ranges (InputFile::RangeSize) and is large.
//
// The log's bytes are cut at line starts into chunks, which a few threads
// read a block at a time into a buffer of their own, read the lines of
// (log_chunk::ReadLogLines: the log's form decides which) and decide
// (DecideLogLine), each into an ordered list of events,
// while the calling thread hands out the events of the chunks in log order
// to the one caller-given take. What take sees,
// and in what order, is thus exactly what a single reader of the whole log
// would give it; the threads touch nothing but their chunk and their own
// events.
//
// The last line of those bytes, and what was added to the log after its
// size was taken, are read by one reader as before; so is a log that cannot
// be read in ranges or is small. Where fewer threads can be started than asked
// for (the machine's limit on processes or memory), the pass reads on those
// that started, or with one reader when not one did: the same results.
#ifndef KORVANE_TOSSER_PARALLEL_LOG_SCAN_H_
#define KORVANE_TOSSER_PARALLEL_LOG_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "areafile/area_file.h"
#include "base/input_file.h"
#include "text/tagged_line_reader.h"
#include "tosser/log_line.h"
#include "tosser/thread_area_lookup.h"

namespace korvane {

// What the reader threads look up from: AreaLookup::IndexForThreads's
// index and current directory.
struct ThreadLookupStart {
  const AreaFileIndex* index = nullptr;
  std::string current_dir;
};

struct LogScanOptions {
  // The log is cut at line starts into chunks of about this size, read by
  // one thread each.
  std::size_t chunk = std::size_t{1} * 1024 * 1024;
  // At most this many chunks are cut and not yet handed out: what the pass
  // holds of events beyond one chunk. Enough for the threads to read on while
  // the calling thread hands out the first chunks, which cost it most.
  std::size_t ahead = 16;
  // Threads besides the calling one; 0: one fewer than the machine has
  // cores, at most kMaxLogScanThreads. Beyond a few threads the pass is
  // bound by what they share (the memory, the kernel's file cache): more
  // cost processor time and gain nothing.
  unsigned threads = 0;
  // A log shorter than this is read by one reader.
  std::size_t parallel_from = std::size_t{8} * 1024 * 1024;
  // When set, called at most once, on the calling thread, when the log is
  // read on several threads and one of them meets the first accepted file
  // (the threads wait for it): what each thread looks up the accepted files
  // of its chunks from (see ThreadAreaLookup), its index nullptr for none.
  // The answers reach take beside the decisions.
  std::function<ThreadLookupStart()> lookup_for_threads;
  // When set, starts each reader thread instead of std::thread's
  // constructor (a test makes it fail as the machine's limits would: a
  // std::system_error).
  std::function<std::thread(std::function<void()>)> start_thread;
};

inline constexpr unsigned kMaxLogScanThreads = 5;

struct LogScanEnd {
  bool failed = false;  // a read error: the log was not read through
  // The read error was the log's being cut short while it was read: it no
  // longer held bytes of the size it had at the start.
  bool cut_short = false;
  // Lines whose decision says they are the tosser's.
  int tosser_lines = 0;
  // As TaggedLineReader's Size() and ResumeOffset() over the whole log.
  std::uint64_t scanned_size = 0;
  std::uint64_t resume_offset = 0;
};

// Reads the lines of log that its form may take (see
// log_chunk::ReadLogLines: of a TICK-style log only those whose first two
// tag columns hold the tosser's tag or Korvane's own, every other line
// passed over unread, as DecideLogLine would find it to be none of the
// scan's; of htick's, those that may hold an accepted file, its header or
// Korvane's entry, every other line passed over as well), kept to
// rules.line_capacity characters, Ctrl-Z ending a line. Decides each line
// read and calls take, in log order, with each decision that is not
// LogLineKind::kOther (and, for an accepted file a reader thread looked
// up, its answer; see ThreadAnswer); its views are valid during the call
// only. A read error ends the pass after the lines before it were handed
// out.
using TakeLine =
    std::function<void(const LogLineDecision&, const ThreadAnswer&)>;
LogScanEnd ScanLog(InputFile& log, const LogRules& rules, const TakeLine& take,
                   const LogScanOptions& options = {});

}  // namespace korvane

#endif  // KORVANE_TOSSER_PARALLEL_LOG_SCAN_H_
