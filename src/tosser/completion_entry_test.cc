/*
 * Checks the entry's layout and what an append leaves in the log, on success and on failure, byte
 * for byte. A test puts bytes in a FakeHost file, sets the clock or a failure, appends, then
 * compares the file, the outcome and standard output with what it expects. AppendLogEntry tells
 * only true or false, so tests that need the exact outcome open the log and call AppendEntryTo
 * themselves. Failures and hooks are set on the host that opened the log, and they must be in
 * place before the append.
 */
#include "tosser/completion_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "os/fake_host.h"

namespace korvane {
namespace {

// ---------------------------------------------------------------------------
// TwoDigits and AppendLogEntry.

TEST(TwoDigitsTest, PadsSingleDigits) {
  // Only a one-character number gets a zero in front, so 9 is the last value padded and 10 passes
  // through as it is.
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(10), "10");
  EXPECT_EQ(TwoDigits(59), "59");
  EXPECT_EQ(TwoDigits(99), "99");
}

// Holds a host with a fixed clock, so that the date and time in an expected line can be written
// out as text. Tests that need a failure or a hook for one pass build a host of their own in the
// loop.
class AppendLogEntryTest : public ::testing::Test {
 protected:
  // Day, hour, minute and second all have one digit here, so kEntry shows the padding of each: 05,
  // 09:03:07. The fourth value, 4, and the last one never reach the line.
  AppendLogEntryTest() { host_.now = DateTime{2026, 3, 5, 4, 9, 3, 7, 0}; }

  // The log after appending the standard entry to a log holding before.
  std::string After(const std::string& before) {
    // AddFile replaces what the file held, so a loop can call After again and again on the one
    // host. The bare name given to the append is looked up in /work.
    host_.AddFile("/work/SEAL.LOG", before);
    EXPECT_TRUE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR",
                               "Korvane : 12 areas processed", false));
    return *host_.FileBytes("/work/SEAL.LOG");
  }

  FakeHost host_;
};

// The tag is padded to four characters and a blank follows, hence two blanks after KVR. The whole
// entry is 53 bytes: 23 before the text, 28 of text and the CR LF.
constexpr char kEntry[] =
    ": 05 Mar 09:03:07 KVR  Korvane : 12 areas processed\r\n";

// No byte of the log is removed: the final Ctrl-Z bytes become line feeds
// and the entry follows them.
TEST_F(AppendLogEntryTest, KeepsEveryEarlierByteAndOverwritesOnlyFinalMarks) {
  const std::string tail200 = std::string(200, 'y') + "\r\n";
  struct Case {
    std::string what;
    std::string before;
    std::string after;
  };
  // The empty log and the lone Ctrl-Z have no byte before the marks, which counts as a finished
  // line. With 5000 marks the log has 5003 bytes: the first read takes 4096 from offset 907 and
  // finds only marks, the second takes the 907 before them and stops after the 3 bytes of "a" and
  // its line end. The literal before "b" is split because \x1a would otherwise take the b as
  // another hex digit.
  const std::vector<Case> cases = {
      {"empty log", "", kEntry},
      {"CR LF lines", "a\r\nb\r\n", std::string("a\r\nb\r\n") + kEntry},
      {"LF lines", "a\nb\n", std::string("a\nb\n") + kEntry},
      {"CR line", "a\r", std::string("a\r") + kEntry},
      {"Ctrl-Z after a line end", "a\r\n\x1a", std::string("a\r\n\n") + kEntry},
      {"two Ctrl-Z", "a\r\n\x1a\x1a", std::string("a\r\n\n\n") + kEntry},
      {"Ctrl-Z alone", "\x1a", std::string("\n") + kEntry},
      {"Ctrl-Z with lines after it is kept", "a\r\n\x1a" + tail200,
       "a\r\n\x1a" + tail200 + kEntry},
      {"Ctrl-Z close to the end with a line after it",
       "a\r\n\x1a" + std::string(20, 'z') + "\r\n",
       "a\r\n\x1a" + std::string(20, 'z') + "\r\n" + kEntry},
      {"marks in the middle and at the end",
       "a\x1a\x1a"
       "b\r\n\x1a\x1a\x1a",
       std::string("a\x1a\x1a"
                   "b\r\n\n\n\n") +
           kEntry},
      {"more final marks than one read of the end",
       "a\r\n" + std::string(5000, '\x1a'),
       "a\r\n" + std::string(5000, '\n') + kEntry},
      {"NUL bytes", std::string("a\0b\r\n", 5),
       std::string("a\0b\r\n", 5) + kEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(After(c.before), c.after);
    EXPECT_EQ(host_.out, "");
  }
}

// An entry after a line that has no line end would split it (the tosser
// may be writing it): the log is left as it is.
TEST_F(AppendLogEntryTest, UnfinishedLastLineGetsNoEntry) {
  // What counts is the byte before the final marks, here b or c, so marks after an unfinished line
  // do not finish it. In the last log the Ctrl-Z is not final, and c is the last byte.
  for (const std::string before : {"a\r\nb", "a\r\nb\x1a", "a\r\nb\x1a\x1a",
                                   "a\r\nb\x1a"
                                   "c"}) {
    SCOPED_TRACE(testing::PrintToString(before));
    host_.AddFile("/work/SEAL.LOG", before);
    const std::unique_ptr<AppendFile> log = host_.OpenAppend("SEAL.LOG");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(AppendEntryTo(host_, *log, ':', "KVR", "x", false),
              EntryOutcome::kUnfinishedLine);
    EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), before);
  }
}

// A tosser line written after the log's end was read and before the entry
// landed stands before the entry, which would hide it: the entry is blanked
// out where it landed, and no byte of the tosser's is touched.
TEST_F(AppendLogEntryTest, EntryOvertakenByAnotherWriterIsBlankedOut) {
  const std::string late = "! 05 Mar 09:03:07 SEAL ACCEPTING B.ZIP D:\\B\r\n";
  // Blanking spares the CR LF, so 51 of the entry's 53 bytes turn into blanks.
  const std::string blank = std::string(std::string(kEntry).size() - 2, ' ');
  for (const std::string before : {"a\r\n", "a\r\n\x1a\x1a"}) {
    SCOPED_TRACE(testing::PrintToString(before));
    FakeHost host;
    // The month must be a valid one: EntryLine leaves the name out otherwise, and the entry would
    // be three bytes shorter than blank.
    host.now = host_.now;
    host.AddFile("/work/SEAL.LOG", before);
    // The other program writes after the log's size was read and before the entry goes in. For the
    // first log that size is 3; the late line takes 45 bytes, so the entry lands at 48 and the
    // read at 3 finds the tosser's "!" instead. The log, now 101 bytes, is long enough to hold an
    // entry at 3, so this is not taken for a cut.
    host.before_append = [&late](FakeHost& h) {
      h.before_append = nullptr;
      h.AddFile("/work/SEAL.LOG", *h.FileBytes("/work/SEAL.LOG") + late);
    };
    const std::unique_ptr<AppendFile> log = host.OpenAppend("SEAL.LOG");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(AppendEntryTo(host, *log, ':', "KVR",
                            "Korvane : 12 areas processed", false),
              EntryOutcome::kOvertaken);
    // The marks stay: the entry did not stand right after them.
    std::string expected = before;
    expected += late;
    expected += blank;
    expected += "\r\n";
    EXPECT_EQ(*host.FileBytes("/work/SEAL.LOG"), expected);
  }
}

// A log cut after its end was read puts the entry at its new end, after
// bytes the run never saw (here a tosser line written since the cut): it
// is blanked out there, and every other byte stays.
TEST_F(AppendLogEntryTest, EntryInALogCutBeforeItLandedIsBlankedOut) {
  const std::string late = "! 05 Mar 09:03:07 SEAL ACCEPTING B.ZIP D:\\B\r\n";
  const std::string blank =
      std::string(std::string(kEntry).size() - 2, ' ') + "\r\n";
  struct Case {
    std::string what;
    std::string before;
    std::string cut_to;
  };
  // In each case the log with the entry is still too short to hold it at the old end, which is
  // what tells a cut from an overtaking. In the first, 65 bytes become 45, and with the entry 98,
  // less than 65 + 53. In the last, two equal entries stand in the log, and the search from the
  // back must blank the newer one only.
  const std::vector<Case> cases = {
      {"cut to nothing, then a line", "a\r\n" + std::string(60, 'b') + "\r\n",
       late},
      {"cut to its first line", "a\r\nb\r\n\x1a\x1a", "a\r\n"},
      {"cut to an earlier entry", std::string(kEntry) + "b\r\n", kEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    // The same clock as kEntry's makes the new entry equal to the earlier one in the last case.
    host.now = host_.now;
    host.AddFile("/work/SEAL.LOG", c.before);
    host.before_append = [&c](FakeHost& h) {
      h.before_append = nullptr;
      h.AddFile("/work/SEAL.LOG", c.cut_to);
    };
    const std::unique_ptr<AppendFile> log = host.OpenAppend("SEAL.LOG");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(AppendEntryTo(host, *log, ':', "KVR",
                            "Korvane : 12 areas processed", false),
              EntryOutcome::kLogCut);
    EXPECT_EQ(*host.FileBytes("/work/SEAL.LOG"), c.cut_to + blank);
  }
}

// Only an entry that reached the disk counts: a failed sync or close takes
// it back.
TEST_F(AppendLogEntryTest, EntryThatDoesNotLastIsTakenBack) {
  // A failed sync returns before Close is tried, so the close failure needs a pass in which the
  // sync succeeds. By then the marks are already line feeds, and taking the entry back has to turn
  // them into Ctrl-Z again as well as cut the log.
  for (const bool sync_fails : {true, false}) {
    for (const std::string before : {"a\r\n", "a\r\n\x1a"}) {
      SCOPED_TRACE(testing::PrintToString(before));
      FakeHost host;
      host.AddFile("/work/SEAL.LOG", before);
      host.sync_fails = sync_fails;
      host.close_fails = !sync_fails;
      const std::unique_ptr<AppendFile> log = host.OpenAppend("SEAL.LOG");
      ASSERT_NE(log, nullptr);
      // Echo is on to show that the line is written to standard output only after sync and close
      // succeeded.
      EXPECT_EQ(AppendEntryTo(host, *log, ':', "KVR", "x", true),
                EntryOutcome::kWriteFailed);
      EXPECT_EQ(*host.FileBytes("/work/SEAL.LOG"), before);
      EXPECT_EQ(host.out, "");
    }
  }
}

// OpenAppend gives null for a log that does not exist, and AppendLogEntry returns false before it
// makes or echoes a line.
TEST_F(AppendLogEntryTest, MissingLogIsNotCreated) {
  EXPECT_FALSE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR", "x", true));
  EXPECT_EQ(host_.FileBytes("/work/SEAL.LOG"), nullptr);
  EXPECT_EQ(host_.out, "");
}

TEST_F(AppendLogEntryTest, FindsTheLogInAnotherLetterCase) {
  host_.AddFile("/work/seal.log", "a\r\n");
  EXPECT_TRUE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR",
                             "Korvane : 12 areas processed", false));
  EXPECT_EQ(*host_.FileBytes("/work/seal.log"), std::string("a\r\n") + kEntry);
  // No second file may appear under the name as it was asked for.
  EXPECT_EQ(host_.FileBytes("/work/SEAL.LOG"), nullptr);
}

TEST_F(AppendLogEntryTest, LaysOutTheColumns) {
  struct Case {
    char flag;
    std::string tag;
    std::string text;
    DateTime now;
    std::string line;
  };
  // A longer tag is cut to four characters, SEALER to SEAL. An empty one still fills its column:
  // four blanks and the separators on both sides make six. Blanks inside and at the end of the
  // text are kept.
  const std::vector<Case> cases = {
      {':',
       "KVR",
       "Korvane : 0 areas processed",
       {2026, 12, 19, 6, 4, 12, 33, 0},
       ": 19 Dec 04:12:33 KVR  Korvane : 0 areas processed\r\n"},
      {'!',
       "SEALER",
       "t",
       {2026, 1, 1, 4, 0, 0, 0, 0},
       "! 01 Jan 00:00:00 SEAL t\r\n"},
      {'#',
       "",
       "",
       {2026, 11, 30, 4, 23, 59, 59, 0},
       "# 30 Nov 23:59:59      \r\n"},
      {'*',
       "AB",
       "x  y ",
       {2026, 7, 9, 4, 10, 5, 1, 0},
       "* 09 Jul 10:05:01 AB   x  y \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    host_.now = c.now;
    host_.AddFile("/work/SEAL.LOG", "");
    EXPECT_TRUE(
        AppendLogEntry(host_, "SEAL.LOG", c.flag, c.tag, c.text, false));
    EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), c.line);
  }
  const std::vector<std::string> months = {"Jan", "Feb", "Mar", "Apr",
                                           "May", "Jun", "Jul", "Aug",
                                           "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) {
    host_.now = DateTime{2026, m, 28, 0, 1, 2, 3, 0};
    host_.AddFile("/work/SEAL.LOG", "");
    EXPECT_TRUE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR", "x", false));
    EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"),
              ": 28 " + months[static_cast<std::size_t>(m - 1)] +
                  " 01:02:03 KVR  x\r\n");
  }
}

TEST_F(AppendLogEntryTest, EchoWritesTheSameLineToStandardOutput) {
  EXPECT_EQ(After("a\r\n"), std::string("a\r\n") + kEntry);
  EXPECT_EQ(host_.out, "");
  host_.AddFile("/work/SEAL.LOG", "");
  EXPECT_TRUE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR",
                             "Korvane : 12 areas processed", true));
  EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), kEntry);
  // The echoed line ends in a plain line feed, while the log's copy ends in CR LF.
  EXPECT_EQ(host_.out, ": 05 Mar 09:03:07 KVR  Korvane : 12 areas processed\n");
}

TEST_F(AppendLogEntryTest, EmptyNameMeansStandardOutput) {
  // With echo off the line appears once; with it on, AppendLogEntry would write it to standard
  // output a second time.
  EXPECT_TRUE(AppendLogEntry(host_, "", ':', "KVR",
                             "Korvane : 1 areas processed", false));
  EXPECT_EQ(host_.out, ": 05 Mar 09:03:07 KVR  Korvane : 1 areas processed\n");
}

// A failed or short append leaves the log as it was, byte for byte, with
// the final Ctrl-Z bytes it had.
TEST_F(AppendLogEntryTest, FailedAppendLeavesTheLogAsItWas) {
  const std::vector<std::string> logs = {
      "a\r\n", "a\r\n\x1a", "a\r\n\x1a\x1a",
      "",      "\x1a",      std::string("a\x1a") + "b\r\n"};
  for (const std::string& before : logs) {
    SCOPED_TRACE(testing::PrintToString(before));
    // Nothing can be written at all.
    host_.AddFile("/work/SEAL.LOG", before);
    host_.FailWritesTo("SEAL.LOG");
    EXPECT_FALSE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR", "x", true));
    EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), before);
    EXPECT_EQ(host_.out, "");  // no echo of an entry never written
  }
  for (const std::string& before : logs) {
    // The entry is longer than 11 bytes, so no value of room lets it fit. What did get in is a
    // first part of the entry, which TakeBack recognizes and cuts off. The marks need no
    // restoring, since they are overwritten only after the append has succeeded.
    for (std::size_t room = 0; room < 12; ++room) {
      SCOPED_TRACE(testing::PrintToString(before) + " room " +
                   std::to_string(room));
      // A full disk: part of the entry fits, the rest does not.
      FakeHost host;
      host.AddFile("/work/SEAL.LOG", before);
      host.LimitFileSize("SEAL.LOG", before.size() + room);
      const std::unique_ptr<AppendFile> log = host.OpenAppend("SEAL.LOG");
      ASSERT_NE(log, nullptr);
      EXPECT_EQ(AppendEntryTo(host, *log, ':', "KVR", "x", false),
                EntryOutcome::kWriteFailed);
      EXPECT_EQ(*host.FileBytes("/work/SEAL.LOG"), before);
    }
  }
}

TEST_F(AppendLogEntryTest, LogOfAnotherSizeThanExpectedIsLeftAlone) {
  host_.AddFile("/work/SEAL.LOG", "a\r\n\x1a");
  const std::unique_ptr<AppendFile> log = host_.OpenAppend("SEAL.LOG");
  ASSERT_NE(log, nullptr);
  // The expected size counts the final marks too: this log has 4 bytes, and 3 is only where its
  // mark begins.
  EXPECT_EQ(AppendEntryTo(host_, *log, ':', "KVR", "x", false, 3),
            EntryOutcome::kLogChanged);
  EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), "a\r\n\x1a");
  // The refused append returned before closing the log, so the same open file can be used again.
  EXPECT_EQ(AppendEntryTo(host_, *log, ':', "KVR", "x", false, 4),
            EntryOutcome::kWritten);
}

TEST_F(AppendLogEntryTest, UnreadableEndIsAReadFailure) {
  // The log must hold something: for an empty one ReadLogEnd has no bytes to read, and a failing
  // read would go unnoticed there.
  host_.AddFile("/work/SEAL.LOG", "a\r\nb\r\n");
  const std::unique_ptr<AppendFile> log = host_.OpenAppend("SEAL.LOG");
  ASSERT_NE(log, nullptr);
  host_.FailReadsOf("SEAL.LOG", 0);
  EXPECT_EQ(AppendEntryTo(host_, *log, ':', "KVR", "x", false),
            EntryOutcome::kReadFailed);
  EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), "a\r\nb\r\n");
}

}  // namespace
}  // namespace korvane
