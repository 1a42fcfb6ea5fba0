// The stub under test, for each system it is built for.
#include "tests/support/stub_runner.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

// qemu-user for aarch64 on PATH; empty when there is none.
std::string QemuProgram() {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    for (const char* name : {"qemu-aarch64-static", "qemu-aarch64"}) {
      const std::string candidate = directory + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "";
}

// Lines such as "0044:err:winediag:..." or "0094:fixme:hid:...": a wineserver that a run
// starts afresh starts the prefix's own services, which write to the stderr they
// inherit from it whatever WINEDEBUG says. They are Wine's, not the stub's.
bool IsWineDiagnostic(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon != 4 || line.find_first_not_of("0123456789abcdef") != 4) return false;
  for (const char* channel : {"err:", "fixme:", "warn:", "trace:"}) {
    if (line.compare(5, std::strlen(channel), channel) == 0) return true;
  }
  return false;
}

std::string WithoutWineDiagnostics(const std::string& err) {
  std::string kept;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (!IsWineDiagnostic(line)) kept += line + (lines.eof() ? "" : "\n");
  }
  return kept;
}

}  // namespace

const StubRunner& StubRunner::Native() {
  static const StubRunner runner("Native", Kind::Native);
  return runner;
}

const StubRunner& StubRunner::Wine() {
  static const StubRunner runner("Wine", Kind::Wine);
  return runner;
}

const StubRunner& StubRunner::Qemu() {
  static const StubRunner runner("Qemu", Kind::Qemu);
  return runner;
}

std::string StubRunner::Missing() const {
  switch (kind_) {
    case Kind::Native:
      return "";
    case Kind::Wine:
      if (!std::filesystem::exists(Stub())) return "this build made no windows-x86_64 stub (no mingw-w64)";
      if (std::string(VARKSTONE_WINE).empty()) return "no wine64 to run the Windows stub (Debian's wine64)";
      return "";
    case Kind::Qemu:
      if (!std::filesystem::exists(Stub())) {
        return "this build made no linux-aarch64 stub (no aarch64 cross compiler, or a sanitized build)";
      }
      if (QemuProgram().empty()) return "no qemu-aarch64-static on PATH (Debian's qemu-user-static)";
      return "";
  }
  return "";
}

std::string StubRunner::Stub() const {
  switch (kind_) {
    case Kind::Wine:
      return ProgramDirectory() + "/varkstone-stub-windows-x86_64.exe";
    case Kind::Qemu:
      return ProgramDirectory() + "/varkstone-stub-aarch64";
    case Kind::Native:
      break;
  }
  return ProgramDirectory() + "/varkstone-stub";
}

std::vector<std::string> StubRunner::ForSystem() const {
  switch (kind_) {
    case Kind::Wine:
      return {"--for", "windows-x86_64"};
    case Kind::Qemu:
      return {"--for", "linux-aarch64"};
    case Kind::Native:
      break;
  }
  return {};  // the builder's default: its own stub, the sanitized one in a sanitized build
}

std::string StubRunner::HostPath(const std::string& path) const {
  if (kind_ != Kind::Wine || path.empty() || path[0] != '/') return path;
  std::string drive = "Z:" + path;
  for (char& c : drive) c = c == '/' ? '\\' : c;
  return drive;
}

std::vector<std::string> StubRunner::CommandFor(const std::string& program,
                                                const std::vector<std::string>& args) const {
  std::vector<std::string> command;
  if (kind_ == Kind::Wine) command.push_back(VARKSTONE_WINE);
  if (kind_ == Kind::Qemu) command.push_back(QemuProgram());
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

ProgramRun StubRunner::Run(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, Descendants descendants) const {
  if (kind_ == Kind::Native) return RunProgram(program, args, environment, descendants);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  if (kind_ == Kind::Qemu) return RunProgram(QemuProgram(), all, environment, descendants);
  // The wineserver a run may start outlives it by seconds, so descendants are never
  // awaited under Wine: its rows start no command.
  ProgramRun run = RunProgram(VARKSTONE_WINE, all, environment, Descendants::Ignored);
  // A Windows console program ends its lines with CR LF, as its users' tools expect.
  for (std::string* text : {&run.out, &run.err}) {
    for (std::size_t at = text->find("\r\n"); at != std::string::npos; at = text->find("\r\n", at)) text->erase(at, 1);
  }
  run.err = WithoutWineDiagnostics(run.err);
  return run;
}

std::string StubRunner::OnlyOnLinux(const char* what) const {
  if (kind_ != Kind::Wine || what == nullptr) return "";
  return std::string("the Windows stub has no ") + what;
}
