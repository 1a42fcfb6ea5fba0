// Opening the files a person names on a command line: regular files only, and the system's reasons when not.
//
// A FIFO would block the open until someone writes to it, and a device such as
// /dev/zero never ends: neither is a file to read a password, a script or an archive
// from, so both are refused before anything is read.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// A descriptor for reading path, opened without blocking on a FIFO and set back to
// blocking reads; -1 when it cannot be opened ("No such file or directory", the
// system's reason) or is no regular file ("not a regular file"), with reason set.
int OpenRegularFile(const char* path, std::string& reason);

// Reads the first limit bytes (fewer when the file is shorter) of the regular file at
// path into text, whose storage is sized for limit before the first byte arrives, so
// that a secret read this way is never copied on the way. False, with the reason as
// OpenRegularFile gives it or the system's reason for a failed read.
bool ReadRegularFileHead(const char* path, std::size_t limit, std::string& text, std::string& reason);

// Why path cannot be read as a regular file, as above; empty when it can.
std::string RegularFileProblem(const char* path);

// The system's reason for the call that failed last ("Permission denied"), to be
// taken at once, before another call can change it.
std::string LastSystemReason();

}  // namespace host
