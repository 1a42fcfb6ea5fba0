// Private directories on Windows: not made. The builder refuses an installer for this
// stub, so only a configuration put in front of a legacy archive by hand asks for one.
#include "platform/kernel/private_directory.h"

namespace win {

bool MakePrivateDirectory(const char*, std::string&, std::string& reason) {
  reason = "this system's stub makes no private directory";
  return false;
}

bool RemoveDirectoryTree(const char* path, std::string& problem) {
  problem = std::string(path) + " (this system's stub removes no directory tree)";
  return false;
}

}  // namespace win
