// Running the real stub end to end: archives made by the real builder, a headless script playing the person.
//
// Each session has its own scratch directory:
//   archive.exe   the archive the builder made
//   password      its password, "secret"
//   script        the last script run
//   work/         the directory the stub is started in (its default destination)
//   dest/         a destination that exists
// Scripts name these places with placeholders, expanded before the run: {dest} and
// {work} as host paths, {dest-drive} and {work-drive} in the drive form that the
// destination field shows them in (C:\tmp\...).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace stub {

inline constexpr char kPassword[] = "secret";

// The steps of a person who types a destination and presses Start.
inline std::string StartAt(const std::string& destination) {
  return "wait dialog 101\ntype 20 " + destination + "\nclick 1\n";
}
inline const std::string kGivePassword = "wait dialog 102\ntype 20 secret\nclick 1\n";
inline const std::string kGiveWrongPassword = "wait dialog 102\ntype 20 Secret\nclick 1\n";
inline const std::string kAcknowledgeSuccess = "wait message 12\nanswer ok\n";

// C:\... for an absolute host path, as the drive table names it.
inline std::string DriveForm(const std::string& hostPath) {
  std::string text = "C:" + hostPath;
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

inline void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Sets or removes environment variables for the length of one run, in this process,
// so that the stub inherits them; RunProgram can only add variables.
class EnvironmentChange {
 public:
  explicit EnvironmentChange(const std::vector<std::string>& removed) {
    for (const std::string& name : removed) {
      const char* value = std::getenv(name.c_str());
      saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
      ::unsetenv(name.c_str());
    }
  }
  ~EnvironmentChange() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
    }
  }
  EnvironmentChange(const EnvironmentChange&) = delete;
  EnvironmentChange& operator=(const EnvironmentChange&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Runs from another working directory, and returns to this one afterwards.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingDirectory() { std::filesystem::current_path(saved_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

class StubSession {
 public:
  StubSession() {
    std::filesystem::create_directory(Work());
    std::filesystem::create_directory(Dest());
    WriteFileBytes(Path("password"), Bytes(kPassword, kPassword + std::strlen(kPassword)));
  }

  std::string Path(const std::string& name) const { return scratch_.File(name); }
  std::string Archive() const { return Path("archive.exe"); }
  std::string Work() const { return Path("work"); }
  std::string Dest() const { return Path("dest"); }

  // Makes archive.exe holding content under name, with the builder's options; false
  // (and the builder's complaint as a test failure) when it refuses.
  bool Build(const Bytes& content, const std::vector<std::string>& options, const std::string& name = "setup.exe") {
    WriteFileBytes(Path("content"), content);
    // The archive keeps the file's mode: a program is archived runnable, as whoever
    // ships one has it.
    const bool program = (content.size() >= 2 && content[0] == '#' && content[1] == '!') ||
                         (content.size() >= 4 && std::memcmp(content.data(), "\x7F" "ELF", 4) == 0);
    if (program) ::chmod(Path("content").c_str(), 0755);
    std::vector<std::string> args = {"--name", name, "-o", Archive()};
    const bool encrypted = std::find(options.begin(), options.end(), "--no-encrypt") == options.end();
    if (encrypted) args.insert(args.end(), {"--password-file", Path("password")});
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(Path("content"));
    const ProgramRun run = RunBuilder(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::filesystem::remove(Path("content"));
    return run.exitCode == 0;
  }

  // Makes archive.exe holding the tree docs/ with the files given (relative name,
  // content; their directories made on the way), with the builder's options.
  bool BuildTree(const std::vector<std::pair<std::string, Bytes>>& files, const std::vector<std::string>& options) {
    for (const auto& [name, content] : files) {
      std::filesystem::create_directories(std::filesystem::path(Path("docs/" + name)).parent_path());
      WriteFileBytes(Path("docs/" + name), content);
    }
    std::vector<std::string> args = {"-o", Archive(), "--password-file", Path("password")};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(Path("docs"));
    const ProgramRun run = RunProgram(ProgramDirectory() + "/varkstone-build", args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::filesystem::remove_all(Path("docs"));
    return run.exitCode == 0;
  }

  std::string Expand(std::string script) const {
    ReplaceAll(script, "{dest-drive}", DriveForm(Dest()));
    ReplaceAll(script, "{work-drive}", DriveForm(Work()));
    ReplaceAll(script, "{dest}", Dest());
    ReplaceAll(script, "{work}", Work());
    return script;
  }

  // Runs the archive without arguments from work/, the script playing the person, with
  // the environment plus the NAME=value pairs (placeholders expanded) and without the
  // variables named in removed. A command the stub started has ended too when this
  // returns, so what it leaves is final.
  ProgramRun Run(const std::string& script, const std::vector<std::string>& environment = {},
                 const std::vector<std::string>& removed = {}) const {
    return Start(script, environment, removed)->Finish();
  }

  // Starts the archive as Run does and leaves it running, or stopped before it begins.
  std::unique_ptr<StartedProgram> Start(const std::string& script, const std::vector<std::string>& environment = {},
                                        const std::vector<std::string>& removed = {},
                                        Begin begin = Begin::Running) const {
    WriteFileBytes(Path("script"), AsBytes(Expand(script)));
    std::vector<std::string> variables = {"VARKSTONE_SCRIPT=" + Path("script")};
    for (const std::string& variable : environment) variables.push_back(Expand(variable));
    const EnvironmentChange change(removed);
    const WorkingDirectory directory(Work());
    return std::make_unique<StartedProgram>(Archive(), arguments, variables, Descendants::Awaited, begin);
  }

  // The arguments Run and Start give the archive: none, for the dialogs, unless set.
  std::vector<std::string> arguments;

  static Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

 private:
  ScratchDirectory scratch_;
};

// The names in a directory, sorted; empty when it does not exist.
inline std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The permission bits of a file.
inline unsigned ModeOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// Everything the failure of a run needs to be read: its exit code and what it said.
inline std::string Transcript(const ProgramRun& run) {
  return "exit code " + std::to_string(run.exitCode) + "\nstdout:\n" + run.out + "\nstderr:\n" + run.err;
}

}  // namespace stub
