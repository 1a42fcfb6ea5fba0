// The contents list's line for an entry.
#include "shell/contents_line.h"

#include <cstdio>

void FormatContentsLine(const char* name, std::uint64_t fileSize, char line[kContentsLineSize]) {
  // The tenth from the remainder alone: size * 10 could pass 64 bits.
  const std::uint64_t whole = fileSize / 1024;
  const unsigned tenth = static_cast<unsigned>(fileSize % 1024 * 10 / 1024);
  std::snprintf(line, kContentsLineSize, "%s\t%llu.%1u Kb", name, static_cast<unsigned long long>(whole), tenth);
}

void FormatContentsCount(std::uint32_t files, std::uint32_t directories, std::uint64_t totalSize,
                         char line[kContentsLineSize]) {
  const std::uint64_t whole = totalSize / 1024;
  const unsigned tenth = static_cast<unsigned>(totalSize % 1024 * 10 / 1024);
  std::snprintf(line, kContentsLineSize, "%u file%s, %u director%s, %llu.%1u Kb in all", static_cast<unsigned>(files),
                files == 1 ? "" : "s", static_cast<unsigned>(directories), directories == 1 ? "y" : "ies",
                static_cast<unsigned long long>(whole), tenth);
}

void FormatDirectoryLine(std::string_view name, char line[kContentsLineSize]) {
  std::snprintf(line, kContentsLineSize, "%.*s/", static_cast<int>(name.size()), name.data());
}
