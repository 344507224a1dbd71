// One run of Korvane, from the banner to "Done.".
#ifndef KORVANE_DRIVER_RUN_H_
#define KORVANE_DRIVER_RUN_H_

#include "os/host.h"

namespace korvane {

// Performs the program's one run and returns its exit code. Fatal run-time
// errors leave as FatalError (or std::bad_alloc) after every resource the
// run created has been released.
int Run(Host& host);

// The whole program: Run, with the fatal run-time errors turned into the
// "Runtime error " line and their exit codes.
int KorvaneMain(Host& host);

}  // namespace korvane

#endif  // KORVANE_DRIVER_RUN_H_
