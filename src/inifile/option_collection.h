// The configuration reader's line store: the lines of a file, in file order.
//
// Each entry is one line as it was read; an empty line is an entry without
// text, which every reader takes as the empty string. Entries are never
// sorted and equal lines are allowed. The store holds at most
// kMaxOptionLines entries; a line beyond that is dropped with an error line
// on standard output, and the store stays as it was.
#ifndef KORVANE_INIFILE_OPTION_COLLECTION_H_
#define KORVANE_INIFILE_OPTION_COLLECTION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/host.h"

namespace korvane {

// The most lines the store holds.
inline constexpr std::int16_t kMaxOptionLines = 16380;

// Error codes of ListError; their magnitude picks the message.
inline constexpr std::int16_t kIndexOutOfRange = -1;
inline constexpr std::int16_t kCollectionOverflow = -2;

class OptionCollection {
 public:
  // initial_room: entries reserved at once; growth_step: the fewest entries
  // added whenever the store is full (it may grow by more, to keep loading
  // a long file linear).
  OptionCollection(Host& host, std::int16_t initial_room,
                   std::int16_t growth_step);
  OptionCollection(const OptionCollection&) = delete;
  OptionCollection& operator=(const OptionCollection&) = delete;
  virtual ~OptionCollection() = default;

  // Writes "Option Collection Error: ", the text for |code| (1 "Index out of
  // range", 2 "Collection Overflow"), " info:" and info as a signed decimal
  // number, as one line on standard output. The run goes on.
  virtual void ListError(std::int16_t code, std::int16_t info);

  // Appends a copy of text (an empty text gives an entry without text). A
  // full store reports kCollectionOverflow with the number of entries and is
  // left unchanged.
  virtual void AddLine(std::string_view text);

  // The text of entry index (0-based). An index outside 0..Count()-1 is
  // reported as kIndexOutOfRange with the index, and gives the empty string.
  virtual const std::string& LineAt(std::int16_t index);

  [[nodiscard]] std::int16_t Count() const {
    return static_cast<std::int16_t>(lines_.size());
  }

 protected:
  // Removes every entry.
  void RemoveAllLines() { lines_.clear(); }

  // Entry index without any report; the empty string outside the store.
  [[nodiscard]] const std::string& Line(std::int32_t index) const;

  Host& host_;

 private:
  std::vector<std::string> lines_;
  std::size_t growth_step_;
};

}  // namespace korvane

#endif  // KORVANE_INIFILE_OPTION_COLLECTION_H_
