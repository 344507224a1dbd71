// The POSIX host's stop signals: SIGINT, SIGTERM and SIGHUP are noted and
// passed on to the rebuild program that runs, instead of ending Korvane
// where it stands (which would leave that program running without the
// tosser log's lock, and a /w file half written beside its target).
#include <sys/types.h>

#include <cerrno>
#include <csignal>

#include "os/host_posix_io.h"

namespace korvane::posix {

namespace {

// Written by the handler, read by the run. Both fit a sig_atomic_t (a
// process id is an int on every system this builds for).
volatile std::sig_atomic_t g_stop_signal = 0;
volatile std::sig_atomic_t g_child = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Whether info tells of a signal that another process sent (kill) rather
// than one the kernel raised: a SIGINT typed at the terminal goes to the
// whole foreground process group, the child included, already.
bool SentByAProcess(const siginfo_t* info) {
  if (info == nullptr) {
    return true;
  }
#if defined(__linux__)
  // kill, sigqueue, tkill and the like: every code a process can send is
  // zero or below; the kernel's own (a terminal's) are above.
  return info->si_code <= 0;
#else
  return info->si_code == SI_USER || info->si_code == SI_QUEUE;
#endif
}

void OnStopSignal(int sig, siginfo_t* info, void* /*context*/) {
  const int saved_errno = errno;
  if (g_stop_signal == 0) {
    g_stop_signal = sig;
  }
  const auto child = static_cast<pid_t>(g_child);
  if (child > 0 && (sig != SIGINT || SentByAProcess(info))) {
    ::kill(child, sig);
  }
  errno = saved_errno;
}

sigset_t StopSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int sig : kStopSignals) {
    ::sigaddset(&set, sig);
  }
  return set;
}

}  // namespace

void CatchStopSignals() {
  const sigset_t set = StopSet();
  for (const int sig : kStopSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      // nohup, or a shell's background job: the parent asked for the run
      // to go on regardless, and so does the rebuild program it starts.
      continue;
    }
    struct sigaction act {};
    act.sa_sigaction = OnStopSignal;
    // No SA_RESTART: a wait for the lock, or a write into a pipe nobody
    // reads, comes back to look at the signal.
    act.sa_flags = SA_SIGINFO;
    act.sa_mask = set;
    ::sigaction(sig, &act, nullptr);
  }
}

int StopSignal() { return static_cast<int>(g_stop_signal); }

ChildSignals::ChildSignals() {
  const sigset_t set = StopSet();
  ::sigprocmask(SIG_BLOCK, &set, &mask_before_);
}

ChildSignals::~ChildSignals() {
  g_child = 0;
  ::sigprocmask(SIG_SETMASK, &mask_before_, nullptr);
}

void ChildSignals::Running(pid_t pid) {
  g_child = static_cast<std::sig_atomic_t>(pid);
  // A signal that came before the child existed (while the run was about
  // to start it) is passed on now; those that come later, by the handler.
  if (g_stop_signal != 0) {
    ::kill(pid, static_cast<int>(g_stop_signal));
  }
  ::sigprocmask(SIG_SETMASK, &mask_before_, nullptr);
}

void ChildSignals::Ended() {
  const sigset_t set = StopSet();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  g_child = 0;
}

}  // namespace korvane::posix
