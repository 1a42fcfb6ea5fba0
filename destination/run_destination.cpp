// The destination of one run: the held directory and the directories made for it.
#include "destination/run_destination.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/regular_file.h"
#include "platform/kernel/directories.h"
#include "platform/kernel/files.h"

namespace {

// A directory made for the run, known by its parent (held open since it was made, so
// that taking it back later needs no path) and its name there.
struct MadeDirectory {
  win::HDIR parent = win::HDIR_ERROR;
  std::string name;
};

struct Run {
  win::HDIR destination = win::HDIR_ERROR;
  std::vector<MadeDirectory> made;
  std::string failure;  // why the directories could not be made, last time
};
Run theRun;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDirectory(const char* path) {
  std::uint16_t attributes = 0;
  return GetPathAttributes(path, attributes) && (attributes & win::kAttributeDirectory) != 0;
}

// Notes the directory just made at path: its parent's text is what precedes the last
// separator (the separator kept, so that "C:\" and "/" stay roots), a drive prefix
// ("D:"), or the current directory.
void NoteMade(const std::string& path) {
  std::size_t nameStart = 0;
  std::string parent = ".";
  const std::size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos) {
    nameStart = separator + 1;
    parent = path.substr(0, nameStart);
  } else if (path.size() > 2 && path[1] == ':') {
    nameStart = 2;
    parent = path.substr(0, nameStart);
  }
  const win::HDIR held = win::OpenDirectory(parent.c_str());
  if (held != win::HDIR_ERROR) theRun.made.push_back({held, path.substr(nameStart)});
}

// Makes the directory at path unless one is there already.
bool MakeIfMissing(const std::string& path) {
  std::uint16_t attributes = 0;
  if (GetPathAttributes(path.c_str(), attributes)) {
    if ((attributes & win::kAttributeDirectory) != 0) return true;
    theRun.failure = path + " is not a directory";
    return false;
  }
  if (MakeDestinationDirectory(path.c_str())) {
    NoteMade(path);
    return true;
  }
  // Taken at once: the look that follows would change it.
  theRun.failure = host::LastSystemReason();
  // Someone else may have made it in the meantime; then it is not ours to take back.
  return IsDirectory(path.c_str());
}

}  // namespace

bool MakeDestinationDirectories(const char* path) {
  theRun.failure.clear();
  const std::string text = path;
  for (std::size_t at = 1; at <= text.size(); ++at) {
    if (at < text.size() && !IsSeparator(text[at])) continue;
    if (!MakeIfMissing(text.substr(0, at))) return false;
  }
  return !text.empty();
}

const std::string& WhyDirectoriesWereNotMade() { return theRun.failure; }

win::HDIR OpenDestinationDirectory() {
  char text[kDestinationTextSize];
  if (!GetCurrentDirectoryFullPath(text, sizeof text)) return win::HDIR_ERROR;
  return win::OpenCurrentDirectory();
}

bool HoldDestination() {
  win::CloseDirectory(theRun.destination);
  theRun.destination = OpenDestinationDirectory();
  return theRun.destination != win::HDIR_ERROR;
}

win::HDIR HeldDestination() { return theRun.destination; }

bool EnterHeldDestination() {
  return theRun.destination != win::HDIR_ERROR && win::EnterDirectory(theRun.destination) == 0;
}

void EndDestinationRun(bool succeeded) {
  win::CloseDirectory(theRun.destination);
  theRun.destination = win::HDIR_ERROR;
  for (auto made = theRun.made.rbegin(); made != theRun.made.rend(); ++made) {
    if (!succeeded) win::RemoveEmptyDirectory(made->parent, made->name.c_str());
    win::CloseDirectory(made->parent);
  }
  theRun.made.clear();
}
