// Strings from the program's string table.
#include "platform/kernel/strings.h"

#include <cstring>

#include "resources/string_table.h"

namespace win {

int LoadString(HINSTANCE, UINT id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const char* text = resources::StringTableEntry(id);
  const int length = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
  // One byte is kept for the terminator: with size 4, a 5-character text gives 3 copied
  // characters, while a missing string gives 0 and leaves an empty text.
  const int copied = length < size ? length : size - 1;
  if (copied > 0) std::memcpy(buffer, text, static_cast<std::size_t>(copied));
  buffer[copied] = '\0';
  return copied;
}

}  // namespace win
