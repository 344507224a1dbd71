// The argument text of a child program, split into its words.
#ifndef KORVANE_OS_ARGUMENTS_H_
#define KORVANE_OS_ARGUMENTS_H_

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Splits tail at blanks; empty words are dropped. No other character
// separates or quotes: every word reaches the child as it stands.
[[nodiscard]] inline std::vector<std::string> SplitAtBlanks(
    std::string_view tail) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < tail.size()) {
    std::size_t end = tail.find(' ', start);
    if (end == std::string_view::npos) {
      end = tail.size();
    }
    if (end > start) {
      words.emplace_back(tail.substr(start, end - start));
    }
    start = end + 1;
  }
  return words;
}

}  // namespace korvane

#endif  // KORVANE_OS_ARGUMENTS_H_
