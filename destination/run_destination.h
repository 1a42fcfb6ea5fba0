// The destination of one run, from Start to its last message: the directory held open
// for it and the directories made for it.
//
// Start makes the destination (with its missing parents) when it is missing, enters it
// and holds it. From then on the run reaches it only through the held directory, never
// through its path again: the output file and its temporary file, the rename, the
// cleanup after a failure and the directory the command starts in stay where the person
// chose, even if that directory is renamed or a link is put on its path meanwhile. A
// run that fails takes back the directories it made, where they are still empty.
#pragma once

#include <cstddef>
#include <string>

#include "destination/directory.h"
#include "platform/kernel/types.h"

// The longest full text of a destination: a field's worth in drive form, and more.
inline constexpr std::size_t kDestinationTextSize = kPathSize + 256;

// Makes the directory at path and each missing directory on its way, parents first,
// noting every one made for this run. False when one of them cannot be made.
bool MakeDestinationDirectories(const char* path);
// Why the last MakeDestinationDirectories failed: the system's reason, or a file in the way.
const std::string& WhyDirectoriesWereNotMade();

// The current directory, held open; HDIR_ERROR when it cannot be opened or its full
// text cannot be told (it has been removed, or is deeper than kDestinationTextSize):
// a place that cannot be named is not one the person can have chosen.
win::HDIR OpenDestinationDirectory();

// Holds the current directory as the run's destination (OpenDestinationDirectory);
// false when it cannot be held.
bool HoldDestination();

// The destination held for the run, or HDIR_ERROR when no run holds one.
win::HDIR HeldDestination();

// Makes the held destination the current directory again, as the directory the command
// starts in; false when none is held or it cannot be entered.
bool EnterHeldDestination();

// Ends the run: lets the destination go and, when the run failed, removes the
// directories made for it, newest first, each only while it is empty. Nothing is kept
// for the next run.
void EndDestinationRun(bool succeeded);
