// Running the project's programs from tests.
#include "tests/support/process.h"

#include "tests/support/syscall_hold.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "VARKSTONE_PASSWORD=", 19) != 0) environment.emplace_back(*variable);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A sanitized program that met a fault ends with the sanitizers' own exit code; the test
// fails then, even one that only expects some failure of the program.
int ExitCodeOf(int status, const std::string& shown) {
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#ifdef VARKSTONE_SANITIZER_EXIT_CODE
  if (code == VARKSTONE_SANITIZER_EXIT_CODE) ADD_FAILURE() << "sanitizer report from a program the test started:\n" << shown;
#else
  (void)shown;
#endif
  return code;
}

// The pipe that the program's descendants inherit: both ends closed on exec in this
// process, the write end left open for the program's child alone. -1 in both when the
// descendants are not awaited.
struct DescendantsPipe {
  int read = -1;
  int write = -1;
};

DescendantsPipe OpenDescendantsPipe(Descendants descendants) {
  DescendantsPipe pipe;
  int ends[2];
  if (descendants == Descendants::Awaited && ::pipe2(ends, O_CLOEXEC) == 0) pipe = {ends[0], ends[1]};
  return pipe;
}

// In the forked child, before exec.
void HandDown(const DescendantsPipe& pipe) {
  if (pipe.write >= 0) ::fcntl(pipe.write, F_SETFD, 0);
}

// After the fork, in the test: only the program and what it starts hold the write end.
int KeepReadEnd(const DescendantsPipe& pipe) {
  if (pipe.write >= 0) ::close(pipe.write);
  return pipe.read;
}

// Reads the pipe to its end: every process that inherited it has ended or closed it.
// A descendant still running after half a minute is a failure, not a hang.
void AwaitDescendants(int& readEnd) {
  if (readEnd < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buffer[64];
  for (;;) {
    pollfd ready{readEnd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, 100);
    if (polled > 0 && ::read(readEnd, buffer, sizeof buffer) <= 0) break;
    if (polled < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "a program that the program started was still running after 30 s";
      break;
    }
  }
  ::close(readEnd);
  readEnd = -1;
}

}  // namespace

int ProgramRun::ErrLines() const { return static_cast<int>(std::count(err.begin(), err.end(), '\n')); }

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& environment, Descendants descendants,
                               Begin begin) {
  char outPath[] = "/tmp/varkstone-out-XXXXXX";
  char errPath[] = "/tmp/varkstone-err-XXXXXX";
  const int out = ::mkstemp(outPath);
  const int err = ::mkstemp(errPath);
  outPath_ = outPath;
  errPath_ = errPath;
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = ChildEnvironment(environment);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);
  const DescendantsPipe pipe = OpenDescendantsPipe(descendants);

  pid_ = ::fork();
  if (pid_ == 0) {
    HandDown(pipe);
    ::setsid();
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (begin == Begin::Stopped) ::raise(SIGSTOP);
    ::execve(program.c_str(), argvPointers.data(), envpPointers.data());
    ::_exit(127);
  }
  // Stopped before it runs a line of the program, so that no SIGCONT can come first.
  int status = 0;
  if (begin == Begin::Stopped && pid_ > 0) ::waitpid(pid_, &status, WUNTRACED);
  ::close(out);
  ::close(err);
  descendantsPipe_ = KeepReadEnd(pipe);
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Finish();
  }
}

void StartedProgram::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

bool StartedProgram::HoldWhen(const std::function<bool()>& done) {
  if (pid_ <= 0) return false;
  if (!hold_) {
    hold_ = std::make_unique<SyscallHold>();
    if (!hold_->Seize(pid_)) {
      ADD_FAILURE() << "cannot trace the program: " << std::strerror(errno);
      return false;
    }
  }
  return hold_->RunUntil([&](const SystemCall& call) { return IsWrite(call) && done(); });
}

void StartedProgram::LetGo() {
  if (!hold_) return;
  if (!hold_->Release()) {
    ADD_FAILURE() << "the traced program could not be let go; it is ended";
    ::kill(pid_, SIGKILL);
  }
  if (hold_->Ended()) endedStatus_ = *hold_->Ended();
  hold_.reset();
}

ProgramRun StartedProgram::Finish() {
  ProgramRun run;
  if (pid_ <= 0) return run;
  LetGo();
  int status = endedStatus_;
  if (endedStatus_ < 0) ::waitpid(pid_, &status, 0);
  pid_ = -1;
  AwaitDescendants(descendantsPipe_);
  run.out = Slurp(outPath_);
  run.err = Slurp(errPath_);
  run.exitCode = ExitCodeOf(status, run.err);
  ::unlink(outPath_.c_str());
  ::unlink(errPath_.c_str());
  return run;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, Descendants descendants) {
  return StartedProgram(program, args, environment, descendants).Finish();
}

const std::vector<EndingSignal> kEndingSignals = {
    {"Interrupt", SIGINT},   {"Terminate", SIGTERM},  {"HangUp", SIGHUP},
    {"Quit", SIGQUIT},       {"BrokenPipe", SIGPIPE}, {"FileTooLarge", SIGXFSZ},
    {"Alarm", SIGALRM},      {"User1", SIGUSR1},      {"User2", SIGUSR2},
};

void PrintTo(const EndingSignal& ending, std::ostream* out) { *out << ending.name; }


std::string ProgramDirectory() { return VARKSTONE_PROGRAM_DIR; }

std::vector<std::string> LegacyUnlessChosen(std::vector<std::string> args) {
  const auto chooses = [](const std::string& arg) {
    return arg == "--strong" || arg == "--legacy" || arg == "--no-encrypt";
  };
  if (std::none_of(args.begin(), args.end(), chooses)) args.insert(args.begin(), "--legacy");
  return args;
}

ProgramRun RunBuilder(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  return RunProgram(ProgramDirectory() + "/varkstone-build", LegacyUnlessChosen(args), environment);
}

namespace {

// Reads what the terminal shows until it shows text at or after from, or the program ends.
bool WaitFor(int terminal, const std::string& text, std::string& shown, std::size_t from) {
  for (int polls = 0; polls < 1000; ++polls) {
    if (shown.find(text, from) != std::string::npos) return true;
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 10) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) return false;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  return false;
}

// Reads what the terminal shows. A program that got all its answers is read until it
// has ended (the terminal reads nothing more), however slowly it writes on a loaded
// machine, for at most 30 s; one still waiting for an answer, until a pause of 100 ms.
void Drain(int terminal, std::string& shown, bool untilEnd) {
  char buffer[256];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) {
      if (untilEnd) continue;
      return;
    }
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) return;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

ProgramRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<PromptAnswer>& answers, Descendants descendants) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = ChildEnvironment({});
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);

  const DescendantsPipe pipe = OpenDescendantsPipe(descendants);
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    HandDown(pipe);
    ::execve(program.c_str(), argvPointers.data(), envpPointers.data());
    ::_exit(127);
  }
  int descendantsPipe = KeepReadEnd(pipe);
  ProgramRun run;
  std::size_t answered = 0;
  std::size_t newText = 0;  // a prompt shown again after an answer is a new one
  for (const PromptAnswer& step : answers) {
    if (!WaitFor(terminal, step.prompt, run.out, newText)) break;
    ++answered;
    const std::string typed = step.answer + "\r";
    if (::write(terminal, typed.data(), typed.size()) < 0) break;
    run.out += "<typed>";  // marks where the answer went, so an echo would stand out after it
    newText = run.out.size();
  }
  Drain(terminal, run.out, answered == answers.size());
  if (answered < answers.size()) ::kill(child, SIGKILL);  // it never asked: do not wait forever
  int status = 0;
  ::waitpid(child, &status, 0);
  AwaitDescendants(descendantsPipe);
  ::close(terminal);
  run.exitCode = ExitCodeOf(status, run.out);
  return run;
}
