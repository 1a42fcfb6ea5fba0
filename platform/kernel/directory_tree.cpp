// Making and listing directories over POSIX.
#include "platform/kernel/directory_tree.h"

#include <dirent.h>
#include <sys/stat.h>

namespace win {

// Makes single directories and lists those inside a host path, asking the system about each entry
// by its joined path.
bool MakeHostDirectory(const char* hostPath) { return ::mkdir(hostPath, 0777) == 0; }

std::vector<std::string> SubdirectoryNames(const std::string& hostPath) {
  std::vector<std::string> names;
  DIR* listing = hostPath.empty() ? nullptr : ::opendir(hostPath.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    struct stat status {};
    // Avoids a doubled slash: "/" gives "/tmp", "/home" gives "/home/ann".
    const std::string path = hostPath + (hostPath.back() == '/' ? "" : "/") + name;
    // A dangling link fails here and is left out.
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

}  // namespace win
