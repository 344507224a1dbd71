// Construction, loading and the line rules of the configuration reader.
#include "inifile/ini_file.h"

#include <array>
#include <cstddef>

#include "text/line_reader.h"

namespace korvane {

namespace {

constexpr int kEndOfFile = -1;
constexpr int kCr = 13;
constexpr int kLf = 10;
constexpr int kNul = 0;

// The file's bytes one at a time, with one byte of look-ahead. A read error
// counts as the physical end of the file.
class ByteSource {
 public:
  explicit ByteSource(InputFile& in) : in_(in) {}

  // The next byte without taking it, or kEndOfFile.
  int Peek() {
    if (pos_ == len_) {
      if (at_end_) {
        return kEndOfFile;
      }
      len_ = in_.Read(buf_.data(), buf_.size());
      pos_ = 0;
      if (len_ == 0) {
        at_end_ = true;
        return kEndOfFile;
      }
    }
    return static_cast<unsigned char>(buf_[pos_]);
  }

  // The next byte, taken, or kEndOfFile.
  int Get() {
    const int c = Peek();
    if (c != kEndOfFile) {
      ++pos_;
    }
    return c;
  }

 private:
  InputFile& in_;
  std::array<char, 16384> buf_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool at_end_ = false;
};

// Where a line may begin, the file ends at its physical end or at a Ctrl-Z.
bool EndsHere(ByteSource& src) {
  const int c = src.Peek();
  return c == kEndOfFile || c == kCtrlZByte;
}

}  // namespace

IniFile::IniFile(Host& host, std::string file_name, std::int16_t initial_room,
                 std::int16_t growth_step)
    : OptionCollection(host, initial_room, growth_step),
      file_name_(std::move(file_name)) {
  SelectWholeStore();
  if (!file_name_.empty()) {
    LoadFile();
  }
}

void IniFile::SelectWholeStore() {
  section_first_ = 0;
  subsection_first_ = 0;
  section_end_ = Count();
  subsection_end_ = Count();
}

void IniFile::ClearLines() {
  RemoveAllLines();
  SelectWholeStore();
}

void IniFile::LoadFile() {
  ++reload_count_;
  read_failed_ = false;
  if (file_name_.empty()) {
    ClearLines();
    return;
  }
  ReadStatus status = ReadStatus::kOk;
  std::unique_ptr<InputFile> in = host_.OpenInput(file_name_, &status);
  if (in == nullptr) {
    // A file that is there but cannot be opened is a failed read: defaults
    // taken silently from it would run commands with no program in them.
    read_failed_ = status == ReadStatus::kReadFailed;
    ClearLines();
    return;
  }
  RemoveAllLines();

  ByteSource src(*in);
  // The line end that, met first where a line begins, completes the previous
  // line's end: LF after CR, CR after anything else.
  int partner = kCr;
  std::string line;
  line.reserve(kMaxOptionLineLength);
  while (!EndsHere(src)) {
    while (src.Peek() == partner) {
      src.Get();
    }
    if (EndsHere(src)) {
      break;
    }
    line.clear();
    int ending = kEndOfFile;
    while (line.size() < kMaxOptionLineLength) {
      const int c = src.Get();
      if (c == kEndOfFile) {
        break;
      }
      if (c == kCr || c == kLf || c == kNul) {
        ending = c;
        break;
      }
      line.push_back(static_cast<char>(c));
    }
    if (line.size() == kMaxOptionLineLength && ending == kEndOfFile) {
      // A full line takes one more character as its end, whatever it is.
      ending = src.Get();
    }
    partner = ending == kCr ? kLf : kCr;
    AddLine(line);
  }
  read_failed_ = in->Failed();
  in.reset();
  SelectWholeStore();
}

}  // namespace korvane
