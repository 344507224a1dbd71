#include "tosser/rotated_log.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/path.h"
#include "text/line_reader.h"
#include "text/string_util.h"

namespace korvane {

namespace {

// Bytes read at a time when looking for an entry from the log's end back.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

}  // namespace

EntrySearch FindCompletionEntry(AppendFile& log, const LogRules& rules,
                                std::uint64_t within, bool* read_failed,
                                bool* cut_short) {
  *read_failed = false;
  const std::int64_t size = log.Size();
  if (size < 0) {
    *read_failed = true;
    return EntrySearch::kNotWithin;
  }
  const auto is_entry = [&rules](std::string_view line) {
    return DecideLogLine(line.substr(0, rules.line_capacity), rules).kind ==
           LogLineKind::kCompletionEntry;
  };
  // pending holds the first bytes of a line whose start is not read yet:
  // only its first line_capacity characters decide what it is, so no more
  // of it is kept than that.
  std::string pending;
  std::string block;
  for (std::int64_t end = size; end > 0;) {
    if (static_cast<std::uint64_t>(size - end) >= within) {
      return EntrySearch::kNotWithin;
    }
    const std::int64_t from =
        std::max<std::int64_t>(0, end - static_cast<std::int64_t>(kBlockSize));
    const auto want = static_cast<std::size_t>(end - from);
    const bool read = log.ReadAt(from, want, &block);
    if (!read || block.size() != want) {
      // Fewer bytes than the size just taken: cut short meanwhile.
      *read_failed = true;
      if (read && cut_short != nullptr) {
        *cut_short = true;
      }
      return EntrySearch::kNotWithin;
    }
    end = from;
    pending.insert(0, block);
    for (std::size_t cut = pending.size(); cut-- > 0;) {
      if (IsLineEnd(pending[cut])) {
        if (is_entry(std::string_view(pending).substr(cut + 1))) {
          return EntrySearch::kFound;
        }
        pending.resize(cut);
      }
    }
    pending.resize(std::min(pending.size(), rules.line_capacity));
  }
  return is_entry(pending) ? EntrySearch::kFound : EntrySearch::kNone;
}

namespace {

bool IsCompressedName(std::string_view name) {
  constexpr std::array<std::string_view, 5> kEndings = {".gz", ".bz2", ".xz",
                                                        ".zst", ".z"};
  return std::ranges::any_of(kEndings, [name](std::string_view ending) {
    return name.size() > ending.size() &&
           EqualsIgnoreCase(name.substr(name.size() - ending.size()), ending);
  });
}

}  // namespace

bool FindNewestRotatedCopy(Host& host, const std::string& log_name,
                           AppendFile& log, RotatedCopy* copy) {
  const std::string_view folder = DirectoryPart(log_name);
  const std::string_view name = FileNamePart(log_name);
  if (name.empty()) {
    return false;
  }
  std::vector<FolderFile> files = host.ListFolder(std::string(folder));
  // Newest first; of two as new, the first in byte order.
  std::sort(files.begin(), files.end(),
            [](const FolderFile& a, const FolderFile& b) {
              return a.modified != b.modified ? a.modified > b.modified
                                              : a.name < b.name;
            });
  const std::optional<FileId> opened = log.Identity();
  for (const FolderFile& file : files) {
    const std::string_view candidate = file.name;
    if (candidate.size() <= name.size() + 1 ||
        !EqualsIgnoreCase(candidate.substr(0, name.size()), name) ||
        (candidate[name.size()] != '.' && candidate[name.size()] != '-')) {
      continue;
    }
    std::string path(folder);
    path.append(candidate);
    if (opened && host.FileIdentity(path) == opened) {
      continue;  // another name of the log itself
    }
    copy->path = std::move(path);
    copy->compressed = IsCompressedName(candidate);
    return true;
  }
  return false;
}

namespace {

// The copy's bytes, without its final Ctrl-Z bytes and with a line end
// after an unfinished last line, then the log's.
class CopyThenLogInput final : public InputFile {
 public:
  CopyThenLogInput(std::unique_ptr<InputFile> copy,
                   std::unique_ptr<InputFile> log, std::uint64_t* prefix_size,
                   bool* copy_failed)
      : copy_(std::move(copy)),
        log_(std::move(log)),
        prefix_size_(prefix_size),
        copy_failed_(copy_failed) {
    *prefix_size_ = 0;
  }

  std::size_t Read(char* buf, std::size_t n) override {
    while (ready_.empty() && copy_ != nullptr) {
      FillFromCopy(n);
    }
    if (!ready_.empty()) {
      const std::size_t got = std::min(n, ready_.size());
      std::memcpy(buf, ready_.data(), got);
      ready_.erase(0, got);
      return got;
    }
    return log_->Read(buf, n);
  }

  [[nodiscard]] bool Failed() const override {
    return *copy_failed_ || log_->Failed();
  }

 private:
  void FillFromCopy(std::size_t n) {
    std::string chunk(std::max<std::size_t>(n, 4096), '\0');
    const std::size_t got = copy_->Read(chunk.data(), chunk.size());
    if (got == 0) {
      *copy_failed_ = copy_->Failed();
      copy_.reset();
      // Held marks were the copy's final ones: set aside. A last line
      // without its line end is ended, so that it is not glued onto the
      // log's first.
      if (last_ != 0 && last_ != '\r' && last_ != '\n') {
        Deliver("\r\n");
      }
      return;
    }
    chunk.resize(got);
    const std::size_t kept = WithoutFinalCtrlZ(chunk);
    if (kept > 0) {
      // Marks held before are followed by other bytes: they stay.
      Deliver(std::string(held_marks_, kCtrlZByte));
      held_marks_ = 0;
      Deliver(std::string_view(chunk).substr(0, kept));
      last_ = chunk[kept - 1];
    }
    held_marks_ += chunk.size() - kept;
  }

  void Deliver(std::string_view bytes) {
    ready_.append(bytes);
    *prefix_size_ += bytes.size();
  }

  std::unique_ptr<InputFile> copy_;  // nullptr once it is read
  std::unique_ptr<InputFile> log_;
  std::uint64_t* prefix_size_;
  bool* copy_failed_;
  std::string ready_;  // bytes of the copy not yet handed out
  std::size_t held_marks_ = 0;
  char last_ = 0;  // the copy's last byte before any held marks
};

}  // namespace

bool ReadCopyFirst(Host& host, const std::string& copy,
                   std::unique_ptr<InputFile>* log, std::uint64_t* prefix_size,
                   bool* read_failed) {
  std::unique_ptr<InputFile> copy_file = host.OpenInput(copy);
  if (copy_file == nullptr) {
    return false;
  }
  *read_failed = false;
  *log = std::make_unique<CopyThenLogInput>(
      std::move(copy_file), std::move(*log), prefix_size, read_failed);
  return true;
}

bool RotatedCopyFirst::ReadCopy(std::unique_ptr<InputFile>* input) {
  if (!FindNewestRotatedCopy(host_, log_name_, log_, &copy_)) {
    return false;
  }
  if (copy_.compressed) {
    host_.Write("Warning: " + log_name_ +
                " holds no completion entry and its rotated copy " +
                copy_.path +
                " is compressed; files accepted before the rotation are not "
                "looked at\n");
    return false;
  }
  if (trace_) {
    host_.Write("Reading rotated copy " + copy_.path + "\n");
  }
  if (!ReadCopyFirst(host_, copy_.path, input, &copy_size_, &copy_failed_)) {
    return false;
  }
  copy_read_ = copy_.path;
  return true;
}

bool RotatedCopyFirst::Prepare(std::unique_ptr<InputFile>* input) {
  // One read from the end: the entry of the last run normally stands among
  // the last lines. Looking further back would cost a log whose last entry
  // lies far back more than its scan does.
  constexpr std::uint64_t kEntryLookedForIn = std::uint64_t{64} * 1024;
  bool read_failed = false;
  switch (FindCompletionEntry(log_, rules_, kEntryLookedForIn, &read_failed,
                              &cut_short_)) {
    case EntrySearch::kFound:
      break;
    case EntrySearch::kNone:
      ReadCopy(input);
      break;
    case EntrySearch::kNotWithin:
      undecided_ = !read_failed;
      break;
  }
  return !read_failed;
}

bool RotatedCopyFirst::ReadAgain(int entries, std::unique_ptr<InputFile>* input,
                                 bool* read_failed) {
  *read_failed = false;
  if (!undecided_ || entries > 0) {
    return false;
  }
  undecided_ = false;
  std::unique_ptr<InputFile> again = log_.Reader();
  if (again == nullptr) {
    *read_failed = true;
    return false;
  }
  if (!ReadCopy(&again)) {
    return false;
  }
  *input = std::move(again);
  return true;
}

CopyLineCounts CountNewestCopyLines(Host& host, const std::string& log_name,
                                    AppendFile& log, const LogRules& rules) {
  CopyLineCounts counts;
  RotatedCopy copy;
  if (!FindNewestRotatedCopy(host, log_name, log, &copy) || copy.compressed) {
    return counts;
  }
  const std::unique_ptr<InputFile> in = host.OpenInput(copy.path);
  if (in == nullptr) {
    return counts;
  }
  LineReader reader(*in, rules.line_capacity, LineReader::kDefaultBlockSize,
                    CtrlZ::kEndsLine);
  std::string_view line;
  while ((counts.tosser_lines == 0 || counts.accepted_files == 0) &&
         reader.Next(&line)) {
    const LogLineDecision decision = DecideLogLine(line, rules);
    if (decision.tosser_line) {
      ++counts.tosser_lines;
    }
    if (decision.kind == LogLineKind::kAcceptedFile) {
      ++counts.accepted_files;
    }
  }
  return counts;
}

}  // namespace korvane
