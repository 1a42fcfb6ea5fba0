// The line that names an entry and its size in Kb, as the contents list shows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string_view>

// The longest name a tree holds, its slash, the size and the zero byte.
inline constexpr std::size_t kContentsLineSize = 1100;

// "name<TAB>whole.tenth Kb": the size in units of 1024 bytes with its first decimal
// truncated, never rounded (1023 bytes are 0.9 Kb). Exact for every 64-bit size.
void FormatContentsLine(const char* name, std::uint64_t fileSize, char line[kContentsLineSize]);

// The Contents dialog's count line for a tree: "3 files, 1 directory, 12.5 Kb in all",
// the size as the lines give it (Kb, first decimal truncated), for any 64-bit total.
void FormatContentsCount(std::uint32_t files, std::uint32_t directories, std::uint64_t totalSize,
                         char line[kContentsLineSize]);

// A directory of a tree: "name/", with no size.
void FormatDirectoryLine(std::string_view name, char line[kContentsLineSize]);
