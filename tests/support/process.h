// Running the project's programs from tests: arguments, environment, captured output.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;  // 128 + signal number when it was killed
  std::string out;
  std::string err;
  int ErrLines() const;
};

// Whether a run ends when the program has ended, or only once every program it started
// has ended too: then they all inherit a pipe that the test reads to its end, so that
// what a started command leaves behind (a marker file, say) is there or never will be.
enum class Descendants { Ignored, Awaited };

// Whether a started program runs at once, or waits stopped until the test lets it go on
// (HoldWhen): a test that catches it in the middle of its work so cannot miss its start,
// however the machine schedules the two.
enum class Begin { Running, Stopped };

class SyscallHold;

// Runs program with args in a new session (so it has no terminal to prompt on), with
// standard input from /dev/null and the environment plus the given NAME=value pairs
// (and without VARKSTONE_PASSWORD unless given).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {},
                      Descendants descendants = Descendants::Ignored);

// A program started as RunProgram starts it, left running: the test may signal it
// (stop, continue, interrupt) before Finish waits for it and collects what it wrote.
// Destroying one that was not finished kills it.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment = {}, Descendants descendants = Descendants::Ignored,
                 Begin begin = Begin::Running);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  int pid() const { return pid_; }
  void Signal(int signal) const;

  // Lets a program begun Stopped run, traced (tests/support/syscall_hold.h), until one of
  // its threads is about to write and done says yes: the program is then held there, so
  // that a signal sent now meets it in the middle of that work, until LetGo or Finish.
  // Whether done said yes before the program ended.
  bool HoldWhen(const std::function<bool()>& done);
  void LetGo();

  ProgramRun Finish();

 private:
  int pid_ = -1;
  std::unique_ptr<SyscallHold> hold_;
  int endedStatus_ = -1;  // the status the hold took, when the program ended while held
  int descendantsPipe_ = -1;  // the read end, when they are awaited
  std::string outPath_;
  std::string errPath_;
};

// The signals whose default action ends a process, as tests send them to a program in
// the middle of its work: the terminal's, and those only a program or the system sends.
struct EndingSignal {
  const char* name;
  int signal;
};
extern const std::vector<EndingSignal> kEndingSignals;
void PrintTo(const EndingSignal& ending, std::ostream* out);

// The directory that holds the project's programs.
std::string ProgramDirectory();

// varkstone-build's arguments with --legacy in front when they choose no encryption
// (--strong, --legacy or --no-encrypt): the fixtures that build archives for a test mean
// the legacy format unless they say otherwise, as they did before strong became the default.
std::vector<std::string> LegacyUnlessChosen(std::vector<std::string> args);

// Runs varkstone-build as RunProgram does, with LegacyUnlessChosen's arguments.
ProgramRun RunBuilder(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});

// Runs program on a new pseudo-terminal (its controlling terminal) and answers each
// prompt in turn: waits until the terminal shows the prompt's text after the previous
// answer, then types the answer and Enter. Everything the terminal showed is returned in out.
struct PromptAnswer {
  std::string prompt;
  std::string answer;
};
ProgramRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<PromptAnswer>& answers, Descendants descendants = Descendants::Ignored);
