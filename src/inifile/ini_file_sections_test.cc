/*
 * Checks how IniFile picks a section and a subsection of a loaded file, and which keys a lookup
 * then sees. Ranges are half-open line indexes: they start on the line after the header and end
 * before the line that closes them. The name tests call static functions on single lines; the
 * fixture tests load text from a fake host, select names and compare ranges. The selection is kept
 * between calls, so their order matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "inifile/ini_file.h"
#include "os/fake_host.h"

namespace korvane {
namespace {

class IniSectionsTest : public ::testing::Test {
 protected:
  // Adding the file again replaces its text, so a test may load several times; each load drops the
  // earlier selection.
  void Load(const std::string& text) {
    host_.AddFile("/work/k.ini", text);
    ini_.LoadFile();
  }
  void ExpectSection(std::int16_t first, std::int16_t end) {
    EXPECT_EQ(ini_.SectionFirst(), first);
    EXPECT_EQ(ini_.SectionEnd(), end);
  }
  void ExpectSubsection(std::int16_t first, std::int16_t end) {
    EXPECT_EQ(ini_.SubsectionFirst(), first);
    EXPECT_EQ(ini_.SubsectionEnd(), end);
  }

  // Declared before ini_, which is built with a reference to it and must be destroyed first.
  FakeHost host_;
  IniFile ini_{host_, "/work/k.ini"};
};

TEST(IniSectionNamesTest, HeaderAndBoundaryLines) {
  EXPECT_TRUE(IniFile::IsSectionHeader("[ab]"));
  EXPECT_FALSE(IniFile::IsSectionHeader("[a]"));
  EXPECT_FALSE(IniFile::IsSectionHeader("[Dos] "));
  EXPECT_FALSE(IniFile::IsSectionHeader(" [Dos]"));
  EXPECT_TRUE(IniFile::IsBoundaryLine("[a]"));
  EXPECT_TRUE(IniFile::IsBoundaryLine("[]"));
  EXPECT_FALSE(IniFile::IsBoundaryLine("[Dos] "));
  // Only the first 40 characters count.
  EXPECT_TRUE(IniFile::IsBoundaryLine("[" + std::string(38, 'x') + "]tail"));
  // The closing bracket is character 41 here, one too far; with 38 letters it was character 40.
  EXPECT_FALSE(IniFile::IsBoundaryLine("[" + std::string(39, 'x') + "]"));
}

TEST(IniSectionNamesTest, SectionAndSubsectionParts) {
  struct Case {
    const char* line;
    const char* section;
    const char* section_normal;
    const char* subsection;
    const char* subsection_normal;
  };
  // The first bar divides the text, so b|c stays whole. Without a bar both parts usually get the
  // same name, which lets a plain [Main] serve as subsection MAIN; in [ab]] only the section part
  // keeps the inner bracket.
  const Case cases[] = {
      {"[Main]", "Main", "MAIN", "Main", "MAIN"},
      {"[Main|Extra]", "Main", "MAIN", "Extra", "EXTRA"},
      {"[|Extra]", "", "", "Extra", "EXTRA"},
      {"[ D o s ]", " D o s ", "DOS", " D o s ", "DOS"},
      {"[a|b|c]", "a", "A", "b|c", "B|C"},
      {"[ab]]", "ab]", "AB]", "ab", "AB"},
      {"[x\ty]", "x\ty", "X\tY", "x\ty", "X\tY"},
      {"[a]", "", "", "", ""},
      {"plain", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniFile::SectionNameOf(c.line, false, 41), c.section) << c.line;
    EXPECT_EQ(IniFile::SectionNameOf(c.line, true, 41), c.section_normal)
        << c.line;
    EXPECT_EQ(IniFile::SubsectionNameOf(c.line, false, 41), c.subsection)
        << c.line;
    EXPECT_EQ(IniFile::SubsectionNameOf(c.line, true, 41), c.subsection_normal)
        << c.line;
  }
  // The bracket text is cut before the bar is looked for.
  EXPECT_EQ(IniFile::SectionNameOf("[abc|d]", false, 2), "ab");
  // The limit 2 turns abc|d into ab, which has no bar left, so both parts give ab.
  EXPECT_EQ(IniFile::SubsectionNameOf("[abc|d]", false, 2), "ab");
}

TEST_F(IniSectionsTest, FiveLineExample) {
  Load("[Main]\r\na=1\r\n[Main|Extra]\r\nb=2\r\n[Other]\r\n");
  const LineRange main = ini_.FindSection("main");
  EXPECT_TRUE(main.found);
  EXPECT_EQ(main.first, 1);
  EXPECT_EQ(main.end, 4);
  ini_.SelectSection("Main");
  ExpectSection(1, 4);
  // Selecting a section also opens the subsection range to the whole section, so b is found below
  // although it stands under [Main|Extra].
  ExpectSubsection(1, 4);
  EXPECT_EQ(ini_.CurrentSectionName(101), "Main");
  EXPECT_EQ(ini_.CurrentSubsectionName(101), "");
  EXPECT_EQ(ini_.GetValue("a", 255), "1");
  EXPECT_EQ(ini_.GetValue("b", 255), "2");

  ini_.SelectSubsection("extra");
  ExpectSection(1, 4);
  ExpectSubsection(3, 4);
  EXPECT_EQ(ini_.CurrentSubsectionName(101), "Extra");
  EXPECT_EQ(ini_.GetValue("a", 255), "");
  EXPECT_EQ(ini_.GetValue("b", 255), "2");

  // The selected section named again keeps its subsection.
  ini_.SelectSection("M A I N");
  ExpectSubsection(3, 4);

  ini_.SelectSection("Other");
  // [Other] is the last line, index 4, so its range begins at the line count 5 and is empty.
  ExpectSection(5, 5);
  ExpectSubsection(5, 5);
  EXPECT_EQ(ini_.GetValue("a", 255), "");

  ini_.SelectSection("");
  ExpectSection(0, 5);
  ExpectSubsection(0, 5);
  EXPECT_EQ(ini_.CurrentSectionName(101), "");
}

TEST_F(IniSectionsTest, CaseAndBlanksDoNotMatterInNames) {
  for (const char* header : {"[Dos]", "[dos]", "[ D o s ]"}) {
    Load(std::string("x=0\r\n") + header + "\r\nTempDir=t\r\n");
    ini_.SelectSection("DOS");
    EXPECT_EQ(ini_.SectionFirst(), 2) << header;
    EXPECT_EQ(ini_.CurrentSectionName(101),
              std::string(header).substr(1, std::strlen(header) - 2));
  }
}

TEST_F(IniSectionsTest, LinesThatAreNotHeaders) {
  Load("[a]\r\nk=1\r\n [Dos]\r\nk=2\r\n[Dos] \r\nk=3\r\n");
  for (const char* name : {"a", "Dos"}) {
    ini_.SelectSection(name);
    // Neither name has a header: [a] is too short, and the blank before or after [Dos] spoils the
    // other two. The failed selection leaves all six lines selected.
    ExpectSection(0, 6);
  }
}

TEST_F(IniSectionsTest, UnknownNamesKeepTheSelection) {
  Load("[Main]\r\na=1\r\n[Main|Extra]\r\nb=2\r\n[Other]\r\n");
  ini_.SelectSection("Main");
  ini_.SelectSubsection("Extra");
  ini_.SelectSection("Missing");
  ExpectSection(1, 4);
  ExpectSubsection(3, 4);
  ini_.SelectSubsection("Missing");
  ExpectSubsection(3, 4);
  EXPECT_FALSE(ini_.FindSection("Missing").found);
}

TEST_F(IniSectionsTest, SectionEndsAtTheFirstHeaderOfAnotherSection) {
  Load(
      "[Main]\r\n"    // 0
      "a=1\r\n"       // 1
      "[|Loose]\r\n"  // 2: empty section part, still Main
      "[ main ]\r\n"  // 3: Main again
      "[Other]\r\n"   // 4
      "[Main]\r\n"    // 5: a second part, not part of the section
      "c=3\r\n");     // 6
  ini_.SelectSection("Main");
  ExpectSection(1, 4);
  EXPECT_EQ(ini_.GetValue("c", 255), "");
}

TEST_F(IniSectionsTest, SubsectionEndsAtAnyBoundaryLine) {
  Load(
      "[Main]\r\n"      // 0
      "[Main|Sub]\r\n"  // 1
      "s=1\r\n"         // 2
      "[x]\r\n"         // 3: a boundary, though not a header
      "t=2\r\n"         // 4
      "[Main]\r\n"      // 5: a plain repeat opens subsection MAIN
      "u=3\r\n");       // 6
  ini_.SelectSection("Main");
  // [x] is no header and the later [Main] names the same section, so nothing closes the range
  // before the line count 7.
  ExpectSection(1, 7);
  ini_.SelectSubsection("Sub");
  ExpectSubsection(2, 3);
  ini_.SelectSubsection("");
  ExpectSubsection(1, 7);
  ini_.SelectSubsection("Main");
  ExpectSubsection(6, 7);
  EXPECT_EQ(ini_.GetValue("u", 255), "3");
}

TEST_F(IniSectionsTest, SubsectionsAreSoughtOnlyInsideTheSection) {
  Load("[Main]\r\na=1\r\n[Other]\r\n[Other|Sub]\r\nb=2\r\n");
  ini_.SelectSection("Main");
  ini_.SelectSubsection("Sub");
  ExpectSubsection(1, 2);
}

TEST_F(IniSectionsTest, PositionRestoredByIndexWithoutReload) {
  Load("[Main]\r\na=1\r\n[Main|Extra]\r\nb=2\r\n[Other]\r\n");
  ini_.SelectSection("Main");
  ini_.SelectSubsection("Extra");
  ini_.SetExpandRefs(true);
  std::unique_ptr<PositionRecord> saved = ini_.SavePosition();
  EXPECT_EQ(saved->section_name, "Main");
  EXPECT_EQ(saved->subsection_name, "Extra");
  ini_.SelectSection("Other");
  ini_.SetExpandRefs(false);
  // Lines added since the save do not move a restore by index.
  ini_.AddLine("[Extra]");
  // The file was not reloaded since the save, so the saved indexes still hold and the appended
  // [Extra] plays no part. The call takes over the record and also brings back the reference
  // expansion setting.
  ini_.DropPosition(std::move(saved));
  ExpectSection(1, 4);
  ExpectSubsection(3, 4);
  EXPECT_TRUE(ini_.ExpandRefs());
  ini_.DropPosition(nullptr);
  ini_.RestorePosition(nullptr);
  ExpectSubsection(3, 4);
}

TEST_F(IniSectionsTest, PositionRestoredByNameAfterReload) {
  Load("[Main]\r\na=1\r\n[Main|Extra]\r\nb=2\r\n[Other]\r\n");
  ini_.SelectSection("Main");
  ini_.SelectSubsection("Extra");
  std::unique_ptr<PositionRecord> saved = ini_.SavePosition();
  Load("x=0\r\ny=0\r\n[Other]\r\n[main]\r\n[MAIN|extra]\r\nb=5\r\nc=6\r\n");
  ini_.RestorePosition(saved.get());
  ExpectSection(4, 7);
  ExpectSubsection(5, 7);
  EXPECT_EQ(ini_.GetValue("b", 255), "5");

  // A name gone from the file leaves the whole store the reload selected.
  Load("x=0\r\n[Other]\r\n");
  ini_.DropPosition(std::move(saved));
  ExpectSection(0, 2);
  ExpectSubsection(0, 2);
}

TEST_F(IniSectionsTest, LongNamesAreComparedInTheir41FirstCharacters) {
  const std::string name(50, 'n');
  Load("[" + name + "]\r\nk=1\r\n");
  ini_.SelectSection(name);
  ExpectSection(1, 2);
  // The 41-character limit applies to comparing only; the length argument decides how much of the
  // name is returned.
  EXPECT_EQ(ini_.CurrentSectionName(101), name);
  EXPECT_EQ(ini_.CurrentSectionName(10), name.substr(0, 10));
}

}  // namespace
}  // namespace korvane
