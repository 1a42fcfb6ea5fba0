// Where the command-line front ends take a password from.
#include "platform/host/password_input.h"

#include <cstdlib>
#include <cstdio>

#include "platform/host/console.h"
#include "platform/kernel/secrets.h"

namespace host {
namespace {

bool ReadFirstLine(const char* path, std::string& line, std::string& error) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) {
    error = std::string("cannot read the password file ") + path;
    return false;
  }
  for (int c = std::getc(in); c != EOF && c != '\n'; c = std::getc(in)) win::AppendSecret(line, static_cast<char>(c));
  std::fclose(in);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool Prompt(bool confirm, std::string& password, std::string& error) {
  if (!ReadSecretLine("Password: ", password)) {
    error = "no password: use --password-file or " + std::string(kPasswordVariable) +
            ", or run on a terminal";
    return false;
  }
  if (!confirm) return true;
  std::string again;
  const bool same = ReadSecretLine("Repeat the password: ", again) && again == password;
  ForgetSecret(again);
  if (!same) {
    ForgetSecret(password);
    error = "the two passwords differ";
    return false;
  }
  return true;
}

}  // namespace

bool ObtainPassword(const PasswordSource& source, std::string& password, std::string& error) {
  if (source.file != nullptr) return ReadFirstLine(source.file, password, error);
  if (const char* value = std::getenv(kPasswordVariable)) {
    password = value;
    return true;
  }
  return Prompt(source.confirm, password, error);
}

}  // namespace host
