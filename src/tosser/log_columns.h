// The column layout of a line of the tosser's log, shared by the scanner
// that reads the log and the completion entry that is written to it.
#ifndef KORVANE_TOSSER_LOG_COLUMNS_H_
#define KORVANE_TOSSER_LOG_COLUMNS_H_

#include <cstddef>

namespace korvane {

// Offsets are 0-based.
constexpr std::size_t kDateColumn = 2;
constexpr std::size_t kDateWidth = 6;
constexpr std::size_t kTimeColumn = 9;
constexpr std::size_t kTimeWidth = 8;
constexpr std::size_t kTagColumn = 18;
constexpr std::size_t kTagWidth = 4;
constexpr std::size_t kTextColumn = 23;

}  // namespace korvane

#endif  // KORVANE_TOSSER_LOG_COLUMNS_H_
