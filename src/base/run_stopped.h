// A run ended from the middle of its work: a signal asked it to end (on
// Windows a console event), or its report or command lines could no longer
// be written (a closed pipe, a full disk).
//
// Like FatalError it travels to main, and the unwinding releases everything
// the run created in the reverse order of its creation (a /w file being
// written is removed, the tosser log's lock let go); main then prints the
// message and ends with the exit code. A running rebuild program has ended
// before it is thrown.
#ifndef KORVANE_BASE_RUN_STOPPED_H_
#define KORVANE_BASE_RUN_STOPPED_H_

#include <string>

namespace korvane {

struct RunStopped {
  int exit_code = 0;
  std::string message;  // the whole line, without its line end
  // Where the message goes: standard error (standard output is what could
  // not be written), or where the report goes.
  bool to_standard_error = false;
};

}  // namespace korvane

#endif  // KORVANE_BASE_RUN_STOPPED_H_
