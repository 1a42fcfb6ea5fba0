// Where the command-line front ends take a password from: a file, the environment, or the terminal.
//
// Never from a command-line argument, which every user of the machine can read.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace host {

inline constexpr const char* kPasswordVariable = "VARKSTONE_PASSWORD";

// A password file's first line may be this long at most: far more than any password
// box keeps, and little enough that a file without line ends is never read whole.
inline constexpr std::size_t kLongestPasswordLine = 256;

// Why a password will not do, or an empty text when it will.
using PasswordCheck = std::function<std::string(const std::string& password)>;

struct PasswordSource {
  const char* file = nullptr;  // --password-file: its first line, without the line end
  bool confirm = false;        // a terminal prompt asks twice, and both must agree
  PasswordCheck check;         // applied to the password from any source; at a prompt
                               // that asks twice, before the second question
};

// Takes VARKSTONE_PASSWORD out of the environment and keeps its value for
// ObtainPassword, the variable's bytes overwritten: no program started later and no
// environment block made later sees the password. Called first thing in main.
void AdoptPasswordVariable();

// Whether VARKSTONE_PASSWORD gave a password (adopted, or still in the environment).
bool PasswordVariableGiven();

// Takes the password from the file if one is named, else from VARKSTONE_PASSWORD, else
// from a prompt on the terminal without echo. The file must be a regular file whose
// first line is at most kLongestPasswordLine bytes. False with a one-line reason
// otherwise, or when the check refuses the password.
bool ObtainPassword(const PasswordSource& source, std::string& password, std::string& error);

}  // namespace host
