// The lookup of accepted files on a reader thread of the parallel pass.
//
// Where the pass's AreaLookup hands out an index whose answers are the same
// whenever they are asked (AreaLookup::IndexForThreads), a reader thread
// can look up the files of the lines it reads itself, so that the thread
// handing out the lines in log order only takes each answer. It answers
// exactly as the pass's lookup would, or not at all: a path that needs the
// current directory, or whose directory text alone does not decide its
// directory, is left to the pass's lookup, and so is every new directory
// text once this lookup holds kThreadAreaLookupCapacity of them.
#ifndef KORVANE_TOSSER_THREAD_AREA_LOOKUP_H_
#define KORVANE_TOSSER_THREAD_AREA_LOOKUP_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "text/string_util.h"
#include "tosser/area_file.h"

namespace korvane {

// What the pass's lookup would answer for the path of an accepted file.
struct ResolvedArea {
  bool found = false;           // an area claimed the directory
  std::string area_name;        // its name; empty when none did
  std::uint64_t area_hash = 0;  // HashBytes(area_name)
  std::string dir;              // the directory as the lookup compares it
};

inline constexpr std::size_t kThreadAreaLookupCapacity = 16384;

class ThreadAreaLookup {
 public:
  // index: from AreaLookup::IndexForThreads; it must outlive this object.
  explicit ThreadAreaLookup(const AreaFileIndex& index) : index_(index) {}

  // The answer for directory, separator and file_name joined (an accepted
  // file as DecideLogLine gives it), or nullptr where the pass's lookup must
  // answer. The answer lives as long as this object.
  const ResolvedArea* Resolve(std::string_view directory, char separator,
                              std::string_view file_name);

 private:
  // The directory texts met, in a flat table: a slot holds a text's hash,
  // its answer and, in one cache line, the text itself when it is short
  // enough (the log streams through the caches, so a lookup should touch
  // as little memory as it can). Open addressing, linear probing, no
  // deletions, at most half full.
  struct Known {
    std::string text;
    ResolvedArea answer;
  };
  static constexpr std::size_t kInlineBytes = 47;
  static constexpr std::uint8_t kLongText = 0xFF;  // text not in the slot
  struct alignas(64) Slot {
    std::uint64_t hash = 0;
    const Known* known = nullptr;  // nullptr: the slot is free
    std::uint8_t text_size = kLongText;
    char bytes[kInlineBytes] = {};
  };
  [[nodiscard]] const Known* Find(std::string_view text,
                                  std::uint64_t hash) const;
  void Place(const Slot& slot);
  // Keeps answer for text. REQUIRES: text is not known yet, and fewer than
  // kThreadAreaLookupCapacity texts are.
  const ResolvedArea* Remember(std::string_view text, std::uint64_t hash,
                               ResolvedArea answer);

  const AreaFileIndex& index_;
  std::string path_;
  std::vector<Slot> slots_;  // empty, or a power of two in size
  // A deque: an answer stays where it is while others are added.
  std::deque<Known> known_;
};

}  // namespace korvane

#endif  // KORVANE_TOSSER_THREAD_AREA_LOOKUP_H_
