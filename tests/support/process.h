// Running the project's programs from tests: arguments, environment, captured output.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;  // 128 + signal number when it was killed
  std::string out;
  std::string err;
  int ErrLines() const;
};

// Runs program with args in a new session (so it has no terminal to prompt on), with
// standard input from /dev/null and the environment plus the given NAME=value pairs
// (and without VARKSTONE_PASSWORD unless given).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {});

// The directory that holds the project's programs.
std::string ProgramDirectory();

// Runs program on a new pseudo-terminal (its controlling terminal) and answers each
// prompt in turn: waits until the terminal shows the prompt's text, then types the
// answer and Enter. Everything the terminal showed is returned in out.
struct PromptAnswer {
  std::string prompt;
  std::string answer;
};
ProgramRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<PromptAnswer>& answers);
