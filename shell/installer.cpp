// An installer's run: its private directory and its command.
#include "shell/installer.h"

#include "destination/directory.h"
#include "destination/run_destination.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/exec.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/private_directory.h"
#include "platform/user/driver.h"

namespace {

bool theKeepAsked = false;
std::string theDirectory;  // host path of the run's private directory; empty when none is made

// The place the directory goes under, and how messages name it: "TEMP names X", or the
// Windows directory's stand-in when TEMP is not set.
std::string TempPlace(char (&path)[kPathSize]) {
  GetTempOrWindowsDirectory(path);
  return TempVariableSet() ? std::string("TEMP names ") + path + "," : std::string("the temporary directory ") + path + ",";
}

}  // namespace

void AskToKeepInstallerDirectory() { theKeepAsked = true; }

std::string TempDirectoryProblem() {
  char path[kPathSize];
  const std::string place = TempPlace(path);
  if (path[0] == '\0') return "TEMP is longer than " + std::to_string(kPathSize - 1) + " characters";
  std::uint16_t attributes = 0;
  if (!GetPathAttributes(path, attributes)) {
    const std::string reason = host::LastSystemReason();
    return place + " a directory that does not exist (" + reason + ")";
  }
  if ((attributes & win::kAttributeDirectory) == 0) return place + " which is not a directory";
  return "";
}

bool EnterInstallerDirectory(std::string& why) {
  why = TempDirectoryProblem();
  if (!why.empty()) return false;
  char path[kPathSize];
  TempPlace(path);
  const std::string parent = win::HostPath(path);
  std::string made;
  std::string reason;
  if (!win::MakePrivateDirectory(parent.c_str(), made, reason)) {
    why = "a new directory cannot be made in " + parent + " (" + reason + ")";
    return false;
  }
  theDirectory = made;
  if (made.size() < kPathSize && ChangeToDirectory(made.c_str()) && HoldDestination()) return true;
  why = made + " cannot be entered (" + host::LastSystemReason() + ")";
  EndDestinationRun(false);
  std::string ignored;
  win::RemoveDirectoryTree(made.c_str(), ignored);
  theDirectory.clear();
  return false;
}

const std::string& InstallerDirectory() { return theDirectory; }

StatusCode RunInstallerCommand(const char* command, int& exitStatus, void (*announce)(const char* command)) {
  if (!EnterHeldDestination()) return ExecFailed;
  if (announce != nullptr) announce(command);
  win::driver::LendTerminal(true);
  const win::UINT started = win::RunAndWaitPassingSignals(command, exitStatus);
  win::driver::LendTerminal(false);
  return started == win::kExecStarted ? Ok : ExecFailed;
}

InstallerDirectoryEnd FinishInstallerDirectory(InstallerFlags installer, bool extracted) {
  InstallerDirectoryEnd end;
  if (theDirectory.empty()) return end;
  end.made = true;
  end.path = theDirectory;
  end.kept = extracted && (theKeepAsked || (installer & KeepByDefault) != 0);
  theDirectory.clear();
  if (!end.kept) win::RemoveDirectoryTree(end.path.c_str(), end.problem);
  return end;
}

std::string DescribeInstallerEnd(const InstallerDirectoryEnd& end) {
  if (!end.made) return "";
  if (end.kept) return "The files stay in " + end.path + ".";
  if (!end.problem.empty()) return "The temporary directory " + end.path + " could not be removed whole: " + end.problem + ".";
  return "";
}
