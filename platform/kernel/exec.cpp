// Starting another program without a shell.
//
// The starter forks twice: the first child forks the program's process and exits at
// once, and we reap it, so the program is left to the system's reaper and never becomes
// a zombie of ours; SIGCHLD and our other children are untouched. Whether the program
// really started is learnt from a pipe that is closed on exec: the program's process
// writes its errno there when execve fails, so the pipe ends empty only when the
// program runs. Between fork and exec only async-signal-safe calls are made; everything
// they need is prepared before the first fork.
#include "platform/kernel/exec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/command_split.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/program_search.h"
#include "platform/kernel/faults.h"

extern char** environ;

namespace win {
namespace {

UINT ResultOfErrno(int error) {
  switch (error) {
    case ENOENT: return kExecFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kExecPathNotFound;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
    case EMFILE:
    case ENFILE: return kExecOutOfMemory;
    default: return kExecBadFormat;
  }
}

bool IsRegularFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why a program at this host path cannot be started, or 0 when it can be tried.
UINT ProblemWith(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) return ResultOfErrno(errno);
    struct stat parent;
    const bool parentIsDirectory = ::stat(ParentOf(path).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode);
    return parentIsDirectory ? kExecFileNotFound : kExecPathNotFound;
  }
  if (!S_ISREG(status.st_mode)) return kExecBadFormat;
  if (::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) return kExecBadFormat;
  return 0;
}

constexpr HostPaths kHostPaths = {':', '/', IsRegularFile};

// The host path of the program that name stands for, or the reason there is none.
UINT FindProgram(const std::string& name, std::string& program) {
  if (NamesAPlace(name)) {
    program = drives::HostPathOf(name.c_str());
    if (program.empty()) return kExecPathNotFound;
  } else {
    program = SearchProgram(name, kHostPaths);
    if (program.empty()) return kExecFileNotFound;
  }
  return ProblemWith(program);
}

[[noreturn]] void ReportAndExit(int channel, int error, int exitCode) {
  // Nobody else holds the pipe's read end, and the parent reads until the end, so a
  // short or failed write leaves an empty pipe only if the parent has gone already.
  [[maybe_unused]] const ssize_t ignored = ::write(channel, &error, sizeof error);
  ::_exit(exitCode);
}

// The first child: forks the program's process and leaves at once.
[[noreturn]] void RunStarter(int channel, const char* program, char* const* argv) {
  const pid_t programProcess = ::fork();
  if (programProcess < 0) ReportAndExit(channel, errno, 1);
  if (programProcess == 0) {
    ::execve(program, argv, environ);
    ReportAndExit(channel, errno, 127);
  }
  ::_exit(0);
}

void ReapStarter(pid_t starter) {
  int status = 0;
  while (::waitpid(starter, &status, 0) < 0 && errno == EINTR) {
  }
}

// What the pipe carried: nothing when the program runs, else the errno of the failure.
UINT ReadOutcome(int channel) {
  int error = 0;
  std::size_t got = 0;
  while (got < sizeof error) {
    const ssize_t n = ::read(channel, reinterpret_cast<char*>(&error) + got, sizeof error - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == 0) return kExecStarted;
  return got == sizeof error ? ResultOfErrno(error) : kExecBadFormat;
}

// A fork whose child reports a failure to start through a close-on-exec pipe: the child
// runs inChild on the pipe's write end (it never returns); the parent is given the
// child's id and the read end. False, with nothing left open, when no process can be had.
template <typename InChild>
bool ForkWithChannel(pid_t& child, int& readEnd, InChild inChild) {
  int channel[2];
  if (faults::ShouldFail(faults::Call::Start) || ::pipe2(channel, O_CLOEXEC) != 0) return false;
  child = ::fork();
  if (child < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return false;
  }
  if (child == 0) {
    ::close(channel[0]);
    inChild(channel[1]);
  }
  ::close(channel[1]);
  readEnd = channel[0];
  return true;
}

// What the pipe says, the read end closed.
UINT OutcomeOf(int readEnd) {
  const UINT outcome = ReadOutcome(readEnd);
  ::close(readEnd);
  return outcome;
}

std::vector<char*> ArgumentsOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

UINT Start(const std::string& program, std::vector<std::string>& words) {
  std::vector<char*> argv = ArgumentsOf(words);
  pid_t starter = -1;
  int readEnd = -1;
  if (!ForkWithChannel(starter, readEnd, [&](int writeEnd) { RunStarter(writeEnd, program.c_str(), argv.data()); })) {
    return kExecOutOfMemory;
  }
  ReapStarter(starter);
  return OutcomeOf(readEnd);
}

// The signals an installer's command is sent in its stead, the child they go to, and
// one that came before the child was known (to a thread that did not hold it back).
constexpr int kPassedSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t thePassedTo = 0;
volatile sig_atomic_t thePending = 0;

// Only what a process sent is passed on: what the terminal sends (Ctrl-C, a hangup) goes
// to its whole foreground group, the program included, and would otherwise come twice.
void PassOn(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code > 0) return;
  const int saved = errno;
  if (const pid_t child = thePassedTo; child > 0) {
    ::kill(child, signal);
  } else {
    thePending = signal;
  }
  errno = saved;
}

// While it lives, the three signals are passed to the child named in thePassedTo. They
// are held back from the fork until the child's id is known, so that none that came in
// between is lost: the child is given the defaults back before it runs the program.
class SignalsPassed {
 public:
  explicit SignalsPassed(bool active) : active_(active) {
    if (!active_) return;
    sigset_t passed;
    sigemptyset(&passed);
    for (const int signal : kPassedSignals) sigaddset(&passed, signal);
    ::sigprocmask(SIG_BLOCK, &passed, &before_);
    struct sigaction action = {};
    action.sa_sigaction = PassOn;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kPassedSignals); ++i) {
      ::sigaction(kPassedSignals[i], nullptr, &previous_[i]);
      // A signal the parent told us to ignore is ignored by the program too, as it inherits.
      if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kPassedSignals[i], &action, nullptr);
    }
  }
  ~SignalsPassed() {
    if (!active_) return;
    for (std::size_t i = 0; i < std::size(kPassedSignals); ++i) ::sigaction(kPassedSignals[i], &previous_[i], nullptr);
    thePassedTo = 0;
    thePending = 0;
    ::sigprocmask(SIG_SETMASK, &before_, nullptr);
  }
  SignalsPassed(const SignalsPassed&) = delete;
  SignalsPassed& operator=(const SignalsPassed&) = delete;

  // In the child, before exec: the defaults and the mask it had. Async-signal-safe.
  void RestoreInChild() const {
    if (!active_) return;
    for (std::size_t i = 0; i < std::size(kPassedSignals); ++i) {
      if (previous_[i].sa_handler == SIG_IGN) continue;
      struct sigaction fallback = {};
      fallback.sa_handler = SIG_DFL;
      ::sigaction(kPassedSignals[i], &fallback, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &before_, nullptr);
  }

  // In the parent, once the child is known: what was held back goes to it now.
  void PassTo(pid_t child) {
    if (!active_) return;
    thePassedTo = child;
    if (const int pending = thePending; pending != 0) ::kill(child, pending);
    sigset_t passed;
    sigemptyset(&passed);
    for (const int signal : kPassedSignals) sigaddset(&passed, signal);
    ::sigprocmask(SIG_UNBLOCK, &passed, nullptr);
  }

 private:
  bool active_;
  sigset_t before_{};
  struct sigaction previous_[std::size(kPassedSignals)] = {};
};

// The program as our own child, waited for: its status once the pipe says it runs.
UINT StartAndWait(const std::string& program, std::vector<std::string>& words, int& exitStatus, bool passSignals) {
  std::vector<char*> argv = ArgumentsOf(words);
  pid_t child = -1;
  int readEnd = -1;
  SignalsPassed signals(passSignals);
  const bool forked = ForkWithChannel(child, readEnd, [&](int writeEnd) {
    signals.RestoreInChild();
    ::execve(program.c_str(), argv.data(), environ);
    ReportAndExit(writeEnd, errno, 127);
  });
  if (!forked) return kExecOutOfMemory;
  signals.PassTo(child);
  const UINT outcome = OutcomeOf(readEnd);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      status = 0;
      break;
    }
  }
  if (outcome == kExecStarted) {
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
  }
  return outcome;
}

// The command line's words, its program found as a person's shell would find it: 0, or
// why it cannot be started.
UINT ResolveCommand(const char* commandLine, std::vector<std::string>& words) {
  words = SplitCommandLine(commandLine);
  if (words.empty() || words[0].empty()) return kExecFileNotFound;
  std::string program;
  if (const UINT problem = FindProgram(words[0], program)) return problem;
  words[0] = program;
  return 0;
}

}  // namespace

UINT RunAndWait(const char* commandLine, int& exitStatus) {
  std::vector<std::string> words;
  if (const UINT problem = ResolveCommand(commandLine, words)) return problem;
  return StartAndWait(words[0], words, exitStatus, false);
}

UINT RunAndWaitPassingSignals(const char* commandLine, int& exitStatus) {
  std::vector<std::string> words;
  if (const UINT problem = ResolveCommand(commandLine, words)) return problem;
  return StartAndWait(words[0], words, exitStatus, true);
}

UINT WinExec(const char* commandLine, UINT /*showCommand*/) {
  std::vector<std::string> words;
  if (const UINT problem = ResolveCommand(commandLine, words)) return problem;
  return Start(words[0], words);
}

}  // namespace win
