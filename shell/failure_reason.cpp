// Which path, and why, for a failure's message.
#include "shell/failure_reason.h"

#include "archive/walk.h"
#include "destination/directory.h"
#include "destination/run_destination.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/files.h"
#include "platform/kernel/module.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/directories.h"
#include "platform/kernel/tree_creation.h"

namespace {

bool theHostPaths = false;

// The current directory's full text with name after it; name alone when it cannot be told.
std::string InDestination(const char* name) {
  char directory[kDestinationTextSize];
  if (!GetCurrentDirectoryFullPath(directory, sizeof directory)) return name;
  std::string path = directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  if (!theHostPaths) return path;
  const std::string host = win::HostPath(path.c_str());
  return host.empty() ? path : host;
}

// What stands at name (one component) in the directory that no file may be made over;
// empty when nothing there explains it.
std::string WhatStandsIn(win::HDIR directory, const char* name) {
  std::string what;
  switch (win::KindOfEntryIn(directory, name)) {
    case win::EntryKind::Directory: what = "a directory stands at that name"; break;
    case win::EntryKind::Other: what = "what stands at that name is not a regular file"; break;
    default: {
      win::WORD attributes = 0;
      if (win::LookUpFileIn(directory, name, attributes) == win::FileLook::Found &&
          (attributes & win::kAttributeReadOnly) != 0) {
        what = "the file there is read-only";
      }
    }
  }
  return what;
}

}  // namespace

std::string WhatStandsAt(const std::string& entry) {
  win::HDIR directory = HeldDestination();
  bool owned = directory == win::HDIR_ERROR;
  if (owned) directory = win::OpenCurrentDirectory();
  // Down the entry's directories as the tree's extraction goes, never through a link.
  std::size_t start = 0;
  for (std::size_t slash = entry.find('/'); directory != win::HDIR_ERROR && slash != std::string::npos;
       slash = entry.find('/', start)) {
    const win::HDIR inner = win::OpenDirectoryIn(directory, entry.substr(start, slash - start).c_str());
    if (owned) win::CloseDirectory(directory);
    directory = inner;
    owned = true;
    start = slash + 1;
  }
  if (directory == win::HDIR_ERROR) return "";
  const std::string what = WhatStandsIn(directory, entry.c_str() + start);
  if (owned) win::CloseDirectory(directory);
  return what;
}

namespace {

StatusCode RememberName(win::HFILE, const EntryHeader&, const char* name, void* context) {
  *static_cast<std::string*>(context) = name;
  return Ok;
}

}  // namespace

std::string WhyNoArchive() {
  char path[win::kPathSize] = "";
  win::GetModuleFileName(win::ProgramInstance(), path, win::kPathSize);
  const win::HFILE file = win::_lopen(path, win::OF_READ);
  if (file == win::HFILE_ERROR) return std::string(path) + " cannot be read: " + host::LastSystemReason();
  win::_lclose(file);
  return std::string("no archive was found at the end of ") + path;
}

std::string WhyUnseen(StatusCode status, const std::string& problem) {
  if (!problem.empty()) return problem;
  return status == BadArchive || status == EndOfData ? WhyNoArchive() : "";
}

void UseHostPathsInReasons() { theHostPaths = true; }

std::string WhyNotCreated(const char* name, const std::string& systemReason) {
  std::string why = WhatStandsAt(name);
  if (why.empty()) why = systemReason;
  if (why.empty()) return "";
  return InDestination(name) + ": " + why;
}

std::string FailureReason(StatusCode status, const std::string& problem, const TreeRunReport& report, bool tree) {
  if (status == Ok || status == Cancelled || status == BadPassword) return "";
  if (!problem.empty()) return problem;
  if (!report.problem.empty()) return report.problem;
  if (!report.entry.empty()) {
    const std::string why = report.reason.empty() && status == CreateFailed ? WhatStandsAt(report.entry) : report.reason;
    return why.empty() ? report.entry : report.entry + ": " + why;
  }
  std::string name;
  if (status == CreateFailed && !tree && WalkArchive(RememberName, &name) == Ok) return WhyNotCreated(name.c_str(), report.reason);
  return report.reason;
}
