// Where the command-line front ends take a password from: a file, the environment, or the terminal.
//
// Never from a command-line argument, which every user of the machine can read.
#pragma once

#include <string>

namespace host {

inline constexpr const char* kPasswordVariable = "VARKSTONE_PASSWORD";

struct PasswordSource {
  const char* file = nullptr;  // --password-file: its first line, without the line end
  bool confirm = false;        // a terminal prompt asks twice, and both must agree
};

// Takes the password from the file if one is named, else from VARKSTONE_PASSWORD, else
// from a prompt on the terminal without echo. False with a one-line reason otherwise.
bool ObtainPassword(const PasswordSource& source, std::string& password, std::string& error);

}  // namespace host
