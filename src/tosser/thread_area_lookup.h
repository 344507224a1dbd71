// The lookup of accepted files on the reader threads of the parallel pass.
//
// Where the pass's AreaLookup hands out an index whose answers are the same
// whenever they are asked (AreaLookup::IndexForThreads), the reader threads
// can look up the files of the lines they read themselves, so that the
// thread handing out the lines in log order only takes each answer. They
// answer exactly as the pass's lookup would (a path in host form taken
// from the current directory the lookup takes it from), or not at all: a
// path whose directory text alone does not decide its directory is left to
// the pass's lookup, and so is every new directory text once
// kThreadAreaLookupCapacity of them are known.
//
// The answers are kept once for all threads (SharedAreaAnswers); each
// thread finds those it met before in a table of its own
// (ThreadAreaLookup).
#ifndef KORVANE_TOSSER_THREAD_AREA_LOOKUP_H_
#define KORVANE_TOSSER_THREAD_AREA_LOOKUP_H_

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areafile/area_file.h"

namespace korvane {

// What the pass's lookup would answer for the path of an accepted file. Its
// texts live as long as the answer.
struct ResolvedArea {
  bool found = false;           // an area claimed the directory
  std::string_view area_name;   // its name; empty when none did
  std::uint64_t area_hash = 0;  // HashBytes(area_name)
  std::string_view dir;         // the directory as the lookup compares it
};

// What the parallel pass hands out with an accepted file that a reader
// thread looked up: the answer; area nullptr when the pass's lookup must
// answer. A file answered with an area carries no directory or file name.
struct ThreadAnswer {
  const ResolvedArea* area = nullptr;
};

inline constexpr std::size_t kThreadAreaLookupCapacity = 16384;

// The answers of a pass by directory text, for every reader thread.
class SharedAreaAnswers {
 public:
  // index and current_dir: from AreaLookup::IndexForThreads; the index
  // must outlive this object.
  explicit SharedAreaAnswers(const AreaFileIndex& index,
                             std::string current_dir = {})
      : index_(index), current_dir_(std::move(current_dir)) {}

  struct Entry {
    std::string_view text;
    std::uint64_t hash = 0;  // HashBytes(text)
    ResolvedArea answer;
  };

  // The answer for the directory text `text` of path (see
  // area_lookup_path::DirectoryText), whose HashBytes is hash, or nullptr
  // once the capacity is reached. Any thread; the entry lives as long as
  // this object. REQUIRES: path's directory text is text.
  const Entry* Find(std::string_view text, std::uint64_t hash,
                    std::string_view path);

 private:
  // The entries in shards by the text's hash, each under a lock of its
  // own, held only to look an entry up or file one: an answer is worked
  // out outside it, by the first threads to ask for it, while the threads
  // asking for others go on. At the start of a pass every thread meets
  // every directory for the first time.
  static constexpr std::size_t kShards = 64;
  struct alignas(64) Shard {
    std::mutex mutex;
    // The entries, their texts and the table's nodes, which stay where they
    // are while others are added and are let go of together with the
    // shard, a few blocks rather than thousands of pieces that the threads
    // allocated.
    std::pmr::monotonic_buffer_resource memory;
    // The entries by their texts' hash (bits above those that chose the
    // thread's slot): open addressing, linear probing, a power of two in
    // size and at most half full; nullptr marks a free slot. The caller's
    // hash is used as it is, and a probe reads the entry only when the hash
    // is the same. Looked up without the lock: a table, once published,
    // only gains entries, and a larger one replaces it whole (the old one
    // stays in memory), so a reader sees each entry either filed or not
    // yet; one not yet seen is looked for again under the lock.
    struct Table {
      std::size_t mask = 0;
      std::atomic<const Entry*>* slots = nullptr;
    };
    std::atomic<const Table*> table{nullptr};
    std::size_t used = 0;  // under the lock
    // A copy of text in memory.
    std::string_view Keep(std::string_view text);
    // The entry of text, or nullptr; any thread, with or without the lock.
    [[nodiscard]] const Entry* Filed(std::string_view text,
                                     std::uint64_t hash) const;
    // Files entry, which is not filed yet. Under the lock.
    void File(const Entry* entry);
  };

  const AreaFileIndex& index_;
  const std::string current_dir_;
  std::array<Shard, kShards> shards_;
  std::atomic<std::size_t> entries_{0};  // filed, or about to be
};

// One reader thread's lookup; on cache lines of its own, as it is written
// for every line while the other threads write theirs.
class alignas(64) ThreadAreaLookup {
 public:
  // shared must outlive this object.
  explicit ThreadAreaLookup(SharedAreaAnswers& shared) : shared_(shared) {}

  // What Resolve gives: the answer (nullptr where the pass's lookup must
  // answer), and of it what the reader needs, held where a thread that met
  // the text before finds it without reading the answer itself.
  struct Resolved {
    const ResolvedArea* answer = nullptr;
    bool found = false;
  };

  // The answer for directory, separator and file_name joined (an accepted
  // file as DecideLogLine gives it). It lives as long as the shared
  // answers.
  Resolved Resolve(std::string_view directory, char separator,
                   std::string_view file_name);

 private:
  using Entry = SharedAreaAnswers::Entry;
  // The directory texts this thread met, in a flat table: a slot holds a
  // text's hash, its entry and, in one cache line, the text itself when it
  // is short enough (the log streams through the caches, so a lookup
  // should touch as little memory as it can). Open addressing, linear
  // probing, no deletions, at most half full.
  static constexpr std::size_t kInlineBytes = 41;
  static constexpr std::uint8_t kLongText = 0xFF;  // text not in the slot
  struct alignas(64) Slot {
    std::uint64_t hash = 0;
    const Entry* entry = nullptr;  // nullptr: the slot is free
    bool found = false;            // entry's answer's
    std::uint8_t text_size = kLongText;
    char bytes[kInlineBytes] = {};
  };
  [[nodiscard]] const Slot* Find(std::string_view text,
                                 std::uint64_t hash) const;
  Slot& Place(const Slot& slot);
  const Slot& Remember(std::string_view text, std::uint64_t hash,
                       const Entry* entry);

  SharedAreaAnswers& shared_;
  std::string path_;
  std::vector<Slot> slots_;  // empty, or a power of two in size
  std::size_t used_ = 0;
};

}  // namespace korvane

#endif  // KORVANE_TOSSER_THREAD_AREA_LOOKUP_H_
