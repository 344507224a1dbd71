// Captured output, split for comparing with what a test expects.
#ifndef KORVANE_TESTING_OUTPUT_LINES_H_
#define KORVANE_TESTING_OUTPUT_LINES_H_

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Standard output split into its lines, without their line feeds (and
// without an empty last line after the final line feed).
[[nodiscard]] std::vector<std::string> OutputLines(std::string_view out);

}  // namespace korvane

#endif  // KORVANE_TESTING_OUTPUT_LINES_H_
