/*
 * Runs ReadAreaListFile on files registered with a FakeHost and checks the returned status, the
 * list's names and the host's output. A table covers splitting, filtering and line ends, with a
 * fresh host and list for each case. Two further tests start from a list that already holds names,
 * since reading adds to it.
 */
#include "arealist/area_list_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/fake_host.h"

namespace korvane {
namespace {

using Names = std::vector<std::string>;

struct Case {
  const char* what;
  std::string bytes;
  // Must be upper case already: only the name is upper-cased before the search, so "private" is
  // found in "PRIVATE,SYSOP", as is "E,S" across the comma.
  std::string filter;
  Names names;  // the list afterwards, in order (case ignored)
};

TEST(ReadAreaListFileTest, Table) {
  // Built by count, because a "\0" literal would convert to an empty string.
  const std::string nul(1, '\0');
  // After the 6 characters of "SHORT ", the 255 limit leaves 249 of these; the rest and AFTER are
  // skipped.
  const std::string long_word(994, 'L');
  const std::vector<Case> cases = {
      {"blanks around and between",
       "   AREA1  AREA2   \r\n",
       "",
       {"AREA1", "AREA2"}},
      {"a tab belongs to the name", "AREA1\tAREA2\r\n", "", {"AREA1\tAREA2"}},
      {"filter",
       "private Sysop SYS OP PRIVATE2 E,S PUBLIC\r\n",
       "PRIVATE,SYSOP",
       {"PRIVATE2", "PUBLIC"}},
      {"empty filter", "private Sysop\r\n", "", {"private", "Sysop"}},
      {"every line end",
       "A1\r\nA2\rA3\nA4 A5\r\n\r\nA6",
       "",
       {"A1", "A2", "A3", "A4", "A5", "A6"}},
      {"Ctrl-Z mid-file",
       "A1\r\nA2\x1a"
       "A3\r\n",
       "",
       {"A1", "A2"}},
      {"a line cut at 255",
       "SHORT " + long_word + " AFTER\r\nNEXT\r\n",
       "",
       {"L" + std::string(248, 'L'), "NEXT", "SHORT"}},
      {"NUL is part of a name",
       "A" + nul + "B C\r\n",
       "",
       {"A" + nul + "B", "C"}},
      {"empty file", "", "", {}},
      {"blank lines only", "  \r\n \n\r", "", {}},
      {"duplicates all go in", "A a A\r\n", "", {"A", "a", "A"}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.AddFile("AREAS.LST", c.bytes);
    AreaList list(/*case_sensitive=*/false);
    EXPECT_EQ(ReadAreaListFile(host, "AREAS.LST", c.filter, list),
              AreaListFileRead::kRead)
        << c.what;
    EXPECT_EQ(list.Names(), c.names) << c.what;
    EXPECT_EQ(host.out, "") << c.what;
  }
}

TEST(ReadAreaListFileTest, NamesAreAddedToWhatTheListHolds) {
  FakeHost host;
  host.AddFile("AREAS.LST", "B\r\n");
  AreaList list(/*case_sensitive=*/false);
  // Inserted out of order, so B from the file must land between them.
  list.InsertName("C");
  list.InsertName("A");
  EXPECT_EQ(ReadAreaListFile(host, "AREAS.LST", "", list),
            AreaListFileRead::kRead);
  EXPECT_EQ(list.Names(), (Names{"A", "B", "C"}));
}

TEST(ReadAreaListFileTest, MissingFile) {
  FakeHost host;
  AreaList list(/*case_sensitive=*/false);
  list.InsertName("KEPT");
  EXPECT_EQ(ReadAreaListFile(host, "MISSING.LST", "", list),
            AreaListFileRead::kNotFound);
  EXPECT_EQ(host.out, "Error: MISSING.LST not found !\n");
  EXPECT_EQ(list.Names(), (Names{"KEPT"}));
}

}  // namespace
}  // namespace korvane
