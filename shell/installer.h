// An installer's run, for the dialogs and the command line alike: a new private directory
// under TEMP as the destination, the command run there and waited for, the directory
// removed afterwards whatever the command left in it.
#pragma once

#include <string>

#include "common/status.h"
#include "shell/stub_config.h"

// Whether the configuration makes the stub an installer.
inline bool IsInstaller(const StubConfig& config) { return (config.installer & RunAsInstaller) != 0; }

// The stub's --keep: the private directory stays after the command, whatever the
// configuration says.
void AskToKeepInstallerDirectory();

// Why the directory that TEMP (else the Windows directory) names cannot take a new
// directory of ours: it does not exist or is no directory, said with its path, the
// variable and the system's reason. Empty when it is a directory. The environment is
// wrong then, not the person's choice, so it is said, not offered to be made.
std::string TempDirectoryProblem();

// Makes the private directory under TEMP (platform/kernel/private_directory.h), enters it
// and holds it as the run's destination (run_destination.h). False, with why, when TEMP
// is unusable or the directory cannot be made or entered; nothing is left made then.
bool EnterInstallerDirectory(std::string& why);

// The private directory's host path; empty before one is made.
const std::string& InstallerDirectory();

// Runs command in the held destination and waits for it, the interrupting signals passed
// on to it (exec.h). Ok once it has run, exitStatus its status; else ExecFailed.
StatusCode RunInstallerCommand(const char* command, int& exitStatus, void (*announce)(const char* command) = nullptr);

// What became of the private directory.
struct InstallerDirectoryEnd {
  bool made = false;     // one was made for this run
  bool kept = false;     // it stays, as asked
  std::string path;      // its host path
  std::string problem;   // what could not be removed, and why; empty when all went
};

// Ends the run's private directory: removes it and all it holds unless the extraction
// succeeded and the installer's word (KeepByDefault) or --keep keeps it; a run that
// extracted nothing, or was refused, takes back what it made. Once: a later call finds
// none made.
InstallerDirectoryEnd FinishInstallerDirectory(InstallerFlags installer, bool extracted);

// The lines that say what became of the directory: where it stays, or what could not be removed.
std::string DescribeInstallerEnd(const InstallerDirectoryEnd& end);
