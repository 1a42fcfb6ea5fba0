// The stub program's entry point.
#include "shell/command_line.h"

int main(int argc, char** argv) { return RunStubCommandLine(argc, argv); }
