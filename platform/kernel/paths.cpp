// Paths that the program gives the platform, as host paths.
#include "platform/kernel/paths.h"

#include "platform/kernel/drives.h"

namespace win {

std::string HostPath(const char* path) { return drives::HostPathOf(path); }

}  // namespace win
