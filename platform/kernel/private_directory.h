// A directory of the program's own, made fresh under another and removed with all it holds.
//
// An installer unpacks into a place nobody else can have prepared: a new directory with
// a random name that no entry had, readable by its owner only. Afterwards it goes again,
// whatever the command run there left in it.
#pragma once

#include <string>

namespace win {

// Makes a new directory in the directory at the host path parent, named "varkstone-"
// and six random characters, mode 0700, as mkdtemp makes one: created by this call,
// never one that stood there, no link followed at its name. made is its host path,
// from the root even for a relative parent.
// False, with the system's reason, when none can be made.
bool MakePrivateDirectory(const char* parent, std::string& made, std::string& reason);

// Removes the directory at the host path and everything below it: files whatever their
// modes, directories that were made read-only or unreadable, links themselves and never
// what they name. Nothing outside it is touched: each directory is entered without
// following a link and checked to be the one just seen, and the way back up is
// checked likewise. False when something stays, with problem naming the first entry that
// does, why, and how many more.
bool RemoveDirectoryTree(const char* path, std::string& problem);

}  // namespace win
