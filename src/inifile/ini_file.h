// The configuration reader: an INI-style file held in memory as its lines.
//
// The whole file is read in one pass into the line store (OptionCollection)
// and every question is answered from there; the file is never written.
//
// Lines. A line ends at CR, LF or NUL, and after 501 characters: a longer
// line loses its 502nd character, and what follows is read as a new line.
// CR LF and LF CR end one line; CR CR and LF LF leave an empty line between.
// Ctrl-Z ends the file only where a line would begin; inside a line it is an
// ordinary character, as are tabs and blanks. Nothing is trimmed.
//
// Sections. A section header is a line of at least 4 characters that begins
// with "[" and ends with "]": [Main], [Main|Extra] (section Main, subsection
// Extra). Names are compared in their comparison form, without blanks and
// with a to z as A to Z, so [Dos], [dos] and [ D o s ] are one section. A
// section runs from its first header up to the first header of another
// section; a subsection runs from its header up to the next line that begins
// with "[" and has "]" as its last character within the first 40. The reader
// keeps one section and one subsection of it selected; loading selects the
// whole store, header lines included.
//
// Keys. A line's key is its text before the first "=" (without one final
// ":"), in the form NormalizeKey gives it; its value is everything after the
// first "=", as written. The first line of the selected subsection with the
// requested key decides. A requested key Section|Subsection|Key looks in the
// named section and subsection and puts the selection back afterwards. With
// expand_refs() on, [Key] inside a value is replaced by that key's value.
// There is no comment syntax: a line is ignored only because no requested
// key equals its key.
#ifndef KORVANE_INIFILE_INI_FILE_H_
#define KORVANE_INIFILE_INI_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "inifile/option_collection.h"
#include "os/host.h"

namespace korvane {

// The most characters a stored line holds.
inline constexpr std::size_t kMaxOptionLineLength = 501;

// A saved selection, made by IniFile::SavePosition and handed back to
// RestorePosition or DropPosition. The names are empty when there was none.
struct PositionRecord {
  std::int16_t section_first = 0;
  std::int16_t section_end = 0;
  std::int16_t subsection_first = 0;
  std::int16_t subsection_end = 0;
  bool expand = false;
  std::string section_name;     // CurrentSectionName(101), as written
  std::string subsection_name;  // CurrentSubsectionName(101), as written
  std::uint16_t reload_count = 0;
};

// Where a header line's section or subsection begins and ends.
struct LineRange {
  bool found = false;
  std::int16_t first = 0;
  std::int16_t end = 0;
};

class IniFile : public OptionCollection {
 public:
  // Sets up the empty store with the whole of it selected and expansion off;
  // loads file_name at once unless it is empty.
  IniFile(Host& host, std::string file_name, std::int16_t initial_room = 4,
          std::int16_t growth_step = 4);

  [[nodiscard]] const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string file_name) { file_name_ = std::move(file_name); }

  // --- Loading -----------------------------------------------------------

  // Counts the call, then replaces all lines with those of FileName() and
  // selects the whole store. An empty name or a file that cannot be opened
  // leaves the store empty, with no message.
  void LoadFile();

  // Removes all lines and selects the whole, now empty, store.
  void ClearLines();

  // LoadFile calls since construction; wraps at 65536.
  [[nodiscard]] std::uint16_t ReloadCount() const { return reload_count_; }
  // True when the last load ended with a failed read (an I/O error) rather
  // than at the file's end, or found the file but could not open it: the
  // lines are then not the whole file.
  [[nodiscard]] bool ReadFailed() const { return read_failed_; }

  // --- Sections ------------------------------------------------------------

  // True for a line of at least 4 characters beginning "[" and ending "]".
  [[nodiscard]] static bool IsSectionHeader(std::string_view line);
  // True for a line beginning "[" whose first 40 characters end with "]".
  [[nodiscard]] static bool IsBoundaryLine(std::string_view line);
  // name without blanks, a to z as A to Z.
  [[nodiscard]] static std::string ComparisonForm(std::string_view name);

  // The section part of a header's bracket text (cut to max_length first),
  // in comparison form when normalize is set; empty for any other line.
  [[nodiscard]] static std::string SectionNameOf(std::string_view line,
                                                 bool normalize,
                                                 std::int16_t max_length);
  // The subsection part: after the first "|", or the whole bracket text when
  // it holds none, without one final "]".
  [[nodiscard]] static std::string SubsectionNameOf(std::string_view line,
                                                    bool normalize,
                                                    std::int16_t max_length);

  // The lines of section name (after its first header, up to the first
  // header of another section). An empty name gives the whole store.
  // Requested names are cut to 41 characters, as header names are.
  [[nodiscard]] LineRange FindSection(std::string_view name) const;
  // The lines of subsection name inside the selected section (after its
  // header, up to the next boundary line). An empty name gives the section.
  [[nodiscard]] LineRange FindSubsection(std::string_view name) const;

  // Selects a section and the whole of it as subsection. An empty name
  // selects the whole store. The selected section named again keeps its
  // subsection; a name that matches no header changes nothing.
  void SelectSection(std::string_view name);
  // Selects a subsection of the selected section; an empty name selects the
  // whole section. A name that matches no header changes nothing.
  void SelectSubsection(std::string_view name);

  // The selected section's name as written in its header, cut to max_length;
  // empty when the whole store is selected.
  [[nodiscard]] std::string CurrentSectionName(std::int16_t max_length) const;
  // The selected subsection's name as written; empty when the subsection is
  // the whole section.
  [[nodiscard]] std::string CurrentSubsectionName(
      std::int16_t max_length) const;

  [[nodiscard]] std::int16_t SectionFirst() const { return section_first_; }
  [[nodiscard]] std::int16_t SectionEnd() const { return section_end_; }
  [[nodiscard]] std::int16_t SubsectionFirst() const {
    return subsection_first_;
  }
  [[nodiscard]] std::int16_t SubsectionEnd() const { return subsection_end_; }

  // The selection, expand_refs() and the current names.
  [[nodiscard]] std::unique_ptr<PositionRecord> SavePosition() const;
  // Puts expand_refs() back, and the selection: by index when the file has
  // not been loaded again since the save, else by the saved names (a name
  // that no longer exists leaves the selection the reload made). A null
  // record does nothing.
  void RestorePosition(const PositionRecord* record);
  // RestorePosition, then the record is released.
  void DropPosition(std::unique_ptr<PositionRecord> record);

  // --- Keys ----------------------------------------------------------------

  [[nodiscard]] bool ExpandRefs() const { return expand_refs_; }
  void SetExpandRefs(bool on) { expand_refs_ = on; }

  // The key of text: before its first "=", without one final ":", cut to
  // max_length, then without blanks and with a to z as A to Z.
  [[nodiscard]] static std::string NormalizeKey(std::string_view text,
                                                std::int16_t max_length);

  // Stores in *destination the value of key cut to max_length characters
  // (expanded first when expand_refs() is on), or the empty string when the
  // key is missing or its line has no "=". Returns true. Returns false and
  // leaves *destination untouched only when nesting through references has
  // used up the stack reserve.
  bool GetValue(std::string_view key, std::int16_t max_length,
                std::string* destination);
  // The value of key, or the empty string.
  [[nodiscard]] std::string GetValue(std::string_view key,
                                     std::int16_t max_length);

  // TRUE or YES (any case, blanks ignored) sets *flag, FALSE or NO clears
  // it; anything else leaves it.
  void ReadBool(std::string_view key, bool* flag);
  // A decimal number or "$" and hex digits, optional sign, within 32 bits:
  // *number becomes its low 16 bits. Anything else leaves *number.
  void ReadInt(std::string_view key, std::int16_t* number);
  // A non-empty value, cut to 255 characters, replaces *text; an empty or
  // missing one leaves it.
  void ReadString(std::string_view key, std::string* text);

 private:
  void SelectWholeStore();
  std::string ExpandReferences(std::string_view value);
  bool LookUp(std::string_view key, std::int16_t max_length,
              std::string* destination);

  std::string file_name_;
  std::int16_t section_first_ = 0;
  std::int16_t section_end_ = 0;
  std::int16_t subsection_first_ = 0;
  std::int16_t subsection_end_ = 0;
  bool expand_refs_ = false;
  std::uint16_t reload_count_ = 0;
  bool read_failed_ = false;

  // While a lookup runs: how deep references nest at the moment, and how
  // many lookups they have nested inside the outermost one so far.
  bool looking_up_ = false;
  std::uint32_t nesting_depth_ = 0;
  int nested_lookups_ = 0;
};

}  // namespace korvane

#endif  // KORVANE_INIFILE_INI_FILE_H_
