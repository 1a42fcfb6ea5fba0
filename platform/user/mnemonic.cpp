// Mnemonics: the & prefixes of labels.
#include "platform/user/internal/mnemonic.h"

#include <cctype>

namespace win::user {

// Finds the lower-cased character after the first single & of a label, or 0, and strips the
// prefixes for display.
char MnemonicOf(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

std::string WithoutPrefixes(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The character after & is copied unexamined, so "A&&B" gives "A&B"; a final & stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

}  // namespace win::user
