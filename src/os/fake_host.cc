/*
 * Plays a disk, a clock of ticks and a process starter in memory, so that tests can script what
 * the program meets. A path is made absolute and usually resolved by the case-folding lookup, and
 * the resolved name is then the key into the maps of bytes, identities and times. Output, append
 * and lock objects keep a reference to the host and work on its maps directly, so the host must
 * outlive them. Hooks set by a test run in the middle of such calls and may change the same maps,
 * which is why entries are looked up again after a hook.
 */
#include "os/fake_host.h"

#include <algorithm>

#include "os/case_folded_path.h"
#include "os/path.h"

namespace korvane {

// Bytes gather in data_ and reach the host's files only in Commit, so an object dropped without it
// leaves a file already under that name as it was.
class FakeOutputFile final : public OutputFile {
 public:
  FakeOutputFile(FakeHost& host, std::string path)
      : host_(host), path_(std::move(path)) {}
  // The mark is looked up at each call, so FailWritesTo also takes effect on a file that is
  // already open.
  bool Write(std::string_view bytes) override {
    if (host_.unwritable_.contains(path_)) {
      return host_.WriteFailed();
    }
    data_.append(bytes);
    return true;
  }
  bool Commit() override {
    if (host_.unwritable_.contains(path_)) {
      return host_.WriteFailed();
    }
    host_.files_[path_] = data_;
    // Written beside and renamed into place: a new file under the name.
    host_.ids_[path_] = ++host_.last_id_;
    host_.modified_[path_] = ++host_.clock_ticks_;
    return true;
  }

 private:
  FakeHost& host_;
  std::string path_;
  std::string data_;
};

// An open file is remembered by its identity, not its name. After RenameFile it goes on under the
// new name; once the file is removed, or a Commit puts a new identity under its name, reads and
// writes through this object fail.
class FakeAppendFile final : public AppendFile {
 public:
  // Needs a resolved path: at() throws for a name without an identity.
  FakeAppendFile(FakeHost& host, const std::string& path, bool read_only)
      : host_(host), id_(host.ids_.at(path)), read_only_(read_only) {}
  std::int64_t Size() override {
    // Counted before the hook runs, so the hook sees 1 at the first call. The bytes are looked up
    // after it, so the size includes what the hook wrote; -1 means closed or gone.
    ++host_.append_size_calls;
    if (host_.on_append_size) {
      host_.on_append_size(host_, host_.append_size_calls);
    }
    const std::string* f = Bytes();
    return f == nullptr ? -1 : static_cast<std::int64_t>(f->size());
  }
  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    // Cleared first, so a failed read leaves no bytes of an earlier one behind.
    out->clear();
    if (host_.before_append_read) {
      host_.before_append_read(host_);
    }
    const std::string* bytes = Bytes();
    if (bytes == nullptr || offset < 0) {
      return false;
    }
    // A read that would pass the failure offset fails whole, without a partial result. With the
    // offset at 100 in a longer file, 50 bytes at 40 end at 90 and succeed, while 50 bytes at 60
    // would end at 110 and fail. Empty reads and reads from the end on do not fail this way.
    const std::size_t fail_at = host_.ReadFailureOffset(Path());
    if (n > 0 && static_cast<std::size_t>(offset) + n > fail_at &&
        static_cast<std::size_t>(offset) < bytes->size()) {
      host_.Failures().Note("Input/output error");
      return false;
    }
    // Reading at or past the end gives no bytes, as pread does.
    const std::string& f = *bytes;
    if (static_cast<std::size_t>(offset) < f.size()) {
      *out = f.substr(static_cast<std::size_t>(offset), n);
    }
    return true;
  }
  // Only shortens or keeps the length; a size beyond the end is refused. The sign is tested before
  // the cast, which would turn a negative size into a huge one.
  bool Truncate(std::int64_t size) override {
    std::string* f = Writable();
    if (f == nullptr || size < 0 ||
        static_cast<std::size_t>(size) > f->size()) {
      return false;
    }
    f->resize(static_cast<std::size_t>(size));
    return true;
  }
  bool Append(std::string_view bytes) override {
    // A file that cannot be written fails here, before the hook runs.
    if (Writable() == nullptr) {
      return false;
    }
    if (host_.before_append) {
      host_.before_append(host_);
    }
    // Looked up a second time because the hook may have renamed, removed or replaced the file,
    // which would make an earlier pointer stale.
    std::string* f = Writable();
    if (f == nullptr) {
      return false;
    }
    // With a limit of 100 and 90 bytes stored, appending 20 gives room 10: ten bytes land and the
    // call still fails. A file already over its limit gets room 0, which also keeps the unsigned
    // subtraction from wrapping.
    auto limit = host_.size_limits_.find(Path());
    if (limit != host_.size_limits_.end() &&
        f->size() + bytes.size() > limit->second) {
      // A full disk: what fits is written, the rest fails.
      const std::size_t room =
          limit->second > f->size() ? limit->second - f->size() : 0;
      f->append(bytes.substr(0, room));
      return host_.WriteFailed();
    }
    f->append(bytes);
    return true;
  }
  // Overwrites in place and may run past the end, but may not start beyond it. Four bytes at
  // offset 8 of a 10-byte file first grow it to 12, then replace bytes 8 to 11.
  bool WriteAt(std::int64_t offset, std::string_view bytes) override {
    std::string* f = Writable();
    if (f == nullptr || offset < 0 ||
        static_cast<std::size_t>(offset) > f->size()) {
      return false;
    }
    const auto at = static_cast<std::size_t>(offset);
    if (at + bytes.size() > f->size()) {
      f->resize(at + bytes.size());
    }
    f->replace(at, bytes.size(), bytes);
    return true;
  }
  // Still answers when the file has lost its name, so comparing it with FileIdentity of the path
  // shows whether the name now means another file.
  std::optional<FileId> Identity() override {
    if (closed_) {
      return std::nullopt;
    }
    return FileId{1, id_};
  }
  std::unique_ptr<InputFile> Reader() override {
    const std::string* f = Bytes();
    if (f == nullptr) {
      return nullptr;
    }
    return host_.InputOver(Path());
  }
  // A closed file fails without a note; only the scripted failure gives a reason.
  bool Sync() override {
    if (!closed_ && host_.sync_fails) {
      host_.Failures().Note("Input/output error");
    }
    return !closed_ && !host_.sync_fails;
  }
  // A scripted failure leaves the file open, so it can still be used and closed later. Closing
  // again after a success fails without a note.
  bool Close() override {
    if (closed_ || host_.close_fails) {
      if (!closed_) {
        host_.Failures().Note("Input/output error");
      }
      return false;
    }
    closed_ = true;
    return true;
  }

 private:
  // The name the open file has now (empty once it has none).
  [[nodiscard]] std::string Path() const {
    // Identities come from one rising counter and move with a rename, so at most one name matches.
    for (const auto& [path, id] : host_.ids_) {
      if (id == id_) {
        return path;
      }
    }
    return {};
  }
  // The pointer leads into the host's map and holds only until that entry is erased.
  [[nodiscard]] const std::string* Bytes() const {
    if (closed_) {
      return nullptr;
    }
    auto it = host_.files_.find(Path());
    return it == host_.files_.end() ? nullptr : &it->second;
  }
  // Marks are checked under the current name, so a write failure set for a path stays with the
  // path when the file is renamed away.
  std::string* Writable() {
    const std::string path = Path();
    auto it = host_.files_.find(path);
    if (closed_ || read_only_ || it == host_.files_.end()) {
      return nullptr;
    }
    if (host_.unwritable_.contains(path)) {
      host_.WriteFailed();  // notes the reason
      return nullptr;
    }
    return &it->second;
  }

  FakeHost& host_;
  std::uint64_t id_;
  bool read_only_;
  bool closed_ = false;
};

// The lock lasts as long as this object: its path stays in locked from construction to
// destruction, and LockFile answers busy for it meanwhile.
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

// The program's own path takes the first place, so a test adds its arguments after it.
FakeHost::FakeHost() { args.emplace_back("/usr/local/bin/korvane"); }

// kNever stands for no scripted failure; ReadAt relies on it lying beyond any real offset.
std::size_t FakeHost::ReadFailureOffset(const std::string& path) const {
  auto it = read_failures_.find(path);
  return it == read_failures_.end() ? kNever : it->second;
}

std::string FakeHost::Absolute(const std::string& path) const {
  return HostAbsolute(path, cwd);
}

void FakeHost::AddFile(const std::string& path, std::string bytes) {
  const std::string abs = Absolute(path);
  files_[abs] = std::move(bytes);
  // Replacing the bytes keeps the identity, so an open append file goes on with the new contents.
  // A Commit, in contrast, gives the name a new identity.
  if (!ids_.contains(abs)) {
    ids_[abs] = ++last_id_;
  }
  modified_[abs] = ++clock_ticks_;
}

// Both names are taken exactly, without case folding, and an unknown source changes nothing.
// Identity and time move along with the bytes; a file already under the new name loses its
// identity, so objects that hold it open find it gone.
void FakeHost::RenameFile(const std::string& from, const std::string& to) {
  const std::string src = Absolute(from);
  const std::string dst = Absolute(to);
  auto it = files_.find(src);
  if (it == files_.end()) {
    return;
  }
  files_[dst] = std::move(it->second);
  files_.erase(src);
  ids_[dst] = ids_[src];
  ids_.erase(src);
  modified_[dst] = modified_[src];
  modified_.erase(src);
}

// Expects a resolved path, since at() throws for others. A file with a scripted failure takes the
// chunked form even when map_inputs is set, because that is the one given the failure offset.
std::unique_ptr<InputFile> FakeHost::InputOver(const std::string& found) {
  if (map_inputs && ReadFailureOffset(found) == kNever) {
    return std::make_unique<RangedInputFile>(files_.at(found));
  }
  return std::make_unique<ChunkedInputFile>(files_.at(found), kNever,
                                            ReadFailureOffset(found));
}

// Matches the exact name only, unlike OpenInput, so the letter case a file was stored under
// matters here.
const std::string* FakeHost::FileBytes(const std::string& path) const {
  auto it = files_.find(Absolute(path));
  return it == files_.end() ? nullptr : &it->second;
}

void FakeHost::RemoveFile(const std::string& path) {
  files_.erase(Absolute(path));
  ids_.erase(Absolute(path));
  modified_.erase(Absolute(path));
}

// The stored files as the case-folded lookup sees them: the entries of a
// directory are the first components below it of the stored names, and a
// directory exists where stored files lie below it.
class FakeHost::View final : public DirectoryView {
 public:
  // Refers to the host's map without copying it, so a view must not outlive the host.
  explicit View(const std::map<std::string, std::string>& files)
      : files_(files) {}

  [[nodiscard]] bool Exists(const std::string& path) const override {
    return IsFile(path) || IsDirectory(path);
  }
  void List(const std::string& dir,
            const std::function<void(std::string_view)>& each) const override {
    // The map is sorted, so all paths that begin with dir stand together, starting at lower_bound.
    for (auto it = files_.lower_bound(dir);
         it != files_.end() && it->first.compare(0, dir.size(), dir) == 0;
         ++it) {
      const std::string_view rest =
          std::string_view(it->first).substr(dir.size());
      // For dir "/srv/", the files "/srv/Logs/a" and "/srv/Logs/b" each report "Logs", so a
      // directory is named once for every file below it.
      each(rest.substr(0, rest.find('/')));
    }
  }
  // A directory that holds no stored file is not known here; it is taken
  // as existing under the name given, so that output may be created in an
  // empty fake file system. So is one whose name matches only a file.
  [[nodiscard]] std::optional<std::string> DirectoryComponent(
      const std::string& dir, std::string_view part) const override {
    // With "/srv/Logs/a" stored, "LOGS" in "/srv/" becomes "Logs", while an unknown "new" stays
    // "new". The result is never std::nullopt, so a missing directory does not end the lookup.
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
    // The added slash keeps "/srv/Log" from passing as a directory just because "/srv/Logs/a" is
    // stored.
    const std::string below = path + "/";
    auto it = files_.lower_bound(below);
    return it != files_.end() && it->first.compare(0, below.size(), below) == 0;
  }

 private:
  const std::map<std::string, std::string>& files_;
};

// A name returned here is a key of files_ and of ids_, which lets callers use at() on both.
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

bool FakeHost::WriteFailed() {
  Failures().Note("No space left on device");
  return false;
}

// Takes a resolved path, the form DenyReading stores for an existing file. When the file may be
// read, *status is left alone.
bool FakeHost::Unreadable(const std::string& found, ReadStatus* status) {
  if (!unreadable_.contains(found)) {
    return false;
  }
  Failures().Note("Permission denied");
  if (status != nullptr) {
    *status = ReadStatus::kReadFailed;
  }
  return true;
}

std::unique_ptr<InputFile> FakeHost::OpenInput(const std::string& path,
                                               ReadStatus* status) {
  // Starts as not found, so a failed Resolve needs no further step; Unreadable changes it to a
  // read failure, and kOk is set only past both.
  if (status != nullptr) {
    *status = ReadStatus::kNotFound;
  }
  auto found = Resolve(path);
  if (!found || Unreadable(*found, status)) {
    return nullptr;
  }
  if (status != nullptr) {
    *status = ReadStatus::kOk;
  }
  if (ReadFailureOffset(*found) != kNever) {
    // The read that fails comes later; its reason is the same.
    Failures().Note("Input/output error");
  }
  return InputOver(*found);
}

std::optional<std::string> FakeHost::ReadWholeFile(const std::string& path,
                                                   ReadStatus* status) {
  // Gives outcome something to refer to when the caller passes no status, so the code below needs
  // no null checks.
  ReadStatus ignored = ReadStatus::kOk;
  ReadStatus& outcome = status != nullptr ? *status : ignored;
  auto found = Resolve(path);
  if (!found) {
    outcome = ReadStatus::kNotFound;
    return std::nullopt;
  }
  if (Unreadable(*found, &outcome)) {
    return std::nullopt;
  }
  // Any scripted failure fails the whole call, whatever its offset, since the result is all of the
  // bytes or none.
  if (ReadFailureOffset(*found) != kNever) {
    Failures().Note("Input/output error");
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
  // The first number is the same here and in FakeAppendFile::Identity, so two identities differ
  // only by the file's own number.
  return FileId{1, ids_.at(*found)};
}

LockResult FakeHost::LockFile(const std::string& path, LockMode mode) {
  const bool wait = mode == LockMode::kWait;
  auto found = Resolve(path);
  if (!found) {
    return {};
  }
  // The first file found here becomes the one StartChild watches, even if its lock is then
  // refused, unless a test has named one before.
  if (lock_watched.empty()) {
    lock_watched = *found;
  }
  if (other_run == OtherRun::kNoLocks) {
    return {LockState::kUnsupported, nullptr};
  }
  // A lock held by this host is busy even for a waiting caller, so a test cannot hang. With
  // kReleasesItSoon a waiting caller gets the lock at once, and any other caller finds it busy.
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
    Failures().Note("No such file or directory");
    return nullptr;
  }
  // Looked up by the path as passed in, neither absolute nor case-folded, so a test must use the
  // same spelling as the caller.
  if (auto it = uncreatable.find(path); it != uncreatable.end()) {
    Failures().Note(it->second);
    return nullptr;
  }
  // A file of that name in another letter case is replaced; otherwise the
  // name is created as given.
  const std::string target = *dir + MatchEntry(view, *dir, name).value_or(name);
  // FailWritesTo marks the path as written, but the output file checks its target. If "/w/NEW.BAT"
  // is marked and "/w/new.bat" is stored, the mark must be copied to the stored name or the writes
  // would succeed.
  if (unwritable_.contains(abs)) {
    unwritable_.insert(target);
  }
  return std::make_unique<FakeOutputFile>(*this, target);
}

// Never creates a file: a missing one gives nullptr, without a note.
std::unique_ptr<AppendFile> FakeHost::OpenAppend(const std::string& path) {
  auto found = Resolve(path);
  if (!found || Unreadable(*found, nullptr)) {
    return nullptr;
  }
  if (unappendable_.contains(*found)) {
    Failures().Note("Read-only file system");
    return nullptr;
  }
  // Carries a mark set under another letter case over to the stored name, as CreateOutput does.
  if (unwritable_.contains(Absolute(path))) {
    unwritable_.insert(*found);
  }
  return std::make_unique<FakeAppendFile>(*this, *found, false);
}

std::unique_ptr<AppendFile> FakeHost::OpenRead(const std::string& path) {
  auto found = Resolve(path);
  if (!found) {
    return nullptr;
  }
  // The last argument makes Writable return nullptr, so every change through this object is
  // refused while reads see the live file.
  return std::make_unique<FakeAppendFile>(*this, *found, true);
}

std::vector<FolderFile> FakeHost::ListFolder(const std::string& dir) {
  std::vector<FolderFile> list;
  std::string prefix = Absolute(dir);
  // Without the closing slash, "/work" would also take in "/workshop/a".
  if (!prefix.ends_with('/')) {
    prefix += '/';
  }
  for (auto it = files_.lower_bound(prefix);
       it != files_.end() && it->first.starts_with(prefix); ++it) {
    const std::string name = it->first.substr(prefix.size());
    // A slash in the rest means the file lies in a folder further down, so it is left out. The
    // list comes in name order, with the times beside it for the caller to sort by.
    if (name.find('/') == std::string::npos) {
      list.push_back({name, modified_.at(it->first)});
    }
  }
  return list;
}

void FakeHost::Pause(std::chrono::milliseconds pause) {
  // No real time passes. The total is raised first, so on_pause already sees this pause in it.
  paused += pause;
  if (on_pause) {
    on_pause(*this);
  }
}

// An empty result means the program can be started.
std::string FakeHost::WhyNotStartable(const std::string& program) {
  if (program.empty()) {
    return "No such file or directory";
  }
  auto it = unstartable.find(program);
  return it == unstartable.end() ? std::string() : it->second;
}

// Tells the reason without creating anything; empty means the output can be created. As in
// CreateOutput, uncreatable is searched by the path as given, and a path without a last component
// is refused.
std::string FakeHost::WhyNotCreatable(const std::string& path) {
  auto it = uncreatable.find(path);
  if (it != uncreatable.end()) {
    return it->second;
  }
  std::string name;
  const View view(files_);
  if (!ResolveDirectory(view, Absolute(path), &name) || name.empty()) {
    return "No such file or directory";
  }
  return {};
}

ChildResult FakeHost::StartChild(const std::string& program,
                                 const std::string& tail) {
  // A refused program is not recorded, so children_started and locked_during_children stay equally
  // long and one index fits both.
  if (auto it = unstartable.find(program); it != unstartable.end()) {
    return {false, 0, it->second};
  }
  children_started.push_back({program, tail});
  // Taken before the hook runs, so it tells whether the lock was held when the child started.
  locked_during_children.push_back(locked.contains(lock_watched));
  if (while_child_runs) {
    while_child_runs(*this);
  }
  // Checked after the hook, so while_child_runs may still queue the result of the child it plays.
  if (next_results.empty()) {
    return {true, 0};
  }
  ChildResult r = next_results.front();
  next_results.pop_front();
  return r;
}

}  // namespace korvane
