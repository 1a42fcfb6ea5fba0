// The second line of a failure's message: which path, and why, where the status alone
// cannot say. The dialogs show it under the message; the command line after it.
#pragma once

#include <string>

#include "archive/tree_extract.h"
#include "common/status.h"

// Why the walk found no archive (126 with nothing named): the program's file cannot be
// read, and the system's reason, or none was found at its end (the bare stub, another
// file, or an archive cut short).
std::string WhyNoArchive();

// Why the archive could not be judged before any password: the problem the judgement
// named, or for no archive or records out of the file (126, 38), WhyNoArchive.
std::string WhyUnseen(StatusCode status, const std::string& problem);

// Paths in the reasons from now on in the host's form (/tmp/x), as the command line
// names them; the dialogs keep the drive form that their destination field shows.
void UseHostPathsInReasons();

// What stands at the entry's path (a tree's, with slashes) below the run's destination
// that no file may be made over: a directory, a read-only file, something that is no
// file; empty when nothing there explains a failure.
std::string WhatStandsAt(const std::string& entry);

// Why the file name could not be made in the current directory (the run's destination):
// what stands there (a directory, a read-only file, something that is no file) or the
// system's reason when it gave one; the full path first.
std::string WhyNotCreated(const char* name, const std::string& systemReason);

// The second line for a run's final status: the catalogue's or a name's problem, the
// entry a tree stopped at and the system's reason, the missing archive, or for a single
// entry what kept its file from being made. Empty when there is nothing to add.
std::string FailureReason(StatusCode status, const std::string& problem, const TreeRunReport& report, bool tree);
