// What the host tells about this process: its executable, its working directory, its environment.
#pragma once

#include <string>
#include <vector>

namespace win {

// The full path of the running executable; empty when the host cannot say.
std::string RunningExecutablePath();

// The process's working directory; empty when it has been removed.
std::string WorkingDirectory();

// Whether the host path names a place from the root rather than from the working directory.
bool IsAbsoluteHostPath(const char* path);

// The NAME=value strings of the process's environment, in its order.
std::vector<std::string> EnvironmentStrings();

// Takes the variable out of the process's environment.
void RemoveEnvironmentVariable(const char* name);

}  // namespace win
