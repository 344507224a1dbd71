#include "os/case_folded_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace korvane {
namespace {

// A small file system: every entry's absolute path, a directory's ending
// in '/'. A directory lists its entries backwards (the set is kept in
// descending order), so that nothing depends on the order of the listing.
class TreeView final : public DirectoryView {
 public:
  [[nodiscard]] bool Exists(const std::string& path) const override {
    return path == "/" || kTree.contains(path) || kTree.contains(path + "/");
  }
  void List(const std::string& dir,
            const std::function<void(std::string_view)>& each) const override {
    for (std::string_view entry : kTree) {
      if (!entry.starts_with(dir) || entry.size() == dir.size()) {
        continue;
      }
      entry.remove_prefix(dir.size());
      if (entry.back() == '/') {
        entry.remove_suffix(1);
      }
      if (entry.find('/') == std::string_view::npos) {
        each(entry);
      }
    }
  }

 private:
  inline static const std::set<std::string, std::greater<>> kTree = {
      "/w/",
      "/w/area.lst",
      "/w/AREA.LST",
      "/w/Area.Lst",
      "/x/",
      "/x/area.lst",
      "/x/Area.Lst",
      "/x/\xe4rea.lst",
      "/srv/",
      "/srv/Logs/",
      "/srv/Logs/Tic/",
      "/srv/Logs/Tic/Tosser.Log",
      // Beside a directory of the same name in another case.
      "/var/",
      "/var/Logs/",
      "/var/Logs/Tic/",
      "/var/Logs/Tic/Tosser.Log",
      "/var/LOGS/",
      "/var/LOGS/other",
  };
};

struct ResolveCase {
  std::string_view abs;
  std::optional<std::string_view> expected;
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.abs; }

class ResolveExistingTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveExistingTest, FindsTheEntry) {
  const ResolveCase& c = GetParam();
  EXPECT_EQ(ResolveExisting(TreeView(), std::string(c.abs)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ResolveExistingTest,
    ::testing::Values(
        // The exact name wins over every other case.
        ResolveCase{"/w/area.lst", "/w/area.lst"},
        ResolveCase{"/w/Area.Lst", "/w/Area.Lst"},
        ResolveCase{"/w/AREA.LST", "/w/AREA.LST"},
        // Otherwise the first in byte order ("Area.Lst" < "area.lst").
        ResolveCase{"/x/AREA.LST", "/x/Area.Lst"},
        ResolveCase{"/x/aREA.lST", "/x/Area.Lst"},
        // Component by component.
        ResolveCase{"/SRV/logs/TIC/tosser.log", "/srv/Logs/Tic/Tosser.Log"},
        // A directory is found by its name alone, like a file.
        ResolveCase{"/srv/LOGS", "/srv/Logs"},
        // Each component is chosen on its own, never by what lies below it:
        // the exact "LOGS" wins over "Logs", and "LOGS" < "Logs" is taken
        // for "logs"; neither holds TIC.
        ResolveCase{"/var/LOGS/TIC/TOSSER.LOG", std::nullopt},
        ResolveCase{"/var/logs/tic/tosser.log", std::nullopt},
        ResolveCase{"/var/Logs/TIC/TOSSER.LOG", "/var/Logs/Tic/Tosser.Log"},
        // Only a to z are folded.
        ResolveCase{"/x/\xc4REA.LST", std::nullopt},
        ResolveCase{"/x/\xe4REA.LST", "/x/\xe4rea.lst"},
        // Nothing of that name, no such directory, a file as a directory.
        ResolveCase{"/w/missing", std::nullopt},
        ResolveCase{"/nowhere/area.lst", std::nullopt},
        ResolveCase{"/w/AREA.LST/x", std::nullopt}, ResolveCase{"/", "/"}));

struct DirectoryCase {
  std::string_view abs;
  std::optional<std::string_view> dir;
  std::string_view name;
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.abs; }

class ResolveDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

// The directory is resolved; the last name is left as given, for a file
// that may not exist yet.
TEST_P(ResolveDirectoryTest, SplitsOffTheName) {
  const DirectoryCase& c = GetParam();
  std::string name = "left over";
  EXPECT_EQ(ResolveDirectory(TreeView(), c.abs, &name), c.dir);
  if (c.dir) {
    EXPECT_EQ(name, c.name);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ResolveDirectoryTest,
    ::testing::Values(DirectoryCase{"/W/NEW.BAT", "/w/", "NEW.BAT"},
                      DirectoryCase{"/srv/LOGS/TIC/TOSSER.LOG",
                                    "/srv/Logs/Tic/", "TOSSER.LOG"},
                      DirectoryCase{"/var/logs/tic/x", std::nullopt, ""},
                      DirectoryCase{"/nowhere/x", std::nullopt, ""},
                      DirectoryCase{"/", "/", ""},
                      DirectoryCase{"/srv/logs/", "/srv/Logs/", ""}));

}  // namespace
}  // namespace korvane
