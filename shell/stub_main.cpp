// The stub program's entry point: the dialogs when a driver can show them, the command line otherwise.
#include "platform/drivers/headless/headless.h"
#include "platform/drivers/terminal/terminal.h"
#include "shell/command_line.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  // Without arguments the program is the dialogs: a script plays the person when one is
  // named, else a person at the terminal does, if we run on one. With neither, the
  // command line says that no display is available.
  if (argc == 1 && (win::headless::InstallFromEnvironment() || win::terminal::Install())) ProgramEntry();
  return RunStubCommandLine(argc, argv);
}
