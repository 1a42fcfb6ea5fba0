// The subkeys of a strong archive's key, one per purpose and number.
//
// Each is libsodium's crypto_kdf of the archive key: BLAKE2b keyed by it, with the
// purpose's 8-byte context and the number as the subkey id. No subkey tells anything
// of another or of the archive key, so the password check may be stored in the clear.
#pragma once

#include <cstdint>

#include "cipher/password_key.h"

enum class SubkeyPurpose {
  PasswordCheck,  // stored in the archive: the reader's test of the password (number 0)
  CatalogueTag,   // keys the catalogue's tag (number 0)
  EntryPayload,   // seals the payload of the entry of that number (its place in the catalogue)
  EntryIndex,     // seals that entry's piece index
};

// The 8 bytes of context that name the purpose (docs/format.md lists them).
const char* SubkeyContext(SubkeyPurpose purpose);

// False only when the strong cipher is not in this program.
bool DeriveSubkey(const std::uint8_t archiveKey[kArchiveKeySize], SubkeyPurpose purpose, std::uint64_t number,
                  std::uint8_t subkey[kArchiveKeySize]);
