// Files of the source tree that tests read: the real area files under
// tests/fixtures/maximus/, the usage text, the examples.
#ifndef KORVANE_TESTING_FIXTURE_H_
#define KORVANE_TESTING_FIXTURE_H_

#include <string>

namespace korvane::test {

// The bytes of a file by its path under the top of the source tree.
// Throws std::runtime_error, naming the path, when it cannot be read: a
// test never runs on a missing fixture as if it were empty.
[[nodiscard]] std::string SourceFile(const std::string& relative);

// The bytes of an area file under tests/fixtures/maximus/, e.g.
// Fixture("dos-style/Area.Dat").
[[nodiscard]] std::string Fixture(const std::string& relative);

// The program's usage text, from the line feed after the banner to the
// end: tests/fixtures/usage.txt, the one copy the tests compare with.
[[nodiscard]] std::string UsageText();

}  // namespace korvane::test

#endif  // KORVANE_TESTING_FIXTURE_H_
