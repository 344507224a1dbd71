// The tosser log's rotated copies. A rotation (logrotate's "create", a
// tosser's own, a sysop's mv) can move lines that no run has seen yet into
// the rotated copy, and the new log then holds no completion entry. So when
// the log holds none, its newest rotated copy is read first, from its last
// completion entry on, as if its lines stood at the top of the log.
#ifndef KORVANE_TOSSER_ROTATED_LOG_H_
#define KORVANE_TOSSER_ROTATED_LOG_H_

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "base/input_file.h"
#include "os/host.h"
#include "tosser/log_line.h"

namespace korvane {

// Whether the log's last `within` bytes hold a completion entry of
// Korvane's, looked for from its end back (an entry is normally among its
// last lines): kNone when the whole log was looked at. A read that fails
// sets *read_failed (and gives kNotWithin); one that found the log shorter
// than its size a moment before (cut short meanwhile) sets *cut_short too,
// when given.
enum class EntrySearch { kFound, kNone, kNotWithin };
EntrySearch FindCompletionEntry(AppendFile& log, const LogRules& rules,
                                std::uint64_t within, bool* read_failed,
                                bool* cut_short = nullptr);

// Whether the log holds a completion entry anywhere.
inline bool HoldsCompletionEntry(AppendFile& log, const LogRules& rules,
                                 bool* read_failed) {
  return FindCompletionEntry(log, rules, UINT64_MAX, read_failed) ==
         EntrySearch::kFound;
}

// The newest rotated copy of the log log_name: of the regular files beside
// it whose name is the log's followed by '.' or '-' and more (seal.log.1,
// htick.log-20270101, SEAL.LOG.OLD; the case of a to z ignored), the one
// last modified that is not the log itself.
struct RotatedCopy {
  std::string path;         // as the log's name was given, with the copy's name
  bool compressed = false;  // .gz, .bz2, .xz, .zst or .Z: it is not read
};
[[nodiscard]] bool FindNewestRotatedCopy(Host& host,
                                         const std::string& log_name,
                                         AppendFile& log, RotatedCopy* copy);

// The tosser's lines in the newest rotated copy of the log log_name, when
// it is not compressed: lines of its own (for htick, its header lines), and
// accepted-file lines. A log rotated since the tosser last wrote holds none
// of them, and that says nothing of the set-up.
struct CopyLineCounts {
  int tosser_lines = 0;
  int accepted_files = 0;
};
CopyLineCounts CountNewestCopyLines(Host& host, const std::string& log_name,
                                    AppendFile& log, const LogRules& rules);

// Makes *log read the copy first when the log holds no completion entry:
// the copy's text (without its final Ctrl-Z bytes, and ended by a line end
// when its last line has none), then the log's. *prefix_size tells, once
// the copy is read, how many of the bytes read came before the log's, and
// *read_failed whether a read of the copy failed. False, *log left as it
// was, when the copy cannot be opened (rotated away meanwhile, say).
bool ReadCopyFirst(Host& host, const std::string& copy,
                   std::unique_ptr<InputFile>* log, std::uint64_t* prefix_size,
                   bool* read_failed);

// What a scan of the log opened before it reads first: the log's newest
// rotated copy, when the log holds no completion entry. The entry is
// looked for in the log's last 64 KB before the scan; a log with none
// there is scanned as it is, and again after the copy only when the scan
// met no entry at all, so that no log is read twice for its entry's sake.
class RotatedCopyFirst {
 public:
  RotatedCopyFirst(Host& host, const std::string& log_name, AppendFile& log,
                   const LogRules& rules, bool trace)
      : host_(host),
        log_name_(log_name),
        log_(log),
        rules_(rules),
        trace_(trace) {}

  // Before the scan, whose input (the log) is *input: makes it read the
  // copy first where the log's end shows that the log holds no entry.
  // False when the log cannot be read.
  bool Prepare(std::unique_ptr<InputFile>* input);
  // After a scan that met `entries` completion entries: true when the log
  // holds none after all and *input now reads the copy, then the log
  // again: the scan is to be made once more. *read_failed is set when the
  // log cannot be read.
  bool ReadAgain(int entries, std::unique_ptr<InputFile>* input,
                 bool* read_failed);

  // The newest copy was compressed (and warned of): files accepted before
  // the rotation were not looked at.
  [[nodiscard]] bool Compressed() const { return copy_.compressed; }
  // Prepare failed because the log was cut short while it was read.
  [[nodiscard]] bool CutShort() const { return cut_short_; }
  // A read of the copy failed; its path.
  [[nodiscard]] bool CopyFailed() const { return copy_failed_; }
  [[nodiscard]] const std::string& CopyPath() const { return copy_.path; }
  // The copy read before the log, and how many of the bytes the scan read
  // it gave: empty when none was read.
  [[nodiscard]] const std::string& CopyRead() const { return copy_read_; }
  [[nodiscard]] std::uint64_t CopySize() const { return copy_size_; }
  // The offset in the log of offset in what the scan read.
  [[nodiscard]] std::uint64_t InLog(std::uint64_t offset) const {
    return offset - std::min(copy_size_, offset);
  }

 private:
  // Makes *input read the newest copy first; false when there is none to
  // read.
  bool ReadCopy(std::unique_ptr<InputFile>* input);

  Host& host_;
  const std::string& log_name_;
  AppendFile& log_;
  const LogRules& rules_;
  bool trace_;
  bool undecided_ = false;
  RotatedCopy copy_;
  std::uint64_t copy_size_ = 0;
  std::string copy_read_;
  bool copy_failed_ = false;
  bool cut_short_ = false;
};

}  // namespace korvane

#endif  // KORVANE_TOSSER_ROTATED_LOG_H_
