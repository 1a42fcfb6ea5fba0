// A command line split into its program and arguments, by the rules of Windows programs.
//
// The program is the first word: it ends at the first space or tab outside double
// quotes, and every double quote in it only groups (backslashes are plain characters,
// so C:\Program Files\x needs no doubling). The arguments follow the rules that
// Windows programs apply to their own command tail:
//   - spaces and tabs outside double quotes separate arguments;
//   - a double quote begins or ends a quoted part; inside one, "" is a literal quote;
//   - 2n backslashes before a double quote are n backslashes, and the quote groups;
//     2n+1 backslashes before one are n backslashes and a literal quote;
//   - backslashes anywhere else are plain characters;
//   - "" on its own is an empty argument.
// Nothing else is special: ; $ ` ( ) | & < > * are plain characters.
#pragma once

#include <string>
#include <vector>

namespace win {

// The words of a command line, the program first; empty when the line holds only
// spaces and tabs.
std::vector<std::string> SplitCommandLine(const char* commandLine);

}  // namespace win
