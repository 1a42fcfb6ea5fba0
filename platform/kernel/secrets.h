// Wiping secrets: the one place that clears memory which held a password or a digest.
//
// A plain memset of a buffer that is never read again is a dead store the compiler may
// drop; these wipes are never dropped. Whoever ends the life of a copy of a password, a
// digest or a key made from one wipes it here first: freed memory and old stack frames
// keep what they held.
#pragma once

#include <cstddef>
#include <string>

namespace win {

// Sets size bytes at bytes to zero.
void WipeSecret(void* bytes, std::size_t size);

template <typename T, std::size_t N>
void WipeSecret(T (&array)[N]) {
  WipeSecret(array, sizeof array);
}

// Zeroes every byte the string's storage holds, its unused capacity included (where an
// earlier, longer text may linger), and leaves it empty with its storage kept.
void WipeSecret(std::string& text);

// Appends c to a secret being read. When the storage must grow, the text moves to a
// larger one and the old storage is wiped before it is freed, so no prefix of the
// secret stays behind.
void AppendSecret(std::string& secret, char c);

}  // namespace win
