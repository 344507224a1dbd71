/*
 * Creates scratch folders for tests and runs a program in a chosen folder, handing back its output
 * and how it ended. Each run sends the child's output to files in a second scratch folder, waits,
 * reads those files back and only then lets the folder go. The Windows half contains the child in
 * a job object, the POSIX half in a process group, so a timeout reaches its descendants too.
 * Callers usually write inputs through TempDir, call RunProgram, then compare the result with the
 * help of Lines and ProgramView.
 */
#include "e2e_harness.h"

#if defined(_WIN32)
#include <io.h>

#include "os/windows_api.h"
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "testing/output_lines.h"
#if defined(_WIN32)
#include "os/host_windows.h"
#endif

#if !defined(_WIN32)
// POSIX leaves this declaration to the program; execve below passes it on.
extern char** environ;
#endif

namespace korvane::e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
#if defined(_WIN32)
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    const fs::path p =
        fs::temp_directory_path() / ("korvane-e2e-" + std::to_string(random()));
    std::error_code ec;
    // True only when this call made the folder, so a name already taken leads to another try
    // instead of sharing a folder. Errors count as failed tries too, and the loop gives up after
    // 101 of them.
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
    if (attempt == 100) {
      throw std::runtime_error("no temporary folder");
    }
  }
#else
  std::string templ =
      (fs::temp_directory_path() / "korvane-e2e-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so templ holds the real name afterwards. The
  // folder is open to its owner only.
  if (mkdtemp(templ.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = templ;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken rights away from the folder, which would stop the removal. Errors go
  // into ec because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path TempDir::Write(const std::string& relative,
                        const std::string& bytes) const {
  const fs::path p = path_ / relative;
  fs::create_directories(p.parent_path());
  // Binary mode keeps CR and LF bytes exactly as the test gave them.
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream f(path_ / relative, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string& relative) const {
  return fs::exists(path_ / relative);
}

fs::path KorvaneExe() { return fs::path(KORVANE_EXE); }

namespace {

// A file that cannot be opened gives an empty string. RunProgram relies on this when stdout_fd is
// set, as no stdout file is created then.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

RunResult RunProgram(const fs::path& cwd, const std::vector<std::string>& args,
                     const std::string& program) {
  RunOptions options;
  options.program = program;
  return RunProgram(cwd, args, options);
}

#if defined(_WIN32)

namespace {

// A handle the child inherits.
HANDLE Inheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.bInheritHandle = TRUE;
  return CreateFileW(path.wstring().c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

RunResult RunProgram(const fs::path& cwd, const std::vector<std::string>& args,
                     const RunOptions& options) {
  const std::string exe =
      options.program.empty() ? KorvaneExe().string() : options.program;
  // Kept apart from cwd, so the capture files never show up among the files a test lists or checks
  // there.
  TempDir capture;
  std::vector<std::wstring> words;
  for (const std::string& a : args) {
    words.push_back(Widen(a));
  }
  std::wstring line = QuoteCommandLine(Widen(exe), words);

  const HANDLE in = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = INVALID_HANDLE_VALUE;
  // A duplicate is used so that closing out below leaves the caller's descriptor open.
  if (options.stdout_fd >= 0) {
    // The caller's standard output, as a handle the child inherits.
    DuplicateHandle(GetCurrentProcess(),
                    reinterpret_cast<HANDLE>(_get_osfhandle(options.stdout_fd)),
                    GetCurrentProcess(), &out, 0, TRUE, DUPLICATE_SAME_ACCESS);
  } else {
    out = Inheritable(capture.Path() / "stdout", GENERIC_WRITE, CREATE_ALWAYS);
  }
  const HANDLE err =
      Inheritable(capture.Path() / "stderr", GENERIC_WRITE, CREATE_ALWAYS);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE ||
      err == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open the standard handles");
  }
  // A job of its own, so that a timeout also ends the programs it started.
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Closing the last handle to the job kills whatever still runs in it, so leftover children end
  // with the run even without a timeout.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                          sizeof limits);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  // Sharing one handle means sharing one file position, so the two streams interleave in the order
  // written instead of overwriting each other.
  si.hStdError = options.screen ? out : err;
  PROCESS_INFORMATION pi{};
  const std::wstring dir = cwd.wstring();
  // Started suspended, so that the child is in the job before it runs and cannot start a program
  // outside it. CreateProcessW may write to the command line, hence the mutable line.data().
  const BOOL started =
      CreateProcessW(Widen(exe).c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED, nullptr, dir.c_str(), &si, &pi);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  RunResult r;
  if (!started) {
    CloseHandle(job);
    // The same code the POSIX child gives when execve fails.
    r.exit_code = 127;
    return r;
  }
  AssignProcessToJobObject(job, pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  const DWORD wait = options.timeout.count() > 0
                         ? static_cast<DWORD>(options.timeout.count())
                         : INFINITE;
  if (WaitForSingleObject(pi.hProcess, wait) == WAIT_TIMEOUT) {
    r.timed_out = true;
    TerminateJobObject(job, 1);
    // Termination is asynchronous; the exit code is final only once the process has ended.
    WaitForSingleObject(pi.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  // Codes with the top bit set turn negative: 0xC0000005 becomes -1073741819.
  r.exit_code = static_cast<int>(static_cast<std::int32_t>(code));
  CloseHandle(pi.hProcess);
  CloseHandle(job);
  r.out = Slurp(capture.Path() / "stdout");
  r.err = Slurp(capture.Path() / "stderr");
  return r;
}

std::string ProgramView(const fs::path& dir) {
  // Each component as the file system spells it.
  const fs::path full = fs::absolute(dir);
  fs::path spelled = full.root_path();
  for (const fs::path& part : full.relative_path()) {
    WIN32_FIND_DATAW data;
    const HANDLE find =
        FindFirstFileW((spelled / part).wstring().c_str(), &data);
    // A component that cannot be found is kept as given.
    if (find != INVALID_HANDLE_VALUE) {
      spelled /= data.cFileName;
      FindClose(find);
    } else {
      spelled /= part;
    }
  }
  std::string text = spelled.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Turns CR LF into a plain line feed and any line feed without its CR into \x01, so that
// OutputLines does not take it for a line end. For example "a\r\nb\nc\r\n" becomes "a\nb\x01c\n".
std::vector<std::string> Lines(const std::string& out) {
  std::string text;
  text.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') {
      continue;
    }
    text += out[i] == '\n' && (i == 0 || out[i - 1] != '\r') ? '\x01' : out[i];
  }
  return OutputLines(text);
}

#else

namespace {

// Waits for pid; kills its process group once timeout (when not zero) has
// passed. Returns the wait status; *timed_out tells whether it was killed.
int WaitWithTimeout(pid_t pid, std::chrono::milliseconds timeout,
                    bool* timed_out) {
  *timed_out = false;
  int status = 0;
  if (timeout.count() <= 0) {
    // Tries again when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0) {
    }
    return status;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  long pause_ns = 100'000;  // grows to 10 ms: quick runs end quickly
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      *timed_out = true;
      // The group takes in the descendants; the second kill covers a child whose group does not
      // exist. The wait that follows reaps the child.
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0) {
      }
      return status;
    }
    const timespec pause{0, pause_ns};
    nanosleep(&pause, nullptr);
    // Doubles from 0.1 ms through 6.4 ms, then stays at 10 ms.
    pause_ns = std::min(pause_ns * 2, 10'000'000L);
  }
}

}  // namespace

RunResult RunProgram(const fs::path& cwd, const std::vector<std::string>& args,
                     const RunOptions& options) {
  const std::string exe =
      options.program.empty() ? KorvaneExe().string() : options.program;
  TempDir capture;
  const std::string out_path = (capture.Path() / "stdout").string();
  const std::string err_path = (capture.Path() / "stderr").string();

  std::vector<std::string> argv_store;
  argv_store.push_back(exe);
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argv_store, which must not change from here on.
  for (std::string& a : argv_store) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);

  // Change directory in the child only: posix_spawn has no chdir action
  // before glibc 2.29's non-portable extension, so fork.
  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out =
        options.stdout_fd >= 0
            ? options.stdout_fd
            : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) {
      // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
      // otherwise run or be flushed twice.
      _exit(126);
    }
    dup2(in, 0);
    dup2(out, 1);
    // With screen set, both descriptors share one open file and its offset, so neither stream
    // overwrites the other.
    dup2(options.screen ? out : err, 2);
    // A group of its own, so that a timeout also ends the programs it
    // started.
    setpgid(0, 0);
    if (options.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);  // stays ignored across execve
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        _exit(126);
      }
    }
    if (options.no_threads) {
      // The user is changed last, because without root the groups could no longer be changed. The
      // capture files are already open, so the new user needs no access to their folder.
      if (geteuid() == 0 && (setgroups(0, nullptr) != 0 ||
                             setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        _exit(kCannotLimitThreads);
      }
      // A sanitizer's leak check at the exit starts a thread of its own,
      // which cannot start either.
      const char* asan = getenv("ASAN_OPTIONS");
      // Appended, so options already set stay: "a=1" becomes "a=1:detect_leaks=0".
      const std::string no_leak_check =
          std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
      setenv("ASAN_OPTIONS", no_leak_check.c_str(), 1);
      const rlimit one{1, 1};
      // Checked after the change of user, so a folder or program that user cannot reach gives
      // kCannotLimitThreads and not the 127 of a failed execve.
      if (access(".", R_OK | W_OK | X_OK) != 0 ||
          access(exe.c_str(), X_OK) != 0 ||
          setrlimit(RLIMIT_NPROC, &one) != 0) {
        _exit(kCannotLimitThreads);
      }
    }
    // Searches no PATH, and resolves a relative program against cwd, since chdir has already
    // happened. It returns only on failure.
    execve(exe.c_str(), argv.data(), environ);
    _exit(127);
  }
  // Also from this side, so the group exists before any timeout can strike
  // (whichever of the two calls comes second fails harmlessly).
  setpgid(pid, pid);
  bool timed_out = false;
  const int status = WaitWithTimeout(pid, options.timeout, &timed_out);
  RunResult r;
  r.timed_out = timed_out;
  // A child killed at the timeout takes the second branch: exit_code stays -1 and signal is
  // SIGKILL.
  if (WIFEXITED(status)) {
    r.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  r.out = Slurp(out_path);
  r.err = Slurp(err_path);
  return r;
}

std::string ProgramView(const fs::path& dir) {
  // Throws when the folder does not exist.
  return fs::canonical(dir).string();
}

std::vector<std::string> Lines(const std::string& out) {
  return OutputLines(out);
}

#endif

// Only file and dir vary; the time and the sender are fixed, so equal arguments give equal lines.
// dir is inserted as it stands, with no separator added.
std::string Accepting(const std::string& file, const std::string& dir) {
  return "! 19 Dec 03:12:45 SEAL ACCEPTING " + file + " from 2:250/1 " + dir +
         "\r\n";
}

}  // namespace korvane::e2e
