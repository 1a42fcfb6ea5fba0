// Inside the window system: the mnemonic of a label, the letter after its &.
#pragma once

#include <string>

namespace win::user {

// The lower-case letter after the first single & ("&&" is an ampersand); 0 for none.
char MnemonicOf(const std::string& text);

// The text as shown: single & removed, "&&" shown as one &.
std::string WithoutPrefixes(const std::string& text);

}  // namespace win::user
