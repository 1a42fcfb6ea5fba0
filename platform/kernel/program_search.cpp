// Finding the program that a command's first word names.
#include "platform/kernel/program_search.h"

#include <cstdlib>

namespace win {

bool NamesAPlace(const std::string& word) {
  if (word.find_first_of("\\/") != std::string::npos) return true;
  return word.size() >= 2 && word[1] == ':';
}

std::string SearchProgram(const std::string& name, const HostPaths& host) {
  if (host.isRegularFile(name)) return std::string(".") + host.directorySeparator + name;
  const char* searchPath = std::getenv("PATH");
  if (searchPath == nullptr) return {};
  const std::string directories = searchPath;
  std::size_t start = 0;
  while (start <= directories.size()) {
    std::size_t end = directories.find(host.listSeparator, start);
    if (end == std::string::npos) end = directories.size();
    // An empty entry would mean the current directory, which has been searched already.
    if (end > start) {
      const std::string candidate = directories.substr(start, end - start) + host.directorySeparator + name;
      if (host.isRegularFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace win
