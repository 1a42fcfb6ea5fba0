// The stub program's entry point: the dialogs when a driver can show them, the command line otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entry/stub_output.h"
#include "entry/stub_run.h"
#include "platform/drivers/headless/headless.h"
#include "platform/drivers/terminal/terminal.h"
#include "platform/drivers/window/window.h"
#include "platform/host/password_input.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/version.h"
#include "platform/kernel/unfinished_files.h"
#include "shell/installer.h"
#include "shell/startup.h"
#include "shell/terminal_text.h"

namespace {

// The name the program was invoked by, for its messages.
std::string theProgram = "varkstone-stub";
// The exit code for a setting that cannot be used, as for a usage error.
constexpr int kUnusableSetting = 64;
// The exit code when the driver that VARKSTONE_DRIVER asks for cannot start.
constexpr int kDriverFailed = 3;
// The exit code when nothing can show the dialogs, as the command line gives it.
constexpr int kNoTerminalDialogs = 1;

// Without a choice: a script plays the person when one is named; else a person at
// the desktop does, when a display is named and a window opens there; else a person
// at the terminal, if we run on one. A terminal that cannot show the dialogs is said
// so in one line, with the way that works there.
bool InstallChosenDriver() {
  if (win::headless::InstallFromEnvironment()) return true;
  std::string error;
  if (win::window::DisplayNamed() && win::window::Install(error)) return true;
  if (win::terminal::Install(error)) return true;
  if (!win::terminal::StandardStreamsAreTerminal()) return false;
  std::fprintf(stderr, "%s: this terminal cannot show the dialogs (%s); extract with --target DIR (see --help)\n",
               theProgram.c_str(), error.c_str());
  std::exit(kNoTerminalDialogs);
}

// VARKSTONE_DRIVER=window, terminal or headless: that one, or a clear line and an exit.
void InstallForcedDriver(const char* name) {
  std::string error;
  if (std::strcmp(name, "headless") == 0) {
    if (win::headless::InstallFromEnvironment()) return;
    error = "VARKSTONE_SCRIPT names no script";
  } else if (std::strcmp(name, "window") == 0) {
    if (win::window::Install(error)) return;
  } else if (std::strcmp(name, "terminal") == 0) {
    if (win::terminal::Install(error)) return;
  } else {
    std::fprintf(stderr, "%s: VARKSTONE_DRIVER is \"%s\"; it must be window, terminal or headless\n",
                 theProgram.c_str(), TerminalText(name, false).c_str());
    std::exit(kDriverFailed);
  }
  std::fprintf(stderr, "%s: the %s driver (VARKSTONE_DRIVER) cannot start: %s\n", theProgram.c_str(), name,
               error.c_str());
  std::exit(kDriverFailed);
}

// A setting of ours that cannot be read is said, not taken for the default: someone
// asked for something the program would otherwise silently not do.
bool SettingsUsable() {
  if (!win::VersionSettingReadable()) {
    std::fprintf(stderr, "%s: %s is \"%s\"; it must be a Windows version such as 3.10 or 3.95\n", theProgram.c_str(),
                 win::kVersionVariable, TerminalText(std::getenv(win::kVersionVariable), false).c_str());
    return false;
  }
  if (const std::string drive = win::drives::UnusableDriveVariable(); !drive.empty()) {
    const bool hostRoot = drive.back() == 'C';
    std::fprintf(stderr, "%s: %s is \"%s\"; %s\n", theProgram.c_str(), drive.c_str(),
                 TerminalText(std::getenv(drive.c_str()), false).c_str(),
                 hostRoot ? "drive C: is always the host's root directory and cannot be mapped"
                          : "a drive maps an existing directory, given by its absolute path");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever front runs, a signal that ends the process takes the half-written file with it.
  win::DeleteUnfinishedFilesOnEndingSignals();
  // Before anything can copy the environment: the password is ours, not the
  // environment's that a started command inherits.
  host::AdoptPasswordVariable();
  theProgram = command_line::InvokedName(argc > 0 ? argv[0] : nullptr);
  if (!SettingsUsable()) return kUnusableSetting;
  // Without arguments the program is the dialogs, and with --keep alone too (an
  // installer's directory then stays). With no driver to show them, the command line
  // says that no display is available, or runs the installer that --keep asks for.
  const bool keepAlone = argc == 2 && std::strcmp(argv[1], "--keep") == 0;
  if (keepAlone) AskToKeepInstallerDirectory();
  if (argc == 1 || keepAlone) {
    const char* forced = std::getenv("VARKSTONE_DRIVER");
    if (forced != nullptr && forced[0] != '\0') {
      InstallForcedDriver(forced);
      ProgramEntry();
    } else if (InstallChosenDriver()) {
      ProgramEntry();
    }
  }
  return command_line::RunStubCommandLine(argc, argv);
}
