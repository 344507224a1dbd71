// The two fatal run-time errors.
//
// They and RunStopped (run_stopped.h) are the only exceptions Korvane
// throws. Only main catches them; the unwinding releases everything in the
// reverse order of its creation, then main prints "Runtime error " and the
// number and ends with that code.
#ifndef KORVANE_BASE_FATAL_ERROR_H_
#define KORVANE_BASE_FATAL_ERROR_H_

namespace korvane {

inline constexpr int kHeapExhausted = 203;
inline constexpr int kListFull = 214;

struct FatalError {
  int code;
};

}  // namespace korvane

#endif  // KORVANE_BASE_FATAL_ERROR_H_
