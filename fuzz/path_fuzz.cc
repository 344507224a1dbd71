// Fuzzes the path rules with arbitrary text. Checks the forms ExpandPath
// promises (DOS form: capitals, '\' only, no "." or ".." and no empty
// component, a final '\' only at the root; host form: rooted, '/' only, no
// "." or ".." and no empty component), that expanding again changes nothing,
// and that DirectoryPart and FileNamePart split the path without losing a
// byte. A host-form path is also expanded from the same current directory
// in drive form, as Windows gives it, which must give the DOS form.
//
// Input: the text up to the first NUL is the path, the rest the current
// directory (made rooted and '/'-ended here, as the host gives it).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/path.h"

namespace {

void Check(bool ok) {
  if (!ok) {
    __builtin_trap();
  }
}

// The components of p between separators sep, from index from on.
void CheckComponents(std::string_view p, std::size_t from, char sep) {
  std::size_t i = from;
  while (i < p.size()) {
    const std::size_t end = std::min(p.find(sep, i), p.size());
    const std::string_view c = p.substr(i, end - i);
    if (end == p.size() && c.empty()) {
      break;
    }
    Check(!c.empty() && c != "." && c != "..");
    i = end + 1;
  }
}

// The form of an expanded DOS-form path.
void CheckDosForm(const std::string& full) {
  Check(korvane::IsDosFormPath(full));
  Check(full.find('/') == std::string::npos);
  for (char c : full) {
    Check(!(c >= 'a' && c <= 'z'));
  }
  const bool unc = full.size() >= 2 && full[0] == '\\' && full[1] == '\\';
  if (!unc) {
    Check(full.size() >= 3 && full[1] == ':' && full[2] == '\\');
    CheckComponents(full, 3, '\\');
    Check(full.size() == 3 || full.back() != '\\');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = in.find('\0');
  const std::string_view path = in.substr(0, nul);
  std::string cwd = "/";
  if (nul != std::string_view::npos) {
    // A host current directory: rooted, '/'-separated, ending with '/',
    // without "." or ".." or empty components.
    cwd = korvane::ExpandPath(
        "/" + std::string(in.substr(nul + 1)).substr(0, 200), "/");
    if (korvane::IsDosFormPath(cwd) || cwd.find('\\') != std::string::npos) {
      return 0;
    }
    if (cwd.back() != '/') {
      cwd += '/';
    }
  }

  const std::string full = korvane::ExpandPath(path, cwd);
  if (korvane::IsDosFormPath(path)) {
    CheckDosForm(full);
  } else {
    if (!path.empty()) {
      std::string drive_cwd = "C:" + cwd;
      std::replace(drive_cwd.begin(), drive_cwd.end(), '/', '\\');
      const std::string from_drive = korvane::ExpandPath(path, drive_cwd);
      CheckDosForm(from_drive);
      Check(korvane::ExpandPath(from_drive, drive_cwd) == from_drive);
    }
    Check(!full.empty() && full[0] == '/');
    Check(full.find('\\') == std::string::npos);
    CheckComponents(full, 1, '/');
  }
  // Expanding again changes nothing (an empty path gives the current
  // directory with its final '/', which a second expansion drops).
  auto without_final_slash = [](std::string p) {
    if (p.size() > 1 && p.back() == '/') {
      p.pop_back();
    }
    return p;
  };
  Check(without_final_slash(korvane::ExpandPath(full, cwd)) ==
        without_final_slash(full));

  for (std::string_view p : {path, std::string_view(full)}) {
    const std::string_view dir = korvane::DirectoryPart(p);
    const std::string_view name = korvane::FileNamePart(p);
    Check(dir.size() + name.size() == p.size());
    Check(p.substr(0, dir.size()) == dir && p.substr(dir.size()) == name);
    Check(name.find('\\') == std::string_view::npos &&
          name.find('/') == std::string_view::npos);
    const std::string_view stem = korvane::StemPart(p);
    Check(name.substr(0, stem.size()) == stem);
  }
  return 0;
}
