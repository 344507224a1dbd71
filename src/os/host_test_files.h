// Test support for the real hosts' tests: files of the test's own folder
// written and read back without the host under test.
#ifndef KORVANE_OS_HOST_TEST_FILES_H_
#define KORVANE_OS_HOST_TEST_FILES_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "os/host.h"

namespace korvane {

// Writes bytes as the whole of the file at path (a path or a text).
template <class Path>
void PutFile(const Path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
  ASSERT_TRUE(f.good()) << path;
}

// The whole of the file at path; std::nullopt when it cannot be opened.
template <class Path>
std::optional<std::string> GetFile(const Path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// What in gives, read a few bytes at a time.
inline std::string ReadAll(InputFile& in) {
  std::string all;
  char buf[3];
  while (std::size_t n = in.Read(buf, sizeof buf)) {
    all.append(buf, n);
  }
  return all;
}

}  // namespace korvane

#endif  // KORVANE_OS_HOST_TEST_FILES_H_
