// The completion tests of write mode: the /w target is a closed pipe, a
// symbolic link, a FIFO, a private device node, or one of the run's inputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <io.h>

#include "os/windows_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "completion_fixture.h"
#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

// --- Write mode
// ---------------------------------------------------------------

// The write end of a pipe whose read end is closed: nobody will ever read.
int ClosedPipe() {
#if defined(_WIN32)
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // A failure comes back as -1, which the caller's ASSERT_GE catches before any run is started.
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) {
    return -1;
  }
  CloseHandle(read_end);
  // Wraps the handle in a descriptor, the form RunOptions::stdout_fd takes on both systems. The
  // descriptor owns the handle from here on, so closing it with CloseFd() is enough.
  return _open_osfhandle(reinterpret_cast<intptr_t>(write_end), 0);
#else
  int fds[2];
  if (::pipe(fds) != 0) {
    return -1;
  }
  ::close(fds[0]);
  return fds[1];
#endif
}

void CloseFd(int fd) {
#if defined(_WIN32)
  _close(fd);
#else
  ::close(fd);
#endif
}

TEST_F(CompletionTest, StandardOutputIntoAClosedPipeIsAWriteFailure) {
  const int pipe = ClosedPipe();
  ASSERT_GE(pipe, 0);
  RunOptions options;
  options.stdout_fd = pipe;
  const RunResult r = Korvane(
      {"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"}, options);
  CloseFd(pipe);
  // Korvane() also expects that no signal ended the run, so the broken pipe has to surface as code
  // 3 and not as a death by SIGPIPE.
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(Log(), kNews);
}

#if !defined(_WIN32)
TEST_F(CompletionTest, SymbolicLinkIsFollowedAndStays) {
  dir_.Write("real/target.bat", "old\r\n");
  fs::create_symlink("real/target.bat", dir_.Path() / "OUT.BAT");
  // The folder real/ exists already through target.bat; only the file is missing, and the run has
  // to create it through the link.
  fs::create_symlink("real/new.bat", dir_.Path() / "NEW.BAT");  // dangling
  for (const char* name : {"OUT.BAT", "NEW.BAT"}) {
    SCOPED_TRACE(name);
    // The first pass appends a completion entry. Without a fresh log the second pass would find
    // nothing new and have no command line to write.
    dir_.Write("SEAL.LOG", kNews);
    const RunResult r = Korvane({"RUNFB.DAT", std::string("/w") + name,
                                 "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // Writing a new file and renaming it over the target would leave a regular file here in place
    // of the link.
    EXPECT_TRUE(fs::is_symlink(dir_.Path() / name));
    EXPECT_EQ(dir_.Read(name), "./rebuild.sh NEWS \n");
    EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
  }
  EXPECT_EQ(dir_.Read("real/target.bat"), "./rebuild.sh NEWS \n");
  EXPECT_EQ(dir_.Read("real/new.bat"), "./rebuild.sh NEWS \n");
}

TEST_F(CompletionTest, FifoIsWrittenInPlace) {
  const fs::path fifo = dir_.Path() / "OUT.BAT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO blocks until its other end is opened too, so the reader needs a thread of its
  // own while the run writes.
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    received = s.str();
  });
  const RunResult r = Korvane(kWriteArgs);
  // Should the run never have opened the FIFO, a writer of our own lets
  // the reader see its end instead of waiting for ever.
  const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  // With O_NONBLOCK the open fails when nobody has the FIFO open for reading, as after a reader
  // that has already met its end; then there is nothing to unblock.
  if (unblock >= 0) {
    ::close(unblock);
  }
  // The join also orders the two threads: received is written by the reader and may be looked at
  // only after this.
  reader.join();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(received, "./rebuild.sh NEWS \n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
}

TEST_F(CompletionTest, PrivateDeviceNodesAreWrittenInPlace) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "making device nodes needs root";
  }
  // Private nodes inside the test's own folder: a null and a full device.
  const fs::path null = dir_.Path() / "null";
  const fs::path full = dir_.Path() / "full";
  if (::mknod(null.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 ||
      ::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "this file system takes no device nodes";
  }
  // A file system mounted nodev can let mknod succeed and still refuse to open the node, so only a
  // real open shows whether the test can go on.
  const int probe = ::open(null.c_str(), O_WRONLY | O_CLOEXEC);
  if (probe < 0) {
    GTEST_SKIP() << "device nodes cannot be opened here (nodev)";
  }
  ::close(probe);
  RunResult r =
      Korvane({"RUNFB.DAT", "/wnull", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(fs::is_character_file(null));
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();

  // Something to write even though the log holds nothing new now.
  dir_.Write("RUNFB.DAT", "NEWS\r\n");
  // The log now holds kNews and the entry of the run onto null, so the failing run is measured
  // against this state and not against kNews.
  const std::string before = Log();
  r = Korvane({"RUNFB.DAT", "/wfull", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
  EXPECT_EQ(r.exit_code, 3) << r.out;
  // The full device fails each write with ENOSPC, which gives the error of a full disk without
  // filling one. With a named target the report is on standard output.
  EXPECT_EQ(Lines(r.out).back(),
            "Error: unable to write full (No space left on device)");
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_EQ(Log(), before);
}

#endif

TEST_F(CompletionTest, WriteModeOntoAnInputIsRefusedBeforeAnythingRuns) {
  // The fixture writes korvane.ini in small letters. The refusal is expected for KORVANE.INI too,
  // even where file names differ by letter case.
  std::vector<std::string> targets = {"SEAL.LOG", "FAREA.DAT", "RUNFB.DAT",
                                      "KORVANE.INI"};
  if (!kWindows) {
    // This name matches none of the inputs; only following the link shows that it leads to the
    // log.
    fs::create_symlink("SEAL.LOG", dir_.Path() / "LINK.BAT");
    targets.push_back("LINK.BAT");
  }
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const RunResult r = Korvane({"RUNFB.DAT", std::string("/w") + target,
                                 "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
    EXPECT_EQ(r.exit_code, 3) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    // Two opening lines and the refusal, with no loading line or "Done." among them: the run ended
    // before its work began.
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[2], "Error: unable to write " + target +
                            " (it is a file this run reads)");
    // Since no pass may change the log, the loop goes on without writing it afresh.
    EXPECT_EQ(Log(), kNews);
  }
  if (!kWindows) {
    EXPECT_TRUE(fs::is_symlink(dir_.Path() / "LINK.BAT"));
  }
  EXPECT_EQ(dir_.Read("RUNFB.DAT"), "");
}

}  // namespace
}  // namespace korvane::e2e
