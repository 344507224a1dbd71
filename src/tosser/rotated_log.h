// The tosser log's rotated copies. A rotation (logrotate's "create", a
// tosser's own, a sysop's mv) can move lines that no run has seen yet into
// the rotated copy, and the new log then holds no completion entry. So when
// the log holds none, its newest rotated copy is read first, from its last
// completion entry on, as if its lines stood at the top of the log.
#ifndef KORVANE_TOSSER_ROTATED_LOG_H_
#define KORVANE_TOSSER_ROTATED_LOG_H_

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
// sets *read_failed (and gives kNotWithin).
enum class EntrySearch { kFound, kNone, kNotWithin };
EntrySearch FindCompletionEntry(AppendFile& log, const LogRules& rules,
                                std::uint64_t within, bool* read_failed);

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

// Makes *log read the copy first when the log holds no completion entry:
// the copy's text (without its final Ctrl-Z bytes, and ended by a line end
// when its last line has none), then the log's. *prefix_size tells, once
// the copy is read, how many of the bytes read came before the log's, and
// *read_failed whether a read of the copy failed. False, *log left as it
// was, when the copy cannot be opened (rotated away meanwhile, say).
bool ReadCopyFirst(Host& host, const std::string& copy,
                   std::unique_ptr<InputFile>* log, std::uint64_t* prefix_size,
                   bool* read_failed);

}  // namespace korvane

#endif  // KORVANE_TOSSER_ROTATED_LOG_H_
