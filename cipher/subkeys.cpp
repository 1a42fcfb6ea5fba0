// Subkeys through libsodium's crypto_kdf.
#include "cipher/subkeys.h"

#include <sodium.h>

#include "cipher/strong_support.h"

const char* SubkeyContext(SubkeyPurpose purpose) {
  switch (purpose) {
    case SubkeyPurpose::PasswordCheck: return "vkcheck_";
    case SubkeyPurpose::CatalogueTag: return "vkcatalg";
    case SubkeyPurpose::EntryPayload: return "vkpayld_";
    case SubkeyPurpose::EntryIndex: return "vkindex_";
  }
  return "vkcheck_";
}

bool DeriveSubkey(const std::uint8_t archiveKey[kArchiveKeySize], SubkeyPurpose purpose, std::uint64_t number,
                  std::uint8_t subkey[kArchiveKeySize]) {
  static_assert(crypto_kdf_CONTEXTBYTES == 8);
  if (!StrongCipherReady()) return false;
  return crypto_kdf_derive_from_key(subkey, kArchiveKeySize, number, SubkeyContext(purpose), archiveKey) == 0;
}
