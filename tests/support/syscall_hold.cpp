// Holding a running program at a system call: ptrace's system-call stops, thread by thread.
//
// Every thread is seized with PTRACE_SEIZE (threads it starts later are seized with it,
// PTRACE_O_TRACECLONE) and resumed with PTRACE_SYSCALL, so that it stops on entering and
// on leaving each call. Of the stops a tracer sees, only three kinds matter here: a
// system-call stop (SIGTRAP | 0x80), where the test may hold the thread; an event stop
// (a new thread, exec, a group-stop or our own interrupt), after which the thread goes on
// as it was; and a signal-delivery stop, where the signal is handed on unchanged, so the
// program meets every signal as it would untraced.
#include "tests/support/syscall_hold.h"

#include <dirent.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kSystemCallStop = SIGTRAP | 0x80;
constexpr long kOptions = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;

// The program's threads as the system lists them now.
std::set<pid_t> ThreadsOf(pid_t pid) {
  std::set<pid_t> threads;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* directory = ::opendir(tasks.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      if (entry->d_name[0] != '.') threads.insert(static_cast<pid_t>(std::atoi(entry->d_name)));
    }
    ::closedir(directory);
  }
  return threads;
}

// The next stop or end of a traced thread, as waitpid(-1) gives it: the thread, or -1 when
// nothing came before the deadline. A program that never reaches what a test holds it
// for, or a stop that never comes, fails the test instead of hanging it.
pid_t NextReport(int& status, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const pid_t thread = ::waitpid(-1, &status, __WALL | WNOHANG);
    if (thread > 0) return thread;
    if (thread < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

constexpr auto kLongestWait = std::chrono::seconds(60);

bool EnteringCall(pid_t thread, SystemCall& call) {
  __ptrace_syscall_info info{};
  if (::ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof info, &info) <= 0) return false;
  if (info.op != PTRACE_SYSCALL_INFO_ENTRY) return false;
  call.thread = thread;
  call.number = static_cast<long>(info.entry.nr);
  for (int i = 0; i < 6; ++i) call.arguments[i] = info.entry.args[i];
  return true;
}

}  // namespace

bool SyscallHold::Seize(pid_t pid) {
  leader_ = pid;
  // A thread started while the others are seized is seized with its parent; those listed
  // again until no new one appears.
  for (;;) {
    bool added = false;
    for (const pid_t thread : ThreadsOf(pid)) {
      if (threads_.count(thread) != 0) continue;
      if (::ptrace(PTRACE_SEIZE, thread, nullptr, kOptions) != 0) return false;
      threads_.insert(thread);
      added = true;
    }
    if (!added) break;
  }
  for (const pid_t thread : threads_) ::ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr);
  // A program stopped by SIGSTOP goes on once held: from now on this side decides.
  ::kill(pid, SIGCONT);
  return !threads_.empty();
}

void SyscallHold::Resume(pid_t thread, int signal) {
  stopped_.erase(thread);
  ::ptrace(PTRACE_SYSCALL, thread, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
}

// One stop of thread: true when it is a call that held holds (the thread stays stopped).
bool SyscallHold::TakeStop(pid_t thread, int status, const std::function<bool(const SystemCall&)>& held) {
  if (WIFEXITED(status) || WIFSIGNALED(status)) {
    threads_.erase(thread);
    stopped_.erase(thread);
    if (thread == leader_) ended_ = status;
    return false;
  }
  if (!WIFSTOPPED(status)) return false;
  stopped_.insert(thread);
  const int signal = WSTOPSIG(status);
  const int event = status >> 16;
  if (event == PTRACE_EVENT_CLONE) {
    unsigned long started = 0;
    if (::ptrace(PTRACE_GETEVENTMSG, thread, nullptr, &started) == 0) threads_.insert(static_cast<pid_t>(started));
  }
  if (signal == kSystemCallStop) {
    SystemCall call;
    if (EnteringCall(thread, call)) {
      call.leader = thread == leader_;
      if (held && held(call)) return true;
    }
    Resume(thread, 0);
  } else {
    Resume(thread, event != 0 ? 0 : signal);
  }
  return false;
}

bool SyscallHold::RunUntil(const std::function<bool(const SystemCall&)>& held) {
  for (const pid_t thread : std::set<pid_t>(stopped_)) Resume(thread, 0);
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  while (!ended_) {
    int status = 0;
    const pid_t thread = NextReport(status, deadline);
    if (thread < 0) return false;
    if (threads_.count(thread) == 0 && thread != leader_) {
      // A thread that reports before its parent's clone event does: it is ours.
      if (!WIFSTOPPED(status)) continue;
      threads_.insert(thread);
    }
    if (TakeStop(thread, status, held)) return true;
  }
  return false;
}

bool SyscallHold::Release() {
  if (threads_.empty()) return true;
  for (const pid_t thread : threads_) {
    if (stopped_.count(thread) == 0) ::ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr);
  }
  // A thread can only be let go in a stop: every running one is interrupted and let go at
  // the stop it reports, with the signal it was being given, if any.
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  bool released = true;
  while (!threads_.empty()) {
    for (const pid_t thread : std::set<pid_t>(stopped_)) {
      ::ptrace(PTRACE_DETACH, thread, nullptr, nullptr);
      stopped_.erase(thread);
      threads_.erase(thread);
    }
    if (threads_.empty()) break;
    int status = 0;
    const pid_t thread = NextReport(status, deadline);
    if (thread < 0) {
      released = false;
      break;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      threads_.erase(thread);
      if (thread == leader_) ended_ = status;
      continue;
    }
    if (threads_.count(thread) == 0) threads_.insert(thread);
    const int signal = WSTOPSIG(status);
    const bool handsOnSignal = (status >> 16) == 0 && signal != kSystemCallStop;
    ::ptrace(PTRACE_DETACH, thread, nullptr, reinterpret_cast<void*>(static_cast<long>(handsOnSignal ? signal : 0)));
    threads_.erase(thread);
  }
  threads_.clear();
  stopped_.clear();
  return released;
}

bool IsWrite(const SystemCall& call) {
  switch (call.number) {
    case SYS_write:
    case SYS_writev:
    case SYS_pwrite64:
    case SYS_pwritev:
    case SYS_pwritev2: return true;
    default: return false;
  }
}

bool LooksForInput(const SystemCall& call) {
  switch (call.number) {
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_select
    case SYS_select:
#endif
    case SYS_ppoll:
    case SYS_pselect6: return true;
    case SYS_read: return call.arguments[0] == 0;
    default: return false;
  }
}
