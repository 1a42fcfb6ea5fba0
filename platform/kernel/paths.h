// Drive-form paths (C:\dir\file) as host paths: drive C: is the root, \ and / both separate.
#pragma once

#include <string>

namespace win {

// The host path for a path that the program gives the platform. Paths without a
// drive are taken relative to the current directory, with backslashes as slashes.
std::string HostPath(const char* path);

}  // namespace win
