#include "tosser/area_file.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "os/path.h"
#include "text/string_util.h"

namespace korvane {

namespace {

// ErrorState values: the file could not be opened (or is too large to be
// addressed), a read ran past the end of the file, a seek went before its
// start.
constexpr int kOpenFailed = 2;
constexpr int kReadPastEnd = 100;
constexpr int kBadSeek = 131;

constexpr std::int64_t kMaxStreamSize =
    std::numeric_limits<std::int32_t>::max();

// Area.Dat: at most this much of a record is examined; the fields within it.
constexpr std::uint32_t kAreaDatRecordCap = 1120;
constexpr std::uint32_t kAreaDatName = 8;
constexpr std::uint32_t kAreaDatNameWidth = 40;
constexpr std::uint32_t kAreaDatPath = 398;
constexpr std::uint32_t kAreaDatFileList = 638;
constexpr std::uint32_t kAreaDatPathWidth = 80;

// FArea.Dat: at most this much of a fixed record is read; its fields.
constexpr std::uint32_t kFixedCap = 64;
constexpr std::uint32_t kFixedLength = 0;
constexpr std::uint32_t kFixedEntries = 2;
constexpr std::uint32_t kFixedHeapSize = 4;
constexpr std::uint32_t kFixedName = 10;
constexpr std::uint32_t kFixedPath = 12;
constexpr std::uint32_t kFixedFileList = 16;
// The full length of the area before, which tells 8-byte from 12-byte
// override entries.
constexpr std::uint32_t kFixedPriorLength = 28;

constexpr std::int64_t kNoMatch = -1;

// A record as read: the first `size` bytes of the image at `data` (nullptr
// when the read failed); every byte at or beyond `size` reads as zero, as in
// a zero-filled buffer that only the read wrote into.
struct RecordView {
  const char* data = nullptr;
  std::uint32_t size = 0;

  [[nodiscard]] unsigned char Byte(std::uint32_t i) const {
    return data != nullptr && i < size ? static_cast<unsigned char>(data[i])
                                       : 0;
  }
  [[nodiscard]] std::uint16_t U16(std::uint32_t i) const {
    return static_cast<std::uint16_t>(Byte(i) | (Byte(i + 1) << 8));
  }
  // The zero-terminated string in the field [offset, offset + width); a
  // field without a terminator ends at the field's end.
  [[nodiscard]] std::string_view Field(std::uint32_t offset,
                                       std::uint32_t width) const {
    if (data == nullptr || offset >= size) {
      return {};
    }
    const std::uint32_t end = std::min(offset + width, size);
    const char* begin = data + offset;
    const void* nul = std::memchr(begin, 0, end - offset);
    return {begin, nul != nullptr ? static_cast<std::size_t>(
                                        static_cast<const char*>(nul) - begin)
                                  : end - offset};
  }
};

// The zero-terminated string `offset` bytes into a heap of `heap_size`
// bytes, cut at the heap's end; empty when there is no heap or the offset
// lies at or beyond it.
std::string_view HeapString(const char* heap, std::uint32_t heap_size,
                            std::uint32_t offset) {
  if (heap == nullptr || offset >= heap_size) {
    return {};
  }
  const char* begin = heap + offset;
  const std::size_t room = heap_size - offset;
  const void* nul = std::memchr(begin, 0, room);
  return {begin, nul != nullptr ? static_cast<std::size_t>(
                                      static_cast<const char*>(nul) - begin)
                                : room};
}

// How long stored is once PathMatchesDir has removed what it removes on a
// match, or kNoMatch. The rule removes trailing separators one at a time and
// compares after each, so stored matches exactly when it is dir (folded)
// followed by nothing but separators. Works on a view: the scans examine the
// image in place.
std::int64_t MatchedLength(std::string_view dir, std::string_view stored) {
  if (stored.size() < dir.size()) {
    return kNoMatch;
  }
  for (std::size_t i = dir.size(); i < stored.size(); ++i) {
    if (!IsPathSeparator(stored[i])) {
      return kNoMatch;
    }
  }
  // From the end: sibling directories share their beginnings.
  for (std::size_t i = dir.size(); i-- > 0;) {
    if (UpperChar(stored[i]) != UpperChar(dir[i])) {
      return kNoMatch;
    }
  }
  return static_cast<std::int64_t>(dir.size());
}

// The file list of an area that names none (found) or of a directory that no
// area claims: the directory, a separator of its own form, and the file name.
// The two names differ in the case of their last letters on purpose.
std::string DefaultFileList(std::string_view base, bool dos_form, bool found) {
  std::string list(base);
  list += dos_form ? '\\' : '/';
  list += found ? "Files.BBS" : "Files.Bbs";
  return list;
}

void TraceNumberLine(Host* trace, std::string_view text, std::uint32_t n) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  std::string line(text);
  line.append(digits, end);
  line += '\n';
  trace->Write(line);
}

// The progress counter: the number and a carriage return, so that the
// numbers overwrite each other on one screen line.
void TraceCounter(Host* trace, std::uint32_t counter) {
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits - 1, counter).ptr;
  *end++ = '\r';
  trace->Write(
      std::string_view(digits, static_cast<std::size_t>(end - digits)));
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

std::uint32_t RecordBytes(std::uint16_t header_size, std::uint32_t cap) {
  return static_cast<std::uint32_t>(MinLong(
      static_cast<std::int32_t>(header_size), static_cast<std::int32_t>(cap)));
}

// True while the scan loop goes on reading: a good stream that is not yet at
// its end.
bool MoreToRead(const AreaFileStream& stream) {
  return stream.ErrorState() == 0 && stream.FarPosition() < stream.Size();
}

// Whether the area that starts at `start`, whose fixed record ends at
// `fixed_end`, with n entries of entry_size bytes and a heap of k bytes,
// chains: the area after it records this length as the length of the area
// before it, or this area ends exactly at the end of the file.
bool Chains(const AreaFileStream& stream, std::int64_t start,
            std::int64_t fixed_end, std::uint32_t n, std::uint32_t entry_size,
            std::uint32_t k) {
  const std::int64_t length =
      (fixed_end - start) + static_cast<std::int64_t>(n) * entry_size + k;
  const std::int64_t next = start + length;
  if (next == stream.Size()) {
    return true;
  }
  const std::string_view prior = stream.Peek(next + kFixedPriorLength, 4);
  if (prior.size() != 4) {
    return false;
  }
  const auto byte = [&](int i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(prior[i]));
  };
  const auto recorded = static_cast<std::int32_t>(
      byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24));
  return recorded == length;
}

// Override entries are 8 bytes in files written on DOS and OS/2 and 12 bytes
// in files written by the Linux build; the chain of area lengths tells which.
std::uint32_t EntrySize(const AreaFileStream& stream, std::int64_t start,
                        std::uint32_t fixed_read, std::uint32_t n,
                        std::uint32_t k) {
  if (n == 0 || fixed_read < kFixedPriorLength + 4 ||
      stream.ErrorState() != 0) {
    return 8;
  }
  const std::int64_t fixed_end = stream.FarPosition();
  if (Chains(stream, start, fixed_end, n, 8, k)) {
    return 8;
  }
  if (Chains(stream, start, fixed_end, n, 12, k)) {
    return 12;
  }
  return 8;
}

}  // namespace

AreaFileStream AreaFileStream::Open(Host& host, const std::string& path,
                                    ReadStatus* status) {
  std::optional<std::string> bytes = host.ReadWholeFile(path, status);
  if (!bytes) {
    AreaFileStream failed;
    failed.Fail(kOpenFailed);
    return failed;
  }
  return AreaFileStream(std::move(*bytes));
}

AreaFileStream::AreaFileStream(std::string bytes) : bytes_(std::move(bytes)) {
  if (static_cast<std::int64_t>(bytes_.size()) > kMaxStreamSize) {
    bytes_.clear();
    Fail(kOpenFailed);
  }
}

void AreaFileStream::Seek(std::int32_t position) { SeekFar(position); }

void AreaFileStream::SeekFar(std::int64_t position) {
  if (error_state_ != 0) {
    return;
  }
  if (position < 0) {
    Fail(kBadSeek);
    return;
  }
  position_ = position;
}

const char* AreaFileStream::Consume(std::uint32_t count) {
  if (error_state_ != 0) {
    return nullptr;
  }
  if (count == 0) {
    return bytes_.data();
  }
  const auto size = static_cast<std::int64_t>(bytes_.size());
  if (position_ > size || count > size - position_) {
    Fail(kReadPastEnd);
    return nullptr;
  }
  const char* at = bytes_.data() + position_;
  position_ += count;
  return at;
}

void AreaFileStream::Read(void* buf, std::uint16_t count) {
  const char* at = Consume(count);
  if (count == 0) {
    return;
  }
  if (at != nullptr) {
    std::memcpy(buf, at, count);
  } else {
    std::memset(buf, 0, count);
  }
}

std::int32_t AreaFileStream::Position() const {
  if (error_state_ != 0) {
    return -1;
  }
  return static_cast<std::int32_t>(std::min(position_, kMaxStreamSize));
}

std::int32_t AreaFileStream::Size() const {
  return error_state_ != 0 ? -1 : static_cast<std::int32_t>(bytes_.size());
}

std::string_view AreaFileStream::Peek(std::int64_t offset,
                                      std::uint32_t count) const {
  const auto size = static_cast<std::int64_t>(bytes_.size());
  if (offset < 0 || offset > size || count > size - offset) {
    return {};
  }
  return {bytes_.data() + offset, count};
}

std::uint16_t DetectAreaFileVersion(AreaFileStream& stream,
                                    MaximusVersion* version) {
  unsigned char signature[4];
  stream.Seek(0);
  stream.Read(signature, sizeof signature);
  // The top byte is widened first, since a byte of 0x80 or more shifted by 24 overflows int.
  const std::uint32_t value = signature[0] | (signature[1] << 8) |
                              (signature[2] << 16) |
                              (static_cast<std::uint32_t>(signature[3]) << 24);
  switch (value) {
    case 0x1A01953Au:  // FArea.Dat
    case 0x1A49023Fu:  // MArea.Dat
      *version = {3, 0};
      break;
    case 0x54414441u:  // "ADAT": Area.Dat
      *version = {2, 2};
      break;
    default:
      break;
  }
  // These bytes, at offset 4, are also the first record's own length: a 2.x record keeps it at
  // offset 4, and the first 3.x area starts at 4 with its length first.
  unsigned char record_size[2];
  stream.Read(record_size, sizeof record_size);
  return static_cast<std::uint16_t>(record_size[0] | (record_size[1] << 8));
}

bool PathMatchesDir(std::string_view dir, std::string* stored_path) {
  while (true) {
    if (EqualsIgnoreCase(*stored_path, dir)) {
      return true;
    }
    // One separator goes per pass, so "D:\NEWS\\" is compared three times before it equals
    // "D:\NEWS".
    if (stored_path->empty() || !IsPathSeparator(stored_path->back())) {
      return false;
    }
    stored_path->pop_back();
  }
}

namespace {

// The walks of the two scans: the records in file order, read exactly as
// the scan reads them, each handed to visit once it is read (with the stream
// as the scan leaves it after that record), until visit reports a match or
// the scan would stop. Returns whether visit reported a match.
//
// visit(const RecordView& record, std::string_view path) for Area.Dat.
template <typename Visit>
bool WalkAreaDat(AreaFileStream& stream, std::uint32_t r, Host* trace,
                 Visit&& visit) {
  for (std::uint32_t counter = 0; MoreToRead(stream); ++counter) {
    if (trace != nullptr) {
      TraceCounter(trace, counter);
    }
    const std::int64_t before = stream.FarPosition();
    // The record is examined where it lies in the image: no copy per record.
    const RecordView record{stream.Consume(r), r};
    const std::uint16_t length = record.U16(4);
    // Read and discard the rest of the record: a skip past the end fails
    // the stream, but the record just read is still examined.
    stream.Consume(static_cast<std::uint16_t>(length - r));
    if (visit(record, record.Field(kAreaDatPath, kAreaDatPathWidth))) {
      return true;
    }
    // A record that does not move the stream on (a record size of 0) would
    // be read forever.
    if (stream.ErrorState() == 0 && stream.FarPosition() == before) {
      break;
    }
  }
  return false;
}

// visit(const RecordView& fixed, const char* heap, std::uint32_t heap_size,
// std::string_view path) for FArea.Dat.
template <typename Visit>
bool WalkFAreaDat(AreaFileStream& stream, std::uint32_t r, Host* trace,
                  Visit&& visit) {
  for (std::uint32_t counter = 0; MoreToRead(stream); ++counter) {
    if (trace != nullptr) {
      TraceCounter(trace, counter);
    }
    const std::int64_t start = stream.FarPosition();
    // The fixed record, the entries and the heap are examined where they
    // lie in the image: no storage is obtained per area.
    const RecordView fixed{stream.Consume(r), r};
    const std::uint16_t length = fixed.U16(kFixedLength);
    const std::uint16_t entries = fixed.U16(kFixedEntries);
    const std::uint32_t heap_size = fixed.U16(kFixedHeapSize);
    // Skip the rest of the fixed record. A seek, not a read: it never fails
    // the stream, even when it lands beyond the end.
    if (stream.ErrorState() == 0) {
      stream.SeekFar(stream.FarPosition() +
                     static_cast<std::uint16_t>(length - r));
    }
    const std::uint32_t entry_size =
        EntrySize(stream, start, r, entries, heap_size);
    stream.Consume(entries * entry_size);
    const char* heap = heap_size != 0 ? stream.Consume(heap_size) : nullptr;
    if (visit(fixed, heap, heap_size,
              HeapString(heap, heap_size, fixed.U16(kFixedPath)))) {
      return true;
    }
    // An area that does not move the stream on (a record size of 0) would
    // be read forever.
    if (stream.ErrorState() == 0 && stream.FarPosition() == start) {
      break;
    }
  }
  return false;
}

// The answer once the walk has ended: the area that matched (name, file
// list, its download path as stored, of which PathMatchesDir kept `kept`
// characters), or none. The name and the file list are read as the
// shortening left them.
AreaScanResult Answer(bool found, std::string_view name,
                      std::string_view list, std::string_view path,
                      std::size_t kept, std::string_view dir) {
  AreaScanResult result;
  if (found) {
    result.outcome = ScanOutcome::Found;
    result.areaName = CutName(AfterShortening(name, path, kept));
    const std::string_view shortened_list = AfterShortening(list, path, kept);
    result.fileList =
        !shortened_list.empty()
            ? std::string(shortened_list)
            : DefaultFileList(path.substr(0, kept), IsDosFormPath(dir), true);
  } else {
    result.outcome = ScanOutcome::NotFound;
    result.fileList = DefaultFileList(dir, IsDosFormPath(dir), false);
  }
  return result;
}

std::string_view AreaDatName(const RecordView& record) {
  return record.Field(kAreaDatName, kAreaDatNameWidth);
}

std::string_view AreaDatFileList(const RecordView& record) {
  return record.Field(kAreaDatFileList, kAreaDatPathWidth);
}

}  // namespace

AreaScanResult ScanAreaDat(AreaFileStream& stream, std::uint16_t record_size,
                           std::string_view dir, Host* trace) {
  const std::uint32_t r = RecordBytes(record_size, kAreaDatRecordCap);
  if (stream.ErrorState() != 0) {
    AreaScanResult result;
    result.outcome = ScanOutcome::StreamFailed;
    return result;
  }
  stream.Seek(0);
  if (trace != nullptr) {
    TraceNumberLine(trace, "   Record Size :", r);
  }

  RecordView matched;
  std::string_view matched_path;
  std::size_t kept_length = 0;
  const bool found = WalkAreaDat(
      stream, r, trace, [&](const RecordView& record, std::string_view path) {
        if (path.empty()) {
          return false;
        }
        const std::int64_t kept = MatchedLength(dir, path);
        if (kept == kNoMatch) {
          return false;
        }
        matched = record;
        matched_path = path;
        kept_length = static_cast<std::size_t>(kept);
        return true;
      });

  AreaScanResult result =
      Answer(found, AreaDatName(matched), AreaDatFileList(matched),
             matched_path, kept_length, dir);
  if (trace != nullptr) {
    trace->Write("FindFileList: Located Area \"" + result.areaName + "\" (" +
                 result.fileList + ")\n");
  }
  return result;
}

AreaScanResult ScanFAreaDat(AreaFileStream& stream, std::uint16_t record_size,
                            std::string_view dir, Host* trace) {
  stream.Seek(4);
  if (stream.ErrorState() != 0) {
    AreaScanResult result;
    result.outcome = ScanOutcome::StreamFailed;
    return result;
  }
  const std::uint32_t r = RecordBytes(record_size, kFixedCap);
  if (trace != nullptr) {
    TraceNumberLine(trace, "   Record Size :", r);
  }
  stream.Seek(4);

  std::string_view name;
  std::string_view list;
  std::string_view matched_path;
  std::size_t kept_length = 0;
  const bool found = WalkFAreaDat(
      stream, r, trace,
      [&](const RecordView& fixed, const char* heap, std::uint32_t heap_size,
          std::string_view path) {
        if (path.empty()) {
          return false;
        }
        const std::int64_t kept = MatchedLength(dir, path);
        if (kept == kNoMatch) {
          return false;
        }
        name = HeapString(heap, heap_size, fixed.U16(kFixedName));
        list = HeapString(heap, heap_size, fixed.U16(kFixedFileList));
        matched_path = path;
        kept_length = static_cast<std::size_t>(kept);
        return true;
      });

  AreaScanResult result =
      Answer(found, name, list, matched_path, kept_length, dir);
  if (trace != nullptr) {
    trace->Write(std::string("FindFileList: Found:") +
                 (found ? "TRUE" : "FALSE") + " Returned \"" + result.areaName +
                 "\" (" + result.fileList + ")\n");
  }
  return result;
}

std::vector<std::string_view> AreaNames(AreaFileStream& stream,
                                        MaximusVersion* version) {
  std::vector<std::string_view> names;
  const std::uint16_t record_size = DetectAreaFileVersion(stream, version);
  if (stream.ErrorState() != 0) {
    return names;
  }
  if (version->major >= 3) {
    stream.Seek(4);
    WalkFAreaDat(stream, RecordBytes(record_size, kFixedCap), nullptr,
                 [&](const RecordView& fixed, const char* heap,
                     std::uint32_t heap_size, std::string_view) {
                   names.push_back(
                       HeapString(heap, heap_size, fixed.U16(kFixedName)));
                   return false;
                 });
  } else {
    stream.Seek(0);
    WalkAreaDat(stream, RecordBytes(record_size, kAreaDatRecordCap), nullptr,
                [&](const RecordView& record, std::string_view) {
                  names.push_back(AreaDatName(record));
                  return false;
                });
  }
  return names;
}

namespace {

// The length of text without the separators that end it.
std::size_t CoreLength(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsPathSeparator(text[n - 1])) {
    --n;
  }
  return n;
}

}  // namespace

AreaFileIndex::AreaFileIndex(AreaFileStream& stream, bool three_x,
                             std::uint16_t record_size)
    : three_x_(three_x), record_size_(record_size) {
  const auto add = [this, &stream](std::string_view name,
                                   std::string_view list,
                                   std::string_view path) {
    if (path.empty()) {
      return;  // an empty download path names no directory
    }
    const auto index = static_cast<std::uint32_t>(areas_.size());
    const std::size_t core = CoreLength(path);
    areas_.push_back(Area{name, list, path, core, stream.GetState(), kNone});
    std::string key(path.substr(0, core));
    for (char& c : key) {
      c = UpperChar(c);
    }
    const auto [it, added] = chains_.emplace(std::move(key), Chain{index, index});
    if (!added) {
      areas_[it->second.last].next = index;
      it->second.last = index;
    }
  };
  if (three_x) {
    stream.Seek(4);
    WalkFAreaDat(stream, RecordBytes(record_size, kFixedCap), nullptr,
                 [&](const RecordView& fixed, const char* heap,
                     std::uint32_t heap_size, std::string_view path) {
                   add(HeapString(heap, heap_size, fixed.U16(kFixedName)),
                       HeapString(heap, heap_size, fixed.U16(kFixedFileList)),
                       path);
                   return false;
                 });
  } else {
    stream.Seek(0);
    WalkAreaDat(stream, RecordBytes(record_size, kAreaDatRecordCap), nullptr,
                [&](const RecordView& record, std::string_view path) {
                  add(AreaDatName(record), AreaDatFileList(record), path);
                  return false;
                });
  }
  end_ = stream.GetState();
}

AreaScanResult AreaFileIndex::Lookup(AreaFileStream& stream,
                                     const std::string& dir) const {
  // A download path names dir when, folded, it is dir followed by nothing
  // but separators: the same key, and dir's own ending separators (if any)
  // begin the path's.
  const std::size_t core = CoreLength(dir);
  const auto it = core == dir.size() ? chains_.find(dir)
                                     : chains_.find(dir.substr(0, core));
  if (it != chains_.end()) {
    const std::string_view tail = std::string_view(dir).substr(core);
    for (std::uint32_t i = it->second.first; i != kNone; i = areas_[i].next) {
      const Area& area = areas_[i];
      if (area.path.substr(area.core_length).starts_with(tail)) {
        stream.SetState(area.after);
        return Answer(true, area.name, area.file_list, area.path, dir.size(),
                      dir);
      }
    }
  }
  stream.SetState(end_);
  return Answer(false, {}, {}, {}, 0, dir);
}

}  // namespace korvane
