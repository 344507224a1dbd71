#include "os/path.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {
namespace {

struct ExpandCase {
  std::string_view path;
  std::string_view current_dir;
  std::string_view expected;
};

void PrintTo(const ExpandCase& c, std::ostream* os) {
  *os << "ExpandPath(\"" << c.path << "\", \"" << c.current_dir << "\")";
}

class ExpandPathTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandPathTest, Expands) {
  const ExpandCase& c = GetParam();
  EXPECT_EQ(ExpandPath(c.path, c.current_dir), c.expected);
}

// DOS-form paths are pure text: the current directory never matters.
INSTANTIATE_TEST_SUITE_P(
    DosForm, ExpandPathTest,
    ::testing::Values(
        ExpandCase{"D:\\FILES\\NEWS\\", "/work/", "D:\\FILES\\NEWS"},
        ExpandCase{"d:\\files\\news", "/work/", "D:\\FILES\\NEWS"},
        ExpandCase{"D:/files/news/", "/work/", "D:\\FILES\\NEWS"},
        ExpandCase{"D:\\FILES/NEWS\\/", "/work/", "D:\\FILES\\NEWS"},
        ExpandCase{"D:\\FILES\\\\NEWS", "/work/", "D:\\FILES\\NEWS"},
        ExpandCase{"D:\\.\\FILES\\.\\NEWS\\.", "/work/", "D:\\FILES\\NEWS"},
        ExpandCase{"D:\\FILES\\OLD\\..\\NEWS", "/work/", "D:\\FILES\\NEWS"},
        ExpandCase{"D:\\FILES\\NEWS\\..", "/work/", "D:\\FILES"},
        ExpandCase{"D:\\..", "/work/", "D:\\"},
        ExpandCase{"D:\\..\\..\\FILES", "/work/", "D:\\FILES"},
        ExpandCase{"D:\\FILES\\..\\..\\NEWS", "/work/", "D:\\NEWS"},
        ExpandCase{"D:", "/work/", "D:\\"},
        ExpandCase{"d:\\", "/work/", "D:\\"},
        ExpandCase{"D:\\\\", "/work/", "D:\\"},
        ExpandCase{"D:FILES\\NEWS", "/work/", "D:\\FILES\\NEWS"},
        ExpandCase{"D:..\\FILES", "/work/", "D:\\FILES"},
        // Only a to z are folded; other bytes keep their value.
        ExpandCase{"c:\\f\xe4les\\a-b_c~1.zip", "/",
                   "C:\\F\xe4LES\\A-B_C~1.ZIP"},
        // A name with dots that is neither "." nor ".." is a name.
        ExpandCase{"D:\\...\\.X", "/", "D:\\...\\.X"}));

INSTANTIATE_TEST_SUITE_P(
    NetworkForm, ExpandPathTest,
    ::testing::Values(
        ExpandCase{"\\\\server\\share\\files\\", "/work/",
                   "\\\\SERVER\\SHARE\\FILES"},
        ExpandCase{"\\\\SERVER\\SHARE", "/work/", "\\\\SERVER\\SHARE\\"},
        ExpandCase{"\\\\SERVER\\SHARE\\", "/work/", "\\\\SERVER\\SHARE\\"},
        ExpandCase{"\\\\SERVER\\SHARE\\..\\..", "/", "\\\\SERVER\\SHARE\\"},
        ExpandCase{"\\\\SERVER\\SHARE\\A\\..\\B", "/", "\\\\SERVER\\SHARE\\B"},
        ExpandCase{"\\\\SERVER\\SHARE\\..\\B", "/", "\\\\SERVER\\SHARE\\B"},
        ExpandCase{"\\\\SERVER", "/work/", "\\\\SERVER\\"},
        ExpandCase{"\\\\SERVER\\", "/work/", "\\\\SERVER\\"},
        ExpandCase{"\\\\SERVER\\\\SHARE//FILES", "/",
                   "\\\\SERVER\\SHARE\\FILES"},
        ExpandCase{"\\\\SERVER/SHARE/./FILES/", "/",
                   "\\\\SERVER\\SHARE\\FILES"}));

INSTANTIATE_TEST_SUITE_P(
    HostForm, ExpandPathTest,
    ::testing::Values(
        ExpandCase{"", "/work/", "/work/"}, ExpandCase{"", "/", "/"},
        ExpandCase{"area.lst", "/work/", "/work/area.lst"},
        ExpandCase{"Sub/Area.LST", "/work/", "/work/Sub/Area.LST"},
        ExpandCase{"./a/./b/", "/work/", "/work/a/b"},
        ExpandCase{".", "/work/", "/work"}, ExpandCase{"..", "/work/", "/"},
        ExpandCase{"../../../x", "/work/", "/x"},
        ExpandCase{"../x", "/srv/bbs/", "/srv/x"},
        ExpandCase{"/srv//files///news/", "/work/", "/srv/files/news"},
        ExpandCase{"/srv/files/../news", "/work/", "/srv/news"},
        ExpandCase{"/..", "/work/", "/"},
        ExpandCase{"/../srv", "/work/", "/srv"}, ExpandCase{"/", "/work/", "/"},
        ExpandCase{"//", "/work/", "/"},
        // A backslash separates on input too, and "\FILES" is rooted.
        ExpandCase{"\\FILES\\NEWS", "/work/", "/FILES/NEWS"},
        ExpandCase{"sub\\dir/file", "/work/", "/work/sub/dir/file"},
        // A single backslash is not a network path.
        ExpandCase{"\\", "/work/", "/"},
        // Not a drive: a drive is one letter and a colon.
        ExpandCase{"ab:c", "/work/", "/work/ab:c"},
        ExpandCase{"1:x", "/work/", "/work/1:x"},
        // The current directory itself is normalised when it is used.
        ExpandCase{"x", "/work//a/../b/", "/work/b/x"}));

// Where the host's own paths are DOS paths (Windows), the current directory
// is a drive or network path: relative and rooted host paths are expanded
// from it, by the DOS-form rules.
INSTANTIATE_TEST_SUITE_P(
    DosFormCurrentDirectory, ExpandPathTest,
    ::testing::Values(
        ExpandCase{"", "C:\\Bbs\\", "C:\\Bbs\\"},
        ExpandCase{"", "C:\\Bbs", "C:\\Bbs\\"}, ExpandCase{"", "C:\\", "C:\\"},
        ExpandCase{"areas.lst", "C:\\Bbs\\", "C:\\BBS\\AREAS.LST"},
        ExpandCase{"sub/Areas.Lst", "c:\\bbs\\", "C:\\BBS\\SUB\\AREAS.LST"},
        ExpandCase{"..\\..\\..\\x", "C:\\Bbs\\Run\\", "C:\\X"},
        ExpandCase{".", "C:\\Bbs\\", "C:\\BBS"},
        ExpandCase{"files\\news\\", "C:\\", "C:\\FILES\\NEWS"},
        // A rooted path takes the current directory's drive.
        ExpandCase{"\\FILES\\NEWS", "E:\\Bbs\\", "E:\\FILES\\NEWS"},
        ExpandCase{"/files/news/", "e:\\bbs\\", "E:\\FILES\\NEWS"},
        ExpandCase{"\\..\\FILES", "E:\\Bbs\\", "E:\\FILES"},
        ExpandCase{"\\", "E:\\Bbs\\", "E:\\"},
        // From a network path: its server and share are the root.
        ExpandCase{"news", "\\\\Server\\Share\\Files\\",
                   "\\\\SERVER\\SHARE\\FILES\\NEWS"},
        ExpandCase{"\\FILES\\NEWS", "\\\\Server\\Share\\Bbs\\",
                   "\\\\SERVER\\SHARE\\FILES\\NEWS"},
        ExpandCase{"..\\..\\x", "\\\\Server\\Share\\Bbs\\",
                   "\\\\SERVER\\SHARE\\X"},
        ExpandCase{"\\x", "\\\\Server\\Share", "\\\\SERVER\\SHARE\\X"},
        ExpandCase{"\\x", "\\\\Server\\\\Share\\", "\\\\SERVER\\SHARE\\X"},
        // DOS-form paths stay independent of the current directory.
        ExpandCase{"D:\\FILES", "C:\\Bbs\\", "D:\\FILES"},
        ExpandCase{"D:FILES", "C:\\Bbs\\", "D:\\FILES"}));

TEST(PathTest, IsDosFormPath) {
  EXPECT_TRUE(IsDosFormPath("D:"));
  EXPECT_TRUE(IsDosFormPath("d:FOO"));
  EXPECT_TRUE(IsDosFormPath("Z:\\"));
  EXPECT_TRUE(IsDosFormPath("\\\\SERVER"));
  EXPECT_TRUE(IsDosFormPath("\\\\SERVER\\SHARE\\X"));
  EXPECT_FALSE(IsDosFormPath(""));
  EXPECT_FALSE(IsDosFormPath("D"));
  EXPECT_FALSE(IsDosFormPath("1:"));
  EXPECT_FALSE(IsDosFormPath("\xc4:"));
  EXPECT_FALSE(IsDosFormPath("\\FILES"));
  EXPECT_FALSE(IsDosFormPath("//SERVER/SHARE"));
  EXPECT_FALSE(IsDosFormPath("/srv/files"));
  EXPECT_FALSE(IsDosFormPath("files:x"));
}

struct SplitCase {
  std::string_view path;
  std::string_view directory;
  std::string_view name;
  std::string_view stem;
};

TEST(PathTest, SplitsIntoDirectoryNameAndStem) {
  const SplitCase cases[] = {
      {"D:\\FILES\\NEWS\\NEWS.ZIP", "D:\\FILES\\NEWS\\", "NEWS.ZIP", "NEWS"},
      {"/srv/files/news/Files.BBS", "/srv/files/news/", "Files.BBS", "Files"},
      {"/srv/files/news/", "/srv/files/news/", "", ""},
      {"D:\\FILES/NEWS.ZIP", "D:\\FILES/", "NEWS.ZIP", "NEWS"},
      {"D:/FILES\\NEWS.ZIP", "D:/FILES\\", "NEWS.ZIP", "NEWS"},
      {"D:NEWS.ZIP", "D:", "NEWS.ZIP", "NEWS"},
      {"D:", "D:", "", ""},
      {"NEWS.ZIP", "", "NEWS.ZIP", "NEWS"},
      {"", "", "", ""},
      {"/usr/local/bin/korvane", "/usr/local/bin/", "korvane", "korvane"},
      {"C:\\BBS\\K.EXE", "C:\\BBS\\", "K.EXE", "K"},
      // The stem ends at the last dot of the name, never in the directory.
      {"/srv/v1.2/archive.tar.gz", "/srv/v1.2/", "archive.tar.gz",
       "archive.tar"},
      {"/srv/v1.2/korvane", "/srv/v1.2/", "korvane", "korvane"},
      // A leading dot alone does not start an extension.
      {"/home/op/.korvane", "/home/op/", ".korvane", ".korvane"},
      {"name.", "", "name.", "name"},
      {"\\\\SERVER\\SHARE\\F.TXT", "\\\\SERVER\\SHARE\\", "F.TXT", "F"},
      {"\\\\SERVER", "\\\\", "SERVER", "SERVER"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(std::string(c.path));
    EXPECT_EQ(DirectoryPart(c.path), c.directory);
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(StemPart(c.path), c.stem);
  }
}

// Files Korvane opens are host paths, whatever they look like.
TEST(PathTest, HostAbsolute) {
  struct Case {
    std::string_view path;
    std::string_view expected;
  };
  const Case cases[] = {
      {"area.lst", "/work/area.lst"},
      {"a:b", "/work/a:b"},
      {"D:\\FILES\\NEWS", "/work/D:/FILES/NEWS"},
      {"\\srv\\logs", "/srv/logs"},
      {"/srv/logs/../LOGS/./tic//TOSSER.LOG", "/srv/LOGS/tic/TOSSER.LOG"},
      {"../../..", "/"},
      {"", "/work/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path));
    EXPECT_EQ(HostAbsolute(c.path, "/work/"), c.expected);
  }
}

TEST(PathTest, Separators) {
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_TRUE(IsPathSeparator('\\'));
  EXPECT_FALSE(IsPathSeparator(':'));
}

// A directory and a name joined as LocateFile joins them.
TEST(PathTest, PathInDirectory) {
  struct Case {
    std::string_view dir;
    char separator;
    std::string_view expected;
  };
  const Case cases[] = {
      {"/srv/bbs", '/', "/srv/bbs/MAX.PRM"},
      {"/srv/bbs/", '/', "/srv/bbs/MAX.PRM"},
      {"etc\\", '/', "etc\\MAX.PRM"},
      {"C:\\BBS", '\\', "C:\\BBS\\MAX.PRM"},
      {"C:\\BBS/", '\\', "C:\\BBS/MAX.PRM"},
      {"", '/', "MAX.PRM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dir));
    EXPECT_EQ(PathInDirectory(c.dir, "MAX.PRM", c.separator), c.expected);
  }
}

// The directories are tried in order, and the first that finds the name
// gives the answer, in the form find gives it.
TEST(PathTest, FindInDirectoriesTakesTheFirstThatFinds) {
  std::vector<std::string> asked;
  const auto find = [&asked](const std::string& path) {
    asked.push_back(path);
    return path.rfind("/b", 0) == 0 || path.rfind("/c", 0) == 0
               ? std::optional<std::string>("found " + path)
               : std::nullopt;
  };
  EXPECT_EQ(FindInDirectories("x.ini", {"/a", "/b/", "/c"}, find),
            "found /b/x.ini");
  EXPECT_EQ(asked, (std::vector<std::string>{"/a/x.ini", "/b/x.ini"}));
  EXPECT_EQ(FindInDirectories("x.ini", {"/a", "/d"}, find), std::nullopt);
  EXPECT_EQ(FindInDirectories("x.ini", {}, find), std::nullopt);
}

}  // namespace
}  // namespace korvane
