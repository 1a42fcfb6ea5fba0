// Finding the program that a command's first word names, alike on every host: a word that
// says where it is is taken as it is, a bare name is looked for in the current directory
// and then in the directories of PATH, with no extension added.
#pragma once

#include <string>

namespace win {

// Whether the word says where the program is (a separator or a drive) instead of naming
// one to look for.
bool NamesAPlace(const std::string& word);

// The host's own spelling of paths: what separates PATH's directories, what joins a
// directory and a name, and whether a path leads to a regular file.
struct HostPaths {
  char listSeparator;
  char directorySeparator;
  bool (*isRegularFile)(const std::string& path);
};

// The first regular file of that name in the current directory or on PATH; empty when none.
std::string SearchProgram(const std::string& name, const HostPaths& host);

}  // namespace win
