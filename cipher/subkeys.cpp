// Subkeys: crypto_kdf of the archive key.
#include "cipher/subkeys.h"

#include "cipher/strong_primitives.h"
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
  if (!StrongCipherReady()) return false;
  return KdfSubkey(archiveKey, SubkeyContext(purpose), number, subkey);
}
