// The Windows host's console events: Ctrl-C, Ctrl-Break and the console
// closing are noted instead of ending Korvane where it stands (which would
// leave a /w file half written beside its target and the tosser log's lock
// gone while the rebuild program, which receives the event itself, may
// still be running).
#include "os/host_windows_io.h"

namespace korvane::windows {

namespace {

// The first event, as its number plus one; written by the handler's
// thread, read by the run's.
volatile LONG g_event = 0;

BOOL WINAPI OnConsoleEvent(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      ::InterlockedCompareExchange(&g_event, static_cast<LONG>(type) + 1, 0);
      if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) {
        // The system ends the program as soon as this returns: the run is
        // left the time the system gives it to end by itself, which it
        // does from its own thread.
        ::Sleep(INFINITE);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CatchConsoleEvents() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

int ConsoleEvent() {
  return static_cast<int>(::InterlockedCompareExchange(&g_event, 0, 0));
}

}  // namespace korvane::windows
