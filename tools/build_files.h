// The files varkstone-build reads and writes, through the system's descriptors: whole
// reads and writes that survive interrupted calls, and regular files only.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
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
// Fills bytes from the system's random source; false when it fails.
bool FillRandom(std::uint8_t* bytes, std::size_t size);

// Reads up to size bytes: their count, 0 at the end, -1 on an error.
long ReadSome(int descriptor, std::uint8_t* buffer, std::size_t size);

// Opens path for reading only when it is a regular file: a FIFO would block the
// open, and a device may never end. -1 with problem saying why otherwise.
int OpenRegularFile(const std::string& what, const char* path, std::string& problem);

// What a file to be archived was when its size was taken. A file rewritten in place
// keeps its size but not its times: the modification time moves with the content, and
// the change time with it even when the modification time is put back afterwards.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

FileStamp StampOf(const struct stat& status);

// Whether the file open as descriptor is still the one stamp describes: the same file,
// size and times. False too when it cannot be looked at.
bool StillAsStamped(int descriptor, const FileStamp& stamp);

// Told the path of each file of content once all of it has been read and before the
// file is compared with its stamp; the program passes none. A test changes the file
// here, as a writer racing the builder would, at a point it can name.
using ContentRead = std::function<void(const std::string& path)>;

// The problem of a file that is no longer what it was when its size was taken.
inline constexpr const char* kFileChanged = "the file changed while it was being read";

// Reads a regular file into bytes, at most limit of them; false, with problem, when
// it cannot be read. A file longer than limit leaves limit + 1 bytes, so the caller
// can tell.
bool ReadWhole(const std::string& what, const char* path, std::size_t limit, Bytes& bytes, std::string& problem);

}  // namespace build
