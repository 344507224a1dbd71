#include "areafile/area_record.h"

#include <charconv>
#include <string>

namespace korvane::area_file_internal {

namespace {

// The file list of an area that names none (found) or of a directory that no
// area claims: the directory, a separator of its own form, and the file name.
// The two names differ in the case of their last letters on purpose.
std::string DefaultFileList(std::string_view base, bool dos_form, bool found) {
  std::string list(base);
  list += dos_form ? '\\' : '/';
  list += found ? "Files.BBS" : "Files.Bbs";
  return list;
}

std::string CutName(std::string_view name) {
  return std::string(name.substr(0, kAreaNameCapacity));
}

// A string of the matched area as it reads once PathMatchesDir has shortened
// the download path where it lies: the separators it removed (path beyond
// `kept`) are zeros now, so a string that ran into them ends where they
// begin, and one that begins among them is empty. The name and the file list
// of a 3.x area may share heap bytes with its download path.
std::string_view AfterShortening(std::string_view s, std::string_view path,
                                 std::size_t kept) {
  if (s.empty() || kept >= path.size()) {
    return s;
  }
  const char* removed_begin = path.data() + kept;
  const char* removed_end = path.data() + path.size();
  const char* begin = s.data();
  if (begin >= removed_begin && begin < removed_end) {
    return {};
  }
  if (begin < removed_begin && begin + s.size() > removed_begin) {
    return s.substr(0, static_cast<std::size_t>(removed_begin - begin));
  }
  return s;
}

}  // namespace

void TraceNumberLine(Host* trace, std::string_view text, std::uint32_t n) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  std::string line(text);
  line.append(digits, end);
  line += '\n';
  trace->Write(line);
}

void TraceCounter(Host* trace, std::uint32_t counter) {
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits - 1, counter).ptr;
  *end++ = '\r';
  trace->Write(
      std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

bool BeginScan(AreaFileStream& stream, std::int64_t first, std::uint32_t r,
               Host* trace) {
  if (stream.ErrorState() != AreaFileStream::kGood) {
    return false;
  }
  stream.Seek(first);
  if (trace != nullptr) {
    TraceNumberLine(trace, "   Record Size :", r);
  }
  return true;
}

std::string AnsweredName(std::string_view name, const PathMatch& match) {
  return CutName(AfterShortening(name, match.path, match.kept));
}

AreaScanResult Answer(bool found, std::string_view name, std::string_view list,
                      const PathMatch& match, std::string_view dir) {
  const std::string_view path = match.path;
  const std::size_t kept = match.kept;
  AreaScanResult result;
  if (found) {
    result.outcome = ScanOutcome::kFound;
    result.area_name = AnsweredName(name, match);
    const std::string_view shortened_list = AfterShortening(list, path, kept);
    result.file_list =
        !shortened_list.empty()
            ? std::string(shortened_list)
            : DefaultFileList(path.substr(0, kept), IsDosFormPath(dir), true);
  } else {
    result.outcome = ScanOutcome::kNotFound;
    result.file_list = DefaultFileList(dir, IsDosFormPath(dir), false);
  }
  return result;
}

}  // namespace korvane::area_file_internal
