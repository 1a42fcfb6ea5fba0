// Test guards that put the process's environment and working directory back as they were.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/kernel/drives.h"

// Sets and unsets environment variables for one test; every name touched gets its
// old value (or its absence) back at the end.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  void Set(const std::string& name, const std::string& value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  void Unset(const std::string& name) {
    Remember(name);
    ::unsetenv(name.c_str());
  }

 private:
  void Remember(const std::string& name) {
    if (saved_.count(name) != 0) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

// Restores the host's working directory and forgets the drive table's state, both
// when the test starts (so it starts on C: in the directory it was run from) and ends.
class ScopedWorkingDirectory {
 public:
  ScopedWorkingDirectory() : saved_(Current()) { win::drives::Reset(); }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
  ~ScopedWorkingDirectory() {
    if (::chdir(saved_.c_str()) != 0) std::abort();  // every later test would run elsewhere
    win::drives::Reset();
  }

  static std::string Current() {
    char* text = ::getcwd(nullptr, 0);
    std::string directory = text != nullptr ? text : "";
    std::free(text);
    return directory;
  }

 private:
  std::string saved_;
};

// A host path as the host's working directory spells it (symbolic links resolved).
inline std::string PhysicalPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  std::string physical = resolved != nullptr ? resolved : path;
  std::free(resolved);
  return physical;
}

// C:\a\b for /a/b.
inline std::string DriveFormOfHostPath(const std::string& host) {
  std::string text = "C:" + host;
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}
