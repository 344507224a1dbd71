#include "os/fake_host.h"

#include <algorithm>

#include "os/case_folded_path.h"
#include "os/path.h"

namespace korvane {

class FakeOutputFile final : public OutputFile {
 public:
  FakeOutputFile(FakeHost& host, std::string path)
      : host_(host), path_(std::move(path)) {}
  bool Write(std::string_view bytes) override {
    if (host_.unwritable_.contains(path_)) {
      return false;
    }
    data_.append(bytes);
    return true;
  }
  bool Commit() override {
    if (host_.unwritable_.contains(path_)) {
      return false;
    }
    host_.files_[path_] = data_;
    return true;
  }

 private:
  FakeHost& host_;
  std::string path_;
  std::string data_;
};

class FakeAppendFile final : public AppendFile {
 public:
  FakeAppendFile(FakeHost& host, std::string path)
      : host_(host), path_(std::move(path)) {}
  std::int64_t Size() override {
    ++host_.append_size_calls;
    if (host_.on_append_size) {
      host_.on_append_size(host_, host_.append_size_calls);
    }
    auto it = host_.files_.find(path_);
    return it == host_.files_.end()
               ? -1
               : static_cast<std::int64_t>(it->second.size());
  }
  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    out->clear();
    auto it = host_.files_.find(path_);
    if (it == host_.files_.end() || offset < 0) {
      return false;
    }
    const std::size_t fail_at = host_.ReadFailureOffset(path_);
    if (n > 0 && static_cast<std::size_t>(offset) + n > fail_at &&
        static_cast<std::size_t>(offset) < it->second.size()) {
      return false;
    }
    // Reading at or past the end gives no bytes, as pread does.
    const std::string& f = it->second;
    if (static_cast<std::size_t>(offset) < f.size()) {
      *out = f.substr(static_cast<std::size_t>(offset), n);
    }
    return true;
  }
  bool Truncate(std::int64_t size) override {
    if (host_.unwritable_.contains(path_)) {
      return false;
    }
    std::string& f = host_.files_[path_];
    if (size < 0 || static_cast<std::size_t>(size) > f.size()) {
      return false;
    }
    f.resize(static_cast<std::size_t>(size));
    return true;
  }
  bool Append(std::string_view bytes) override {
    if (host_.unwritable_.contains(path_)) {
      return false;
    }
    std::string& f = host_.files_[path_];
    auto limit = host_.size_limits_.find(path_);
    if (limit != host_.size_limits_.end() &&
        f.size() + bytes.size() > limit->second) {
      // A full disk: what fits is written, the rest fails.
      const std::size_t room =
          limit->second > f.size() ? limit->second - f.size() : 0;
      f.append(bytes.substr(0, room));
      return false;
    }
    f.append(bytes);
    return true;
  }

 private:
  FakeHost& host_;
  std::string path_;
};

class FakeFileLock final : public FileLock {
 public:
  FakeFileLock(FakeHost& host, std::string path)
      : host_(host), path_(std::move(path)) {
    host_.locked.insert(path_);
  }
  ~FakeFileLock() override { host_.locked.erase(path_); }

 private:
  FakeHost& host_;
  std::string path_;
};

FakeHost::FakeHost() { args.emplace_back("/usr/local/bin/korvane"); }

std::size_t FakeHost::ReadFailureOffset(const std::string& path) const {
  auto it = read_failures_.find(path);
  return it == read_failures_.end() ? kNever : it->second;
}

std::string FakeHost::Absolute(const std::string& path) const {
  return HostAbsolute(path, cwd);
}

void FakeHost::AddFile(const std::string& path, std::string bytes) {
  files_[Absolute(path)] = std::move(bytes);
}

const std::string* FakeHost::FileBytes(const std::string& path) const {
  auto it = files_.find(Absolute(path));
  return it == files_.end() ? nullptr : &it->second;
}

void FakeHost::RemoveFile(const std::string& path) {
  files_.erase(Absolute(path));
}

// The stored files as the case-folded lookup sees them: the entries of a
// directory are the first components below it of the stored names, and a
// directory exists where stored files lie below it.
class FakeHost::View final : public DirectoryView {
 public:
  explicit View(const std::map<std::string, std::string>& files)
      : files_(files) {}

  [[nodiscard]] bool Exists(const std::string& path) const override {
    return IsFile(path) || IsDirectory(path);
  }
  void List(const std::string& dir,
            const std::function<void(std::string_view)>& each) const override {
    for (auto it = files_.lower_bound(dir);
         it != files_.end() && it->first.compare(0, dir.size(), dir) == 0;
         ++it) {
      const std::string_view rest =
          std::string_view(it->first).substr(dir.size());
      each(rest.substr(0, rest.find('/')));
    }
  }
  // A directory that holds no stored file is not known here; it is taken
  // as existing under the name given, so that output may be created in an
  // empty fake file system. So is one whose name matches only a file.
  [[nodiscard]] std::optional<std::string> DirectoryComponent(
      const std::string& dir, std::string_view part) const override {
    std::optional<std::string> found = MatchEntry(*this, dir, part);
    if (found && IsDirectory(dir + *found)) {
      return found;
    }
    return std::string(part);
  }

  [[nodiscard]] bool IsFile(const std::string& path) const {
    return files_.contains(path);
  }
  [[nodiscard]] bool IsDirectory(const std::string& path) const {
    const std::string below = path + "/";
    auto it = files_.lower_bound(below);
    return it != files_.end() && it->first.compare(0, below.size(), below) == 0;
  }

 private:
  const std::map<std::string, std::string>& files_;
};

std::optional<std::string> FakeHost::Resolve(const std::string& path) const {
  // As on a real disk, the entry is chosen by its name alone, then its kind
  // is checked.
  const View view(files_);
  std::optional<std::string> found = ResolveExisting(view, Absolute(path));
  if (!found || !view.IsFile(*found)) {
    return std::nullopt;
  }
  return found;
}

std::optional<std::string> FakeHost::LocateFile(
    std::string_view name, const std::vector<std::string>& dirs) {
  return FindInDirectories(name, dirs, [this](const std::string& candidate) {
    return Resolve(candidate);
  });
}

std::unique_ptr<InputFile> FakeHost::OpenInput(const std::string& path) {
  auto found = Resolve(path);
  if (!found) {
    return nullptr;
  }
  if (map_inputs && ReadFailureOffset(*found) == kNever) {
    return std::make_unique<RangedInputFile>(files_.at(*found));
  }
  return std::make_unique<ChunkedInputFile>(files_.at(*found), kNever,
                                            ReadFailureOffset(*found));
}

std::optional<std::string> FakeHost::ReadWholeFile(const std::string& path,
                                                   ReadStatus* status) {
  ReadStatus ignored = ReadStatus::kOk;
  ReadStatus& outcome = status != nullptr ? *status : ignored;
  auto found = Resolve(path);
  if (!found) {
    outcome = ReadStatus::kNotFound;
    return std::nullopt;
  }
  if (ReadFailureOffset(*found) != kNever) {
    outcome = ReadStatus::kReadFailed;
    return std::nullopt;
  }
  outcome = ReadStatus::kOk;
  return files_.at(*found);
}

std::optional<FileId> FakeHost::FileIdentity(const std::string& path) {
  auto found = Resolve(path);
  if (!found) {
    return std::nullopt;
  }
  return FileId{1, std::hash<std::string>{}(*found)};
}

LockResult FakeHost::LockFile(const std::string& path, LockMode mode) {
  const bool wait = mode == LockMode::kWait;
  auto found = Resolve(path);
  if (!found) {
    return {};
  }
  if (lock_watched.empty()) {
    lock_watched = *found;
  }
  if (other_run == OtherRun::kNoLocks) {
    return {LockState::kUnsupported, nullptr};
  }
  const bool busy = locked.contains(*found) ||
                    other_run == OtherRun::kHoldsIt ||
                    (other_run == OtherRun::kReleasesItSoon && !wait);
  if (busy) {
    return {LockState::kBusy, nullptr};
  }
  return {LockState::kHeld, std::make_unique<FakeFileLock>(*this, *found)};
}

std::unique_ptr<OutputFile> FakeHost::CreateOutput(const std::string& path) {
  const std::string abs = Absolute(path);
  std::string name;
  const View view(files_);
  const std::optional<std::string> dir = ResolveDirectory(view, abs, &name);
  if (!dir || name.empty()) {
    return nullptr;
  }
  // A file of that name in another letter case is replaced; otherwise the
  // name is created as given.
  const std::string target = *dir + MatchEntry(view, *dir, name).value_or(name);
  if (unwritable_.contains(abs)) {
    unwritable_.insert(target);
  }
  return std::make_unique<FakeOutputFile>(*this, target);
}

std::unique_ptr<AppendFile> FakeHost::OpenAppend(const std::string& path) {
  auto found = Resolve(path);
  if (!found) {
    return nullptr;
  }
  if (unwritable_.contains(Absolute(path))) {
    unwritable_.insert(*found);
  }
  return std::make_unique<FakeAppendFile>(*this, *found);
}

ChildResult FakeHost::StartChild(const std::string& program,
                                 const std::string& tail) {
  children_started.push_back({program, tail});
  locked_during_children.push_back(locked.contains(lock_watched));
  if (while_child_runs) {
    while_child_runs(*this);
  }
  if (next_results.empty()) {
    return {true, 0};
  }
  ChildResult r = next_results.front();
  next_results.pop_front();
  return r;
}

}  // namespace korvane
