// Replacing a file whole or not at all, as the builder writes its archive and the
// recoverer its checkpoint: to a new temporary file beside it, flushed to the disk, then
// renamed over it, so that an interruption or a failure leaves the old file as it was.
#pragma once

#include <cstddef>
#include <string>

// Creates a temporary file in path's directory, named ".BASE.XXXXXX" with a random part
// and made exclusively (mkstemp): whatever stands at a name there, a planted link
// above all, makes another name, never a file written through. Its name goes to name
// (size bytes, a buffer that a signal handler may read to remove it). The descriptor
// open for writing, or -1 with errno set (name then empty).
int CreateTemporaryBeside(const std::string& path, char* name, std::size_t size);

// Writes the temporary's content through to the disk, closes the descriptor (always) and
// renames the temporary over path. An empty text, else what failed with the system's
// reason; the temporary is then still there, for its maker to remove.
std::string ReplaceWithTemporary(int descriptor, const char* name, const std::string& path);
