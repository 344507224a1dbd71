#include "os/fake_host.h"

#include <algorithm>
#include <cstring>

#include "os/path.h"

namespace korvane {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') {
      x = static_cast<char>(x - 'a' + 'A');
    }
    if (y >= 'a' && y <= 'z') {
      y = static_cast<char>(y - 'a' + 'A');
    }
    if (x != y) {
      return false;
    }
  }
  return true;
}

class StringInputFile final : public InputFile {
 public:
  explicit StringInputFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t k = std::min(n, bytes_.size() - pos_);
    std::memcpy(buf, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

class FakeOutputFile final : public OutputFile {
 public:
  FakeOutputFile(FakeHost& host, std::string path)
      : host_(host), path_(std::move(path)) {}
  bool Write(std::string_view bytes) override {
    if (host_.unwritable_.count(path_) != 0) {
      return false;
    }
    data_.append(bytes);
    return true;
  }
  bool Commit() override {
    if (host_.unwritable_.count(path_) != 0) {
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
    return static_cast<std::int64_t>(host_.files_[path_].size());
  }
  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    const std::string& f = host_.files_[path_];
    if (offset < 0 || static_cast<std::size_t>(offset) > f.size()) {
      return false;
    }
    *out = f.substr(static_cast<std::size_t>(offset), n);
    return true;
  }
  bool Truncate(std::int64_t size) override {
    if (host_.unwritable_.count(path_) != 0) {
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
    if (host_.unwritable_.count(path_) != 0) {
      return false;
    }
    host_.files_[path_].append(bytes);
    return true;
  }

 private:
  FakeHost& host_;
  std::string path_;
};

FakeHost::FakeHost() { args_.push_back("/usr/local/bin/korvane"); }

std::string FakeHost::Absolute(const std::string& path) const {
  return ExpandPath(path, cwd_);
}

void FakeHost::AddFile(const std::string& path, std::string bytes) {
  files_[Absolute(path)] = std::move(bytes);
}

const std::string* FakeHost::FileBytes(const std::string& path) const {
  auto it = files_.find(Absolute(path));
  return it == files_.end() ? nullptr : &it->second;
}

void FakeHost::RemoveFile(const std::string& path) { files_.erase(Absolute(path)); }

std::optional<std::string> FakeHost::Resolve(const std::string& path) const {
  const std::string abs = Absolute(path);
  if (files_.count(abs) != 0) {
    return abs;
  }
  for (const auto& [name, bytes] : files_) {
    if (SameIgnoringCase(name, abs)) {
      return name;
    }
  }
  return std::nullopt;
}

std::optional<std::string> FakeHost::LocateFile(
    std::string_view name, const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    std::string candidate = dir;
    if (!candidate.empty() && !IsPathSeparator(candidate.back())) {
      candidate += '/';
    }
    candidate += name;
    if (auto found = Resolve(candidate)) {
      return found;
    }
  }
  return std::nullopt;
}

std::unique_ptr<InputFile> FakeHost::OpenInput(const std::string& path) {
  auto found = Resolve(path);
  if (!found) {
    return nullptr;
  }
  return std::make_unique<StringInputFile>(files_.at(*found));
}

std::optional<std::string> FakeHost::ReadWholeFile(const std::string& path) {
  auto found = Resolve(path);
  if (!found) {
    return std::nullopt;
  }
  return files_.at(*found);
}

std::unique_ptr<OutputFile> FakeHost::CreateOutput(const std::string& path) {
  std::string target = Resolve(path).value_or(Absolute(path));
  if (unwritable_.count(path) != 0) {
    unwritable_.insert(target);
  }
  return std::make_unique<FakeOutputFile>(*this, target);
}

std::unique_ptr<AppendFile> FakeHost::OpenAppend(const std::string& path) {
  auto found = Resolve(path);
  if (!found) {
    return nullptr;
  }
  if (unwritable_.count(path) != 0) {
    unwritable_.insert(*found);
  }
  return std::make_unique<FakeAppendFile>(*this, *found);
}

ChildResult FakeHost::StartChild(const std::string& program,
                                 const std::string& tail) {
  children_started_.push_back({program, tail});
  if (next_results_.empty()) {
    return {true, 0};
  }
  ChildResult r = next_results_.front();
  next_results_.pop_front();
  return r;
}

}  // namespace korvane
