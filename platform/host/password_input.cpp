// Where the command-line front ends take a password from.
#include "platform/host/password_input.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/host/console.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/host_process.h"
#include "platform/kernel/secrets.h"

namespace host {
namespace {

// VARKSTONE_PASSWORD's value once AdoptPasswordVariable has taken it out of the environment.
std::optional<std::string>& Adopted() {
  static std::optional<std::string> adopted;
  return adopted;
}

// Reads no more than the longest line allowed and its line end, so that a file
// without line breaks (any binary file) is refused after a few hundred bytes.
bool ReadFirstLine(const char* path, std::string& line, std::string& error) {
  error.clear();
  const std::string named = std::string("the password file ") + path;
  constexpr std::size_t kLimit = kLongestPasswordLine + 2;  // the line, CR and LF
  std::string head;
  std::string reason;
  if (!ReadRegularFileHead(path, kLimit, head, reason)) {
    win::WipeSecret(head);
    error = "cannot read " + named + " (" + reason + ")";
    return false;
  }
  const std::size_t got = head.size();
  const std::size_t end = head.find('\n');
  const bool cut = end == std::string::npos && got == kLimit;
  line.assign(head, 0, end);
  win::WipeSecret(head);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (error.empty() && (cut || line.size() > kLongestPasswordLine)) {
    error = "the first line of " + named + " is longer than " + std::to_string(kLongestPasswordLine) + " bytes";
  }
  if (!error.empty()) win::WipeSecret(line);
  return error.empty();
}

bool Prompt(const PasswordSource& source, std::string& password, std::string& error) {
  if (!ReadSecretLine("Password: ", password)) {
    error = "no password: use --password-file or " + std::string(kPasswordVariable) +
            ", or run on a terminal";
    return false;
  }
  if (!source.confirm) return true;
  // A password that will be refused anyway is said so before it is typed again.
  if (source.check) error = source.check(password);
  if (!error.empty()) {
    win::WipeSecret(password);
    return false;
  }
  std::string again;
  const bool same = ReadSecretLine("Repeat the password: ", again) && again == password;
  win::WipeSecret(again);
  if (!same) {
    win::WipeSecret(password);
    error = "the two passwords differ";
    return false;
  }
  return true;
}

bool FromSource(const PasswordSource& source, std::string& password, std::string& error) {
  if (source.file != nullptr) return ReadFirstLine(source.file, password, error);
  if (Adopted()) {
    password = *Adopted();
    return true;
  }
  if (const char* value = std::getenv(kPasswordVariable); value != nullptr && value[0] != '\0') {
    password = value;
    return true;
  }
  return Prompt(source, password, error);
}

}  // namespace

void AdoptPasswordVariable() {
  char* value = std::getenv(kPasswordVariable);
  if (value == nullptr) return;
  // An empty value counts as none, but the command still does not see it.
  if (value[0] != '\0') Adopted() = std::string(value);
  win::WipeSecret(value, std::strlen(value));
  win::RemoveEnvironmentVariable(kPasswordVariable);
}

bool PasswordVariableGiven() {
  const char* value = std::getenv(kPasswordVariable);
  return Adopted() || (value != nullptr && value[0] != '\0');
}

bool ObtainPassword(const PasswordSource& source, std::string& password, std::string& error) {
  if (!FromSource(source, password, error)) return false;
  if (source.check) error = source.check(password);
  if (error.empty()) return true;
  win::WipeSecret(password);
  return false;
}

}  // namespace host
