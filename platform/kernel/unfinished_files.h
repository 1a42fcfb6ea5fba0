// The files that CreateNewFile made and the program has neither renamed nor deleted
// yet: half-written files that must not outlive the process.
#pragma once

#include <string>

namespace win {

// Deletes every unfinished file. Async-signal-safe: for the handler of a signal that
// ends the process, which no Cancel path can clean up after.
void DeleteUnfinishedFiles();

namespace unfinished {

// Kept by files.cpp; hostPath is the path as the host names it. A file beyond the
// places kept is simply not remembered.
void Remember(const std::string& hostPath);
void Forget(const std::string& hostPath);

}  // namespace unfinished
}  // namespace win
