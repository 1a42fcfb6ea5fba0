// Making and listing directories by host path, for the DOS services and the directory chooser.
#pragma once

#include <string>
#include <vector>

namespace win {

// Makes a directory at the host path; false when it cannot be made (one exists already).
bool MakeHostDirectory(const char* hostPath);

// The names in the directory at the host path that lead to directories (a link followed),
// in the host's order, "." and ".." among them where the host lists them; empty when it
// cannot be read.
std::vector<std::string> SubdirectoryNames(const std::string& hostPath);

}  // namespace win
