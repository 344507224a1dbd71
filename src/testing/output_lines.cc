/*
 * Cuts text at line feeds, keeping the empty lines between them.
 */
#include "testing/output_lines.h"

namespace korvane {

std::vector<std::string> OutputLines(std::string_view out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string_view::npos) {
      end = out.size();
    }
    lines.emplace_back(out.substr(start, end - start));
    // For "a\n\nb" the lines start at 0, 2 and 3.
    start = end + 1;
  }
  return lines;
}

}  // namespace korvane
