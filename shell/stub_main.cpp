// The stub program's entry point: the dialogs when a driver can show them, the command line otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/drivers/headless/headless.h"
#include "platform/drivers/terminal/terminal.h"
#include "platform/drivers/window/window.h"
#include "platform/kernel/unfinished_files.h"
#include "shell/command_line.h"
#include "shell/startup.h"

namespace {

constexpr const char* kProgram = "varkstone-stub";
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
               kProgram, error.c_str());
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
    std::fprintf(stderr, "%s: VARKSTONE_DRIVER is \"%s\"; it must be window, terminal or headless\n", kProgram, name);
    std::exit(kDriverFailed);
  }
  std::fprintf(stderr, "%s: the %s driver (VARKSTONE_DRIVER) cannot start: %s\n", kProgram, name, error.c_str());
  std::exit(kDriverFailed);
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever front runs, a signal that ends the process takes the half-written file with it.
  win::DeleteUnfinishedFilesOnEndingSignals();
  // Without arguments the program is the dialogs. With no driver to show them, the
  // command line says that no display is available.
  if (argc == 1) {
    const char* forced = std::getenv("VARKSTONE_DRIVER");
    if (forced != nullptr && forced[0] != '\0') {
      InstallForcedDriver(forced);
      ProgramEntry();
    } else if (InstallChosenDriver()) {
      ProgramEntry();
    }
  }
  return RunStubCommandLine(argc, argv);
}
