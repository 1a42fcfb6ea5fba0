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
