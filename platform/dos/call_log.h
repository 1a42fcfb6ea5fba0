// The DOS functions called lately, so that tests can see which form the caller chose.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/kernel/types.h"

namespace win::dos {

// Function numbers as the log holds them: the classic and the long-name ones differ.
inline constexpr WORD kGetCurrentDrive = 0x19;
inline constexpr WORD kSelectDrive = 0x0E;
inline constexpr WORD kGetCurrentDirectory = 0x47;
inline constexpr WORD kGetCurrentDirectoryLong = 0x7147;
inline constexpr WORD kGetFileAttributes = 0x4300;
inline constexpr WORD kGetFileAttributesLong = 0x7143;
inline constexpr WORD kMakeDirectory = 0x39;
inline constexpr WORD kMakeDirectoryLong = 0x7139;
inline constexpr WORD kChangeDirectory = 0x3B;
inline constexpr WORD kChangeDirectoryLong = 0x713B;

// The log keeps the most recent calls only, so that a long run costs nothing.
inline constexpr std::size_t kCallLogCapacity = 64;

// The functions called since the log was last cleared, oldest first (at most the
// capacity: older ones are dropped).
std::vector<WORD> RecentCalls();

void ClearCallLog();

// For the services: one call of that function.
void LogCall(WORD function);

}  // namespace win::dos
