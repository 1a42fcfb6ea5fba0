// The line that names an entry and its size in Kb, as the contents list shows it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kContentsLineSize = 520;

// "name<TAB>whole.tenth Kb": the size in units of 1024 bytes with its first decimal
// truncated, never rounded (1023 bytes are 0.9 Kb). Exact for every 32-bit size.
void FormatContentsLine(const char* name, std::uint32_t fileSize, char line[kContentsLineSize]);
