// Paths that the program gives the platform, as host paths: drive form or host form, one
// mapping; and paths given back to the program.
#pragma once

#include <string>

namespace win {

// The host path for a path that the program gives the platform, through the drive
// table (drives.h): C:\dir\file is /dir/file, D:\x is below wherever D: is mapped, and
// a drive-relative path such as D:OUT starts from that drive's current directory.
// Paths without a drive are host paths and keep their form: /x/y stays absolute and a
// relative one stays relative to the current directory, with backslashes as slashes.
// Empty for an empty path or a drive that does not exist, which no host call opens.
std::string HostPath(const char* path);

// Copies path, zero-terminated, into buffer and returns its length, as the calls that
// give a directory's path do; 0, with an empty text when size allows one, when it does
// not fit, since a path cut short would name another place.
unsigned CopyPathOut(const std::string& path, char* buffer, unsigned size);

}  // namespace win
