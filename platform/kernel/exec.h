// Starting another program: WinExec, without a shell and without waiting for it; RunAndWait, waiting.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// What WinExec returns. Every value of 32 or more means started; below 32 is the reason
// it was not, with the numbers that Windows programs know.
inline constexpr UINT kExecStarted = 33;
inline constexpr UINT kExecOutOfMemory = 8;     // no process or pipe to be had, or the arguments are too long
inline constexpr UINT kExecFileNotFound = 2;    // an empty command line, or no such program
inline constexpr UINT kExecPathNotFound = 3;    // a directory of the program's path is missing, or its drive
inline constexpr UINT kExecBadFormat = 11;      // found, but not something this system can run

// Starts the program that the command line names (the first word, split as in
// command_split.h) with the rest as its arguments, and returns without waiting for it.
//
// A program named with a separator or a drive (C:\bin\tool, .\tool, /usr/bin/tool) is
// taken from that path through the drive table. A bare name is looked for in the
// current directory first and then in each directory of PATH; the first regular file of
// that name is the program, whether or not it may be run. No extension is added.
//
// No shell is involved: every word reaches the program as it was split, so ; $(...)
// backquotes and the like are plain characters of its arguments. The program inherits
// the environment, the current directory and the standard files, and it is not this
// process's child, so nothing here has to wait for it and it never lingers as a zombie.
// The result is known only once the program has really replaced the starter: a program
// that the system refuses to run (no permission, an unknown format, a missing
// interpreter) gives a value below 32. showCommand is accepted and ignored: the started
// program makes its own windows, if any.
UINT WinExec(const char* commandLine, UINT showCommand);

// Starts the program as WinExec does, as this process's child, and waits for it to end.
// The result is WinExec's; once it is kExecStarted, exitStatus is the program's exit
// status (128 and the signal's number for one that a signal ended).
UINT RunAndWait(const char* commandLine, int& exitStatus);

// RunAndWait for a program this process stands in front of, as an installer does its
// command: SIGINT, SIGTERM and SIGHUP that reach this process while the program runs
// are passed on to it and do not end this one, which waits on until the program ends
// and then has its own handlers back. (On Windows the console's Ctrl-C reaches both.)
UINT RunAndWaitPassingSignals(const char* commandLine, int& exitStatus);

}  // namespace win
