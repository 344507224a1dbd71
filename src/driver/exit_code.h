// The program's exit codes, apart from the fatal run-time errors 203 and 214
// (fatal_error.h).
#ifndef KORVANE_DRIVER_EXIT_CODE_H_
#define KORVANE_DRIVER_EXIT_CODE_H_

namespace korvane {

enum class ExitCode : int {
  kOk = 0,  // normal end after "Done."; after the usage text
  // The run went to the end but left work undone and wrote no completion
  // entry: a rebuild failed or could not start, the tosser log or the area
  // file could not be used (or the area file was damaged), or the log grew,
  // was rotated or cut during the run, or ends in an unfinished line.
  kWorkLeftUndone = 1,
  kAreaListNotFound = 2,  // the area list file cannot be opened
  kWriteFailed = 3,       // the /w output or the completion entry failed
  kReadFailed = 4,        // a read of an input failed
  kLogInUse = 5,          // another run holds the tosser log
  // The set-up looks wrong, and an Error: or Warning: line says how: either
  // nothing was done (refused arguments, no Command), or the run went on
  // but wrote no completion entry, so that nothing is lost once the set-up
  // is mended. Work left undone (1) comes first when both apply.
  kSetupWrong = 6,
  kIniInitFailed = 8,  // the configuration reader cannot be created
};

}  // namespace korvane

#endif  // KORVANE_DRIVER_EXIT_CODE_H_
