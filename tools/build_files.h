// The files varkstone-build reads and writes, through the system's descriptors: whole
// reads and writes that survive interrupted calls, and regular files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace build {

using Bytes = std::vector<std::uint8_t>;

// The last component of path; path itself when it has no slash.
std::string BaseName(const std::string& path);
// The directory that holds path: "." when it has no slash, "/" for one at the root.
std::string DirectoryOf(const std::string& path);

// Writes all size bytes, or false.
bool WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t size);
// Reads up to size bytes: their count, 0 at the end, -1 on an error.
long ReadSome(int descriptor, std::uint8_t* buffer, std::size_t size);

// Opens path for reading only when it is a regular file: a FIFO would block the
// open, and a device may never end. -1 with problem saying why otherwise.
int OpenRegularFile(const std::string& what, const char* path, std::string& problem);

// Reads a regular file into bytes, at most limit of them; false, with problem, when
// it cannot be read. A file longer than limit leaves limit + 1 bytes, so the caller
// can tell.
bool ReadWhole(const std::string& what, const char* path, std::size_t limit, Bytes& bytes, std::string& problem);

}  // namespace build
