// Lines of the log that htick, the usual file tosser of Linux boards, writes.
//
// htick writes no date and no tag column: each line is a level character, a
// blank, the time in its LogDateFormat ("%H:%M:%S " by default), a blank and
// the message, for example
//   M 12:34:56  Moved /var/spool/in/a47.zip to /var/max/files/nodes/a47.zip
// Each time it opens the log it writes a header line of dashes, and an empty
// line when it closes it. A file that enters a file area is logged as
// "Moved SOURCE to DEST" or "Put SOURCE to DEST", DEST being the file's new
// full path in the area's directory.
#ifndef KORVANE_TOSSER_HTICK_LOG_H_
#define KORVANE_TOSSER_HTICK_LOG_H_

#include <string_view>

namespace korvane {

// The /TN value that selects the htick log form, compared ignoring case. It
// is longer than the four tag columns, so it never names a TICK-style tosser.
inline constexpr std::string_view kHtickTosserName = "HTICK";

// True when tosser_name selects the htick log form.
[[nodiscard]] bool IsHtickTosserName(std::string_view tosser_name);

enum class HtickLineKind {
  kOther,         // not a line htick writes per event: header, empty line, ...
  kEvent,         // an htick line about anything but a file entering an area
  kAcceptedFile,  // "Moved SOURCE to DEST" or "Put SOURCE to DEST"
};

struct HtickLine {
  HtickLineKind kind = HtickLineKind::kOther;
  // An accepted file: DEST with its trailing blanks removed, its directory
  // (up to its last '/' or '\', without that separator) and its file name
  // (what follows that separator). Views into the line.
  std::string_view dest;
  std::string_view directory;
  std::string_view file_name;
};

// True for the header line htick writes each time it opens the log
// ("----------  Sat 19 Dec 2026, htick/lnx 1.9 ..."): it tells an htick log.
[[nodiscard]] inline bool IsHtickHeader(std::string_view line) {
  return line.starts_with("----------  ") &&
         line.find(", htick/") != std::string_view::npos;
}

// Reads one log line (without its line end).
//
// An accepted-file line has any first character but '|' and a blank as its
// second, and holds " Moved " or " Put " (the first of them, at the third
// character or later) followed by SOURCE, " to " and DEST. File names may
// hold blanks and even " to ", but never a separator, so DEST is the text
// after the last " to " that has a '/' or '\' after it. The quoted form
// ("Put "SOURCE" to "DEST"") is a hatch into a passthrough folder and is no
// accepted file.
//
// Every other line whose first character is followed by a blank and a digit
// (the time of the default LogDateFormat, or any date that starts with one)
// is an event line; every other line is kOther.
[[nodiscard]] HtickLine ReadHtickLine(std::string_view line);

}  // namespace korvane

#endif  // KORVANE_TOSSER_HTICK_LOG_H_
