// The stub program's entry point: the dialogs when a driver can show them, the command line otherwise.
#include "platform/drivers/headless/headless.h"
#include "shell/command_line.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  // Without arguments the program is the dialogs; a script can play the person.
  if (argc == 1 && win::headless::InstallFromEnvironment()) ProgramEntry();
  return RunStubCommandLine(argc, argv);
}
