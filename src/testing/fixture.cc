/*
 * Loads test files whole from under KORVANE_SOURCE_DIR; the narrower lookups only add a path and
 * go through SourceFile, so they throw as it does.
 */
#include "testing/fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvane::test {

std::string SourceFile(const std::string& relative) {
  const std::filesystem::path path =
      std::filesystem::path(KORVANE_SOURCE_DIR) / relative;
  // Binary mode keeps CR LF pairs as stored on Windows.
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    throw std::runtime_error("cannot read the test file " + path.string());
  }
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Fixture(const std::string& relative) {
  return SourceFile("tests/fixtures/maximus/" + relative);
}

std::string UsageText() { return SourceFile("tests/fixtures/usage.txt"); }

}  // namespace korvane::test
