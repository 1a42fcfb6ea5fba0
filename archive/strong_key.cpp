// The archive key of a strong archive and the subkeys drawn from it.
#include "archive/strong_key.h"

#include "cipher/keyed_digest.h"
#include "cipher/strong_support.h"
#include "cipher/subkeys.h"
#include "platform/kernel/secrets.h"

// Turns a password into a strong archive's key and draws the entries' subkeys from it.
// OpenStrongKey comes first: it refuses a bad record before the costly derivation, then compares a
// subkey of the result with the stored check, so a wrong password shows before any payload is
// read. The other functions work from the key it has filled.
StatusCode OpenStrongKey(const KeyRecord& record, const std::uint8_t* password, std::size_t passwordLength,
                         StrongKey& key) {
  const char* problem = nullptr;
  if (CheckKeyRecord(record, problem) != Ok || !StrongCipherReady()) return BadArchive;
  StatusCode status = DerivePasswordKey(password, passwordLength, record.salt, record.limits, key.archiveKey);
  std::uint8_t check[kArchiveKeySize] = {};
  if (status == Ok && !PasswordCheckOf(key.archiveKey, check)) status = BadArchive;
  if (status == Ok && !SameSecretBytes(check, record.passwordCheck, kArchiveKeySize)) status = BadPassword;
  win::WipeSecret(check);
  // The derivation may have filled the key before a later step failed; the early return above has
  // written nothing to it.
  if (status != Ok) WipeStrongKey(key);
  return status;
}

// The purpose keeps this value apart from the entry keys, those of entry 0 included.
bool PasswordCheckOf(const std::uint8_t archiveKey[kArchiveKeySize], std::uint8_t check[kArchiveKeySize]) {
  return DeriveSubkey(archiveKey, SubkeyPurpose::PasswordCheck, 0, check);
}

bool EntryPayloadKey(const StrongKey& key, std::uint64_t entry, std::uint8_t payloadKey[kArchiveKeySize]) {
  return DeriveSubkey(key.archiveKey, SubkeyPurpose::EntryPayload, entry, payloadKey);
}

bool EntryIndexKey(const StrongKey& key, std::uint64_t entry, std::uint8_t indexKey[kArchiveKeySize]) {
  return DeriveSubkey(key.archiveKey, SubkeyPurpose::EntryIndex, entry, indexKey);
}

EntryKeys::~EntryKeys() {
  win::WipeSecret(payload);
  win::WipeSecret(index);
}

// If the second derivation fails, keys.payload is already filled; the destructor of keys wipes it.
bool MakeEntryKeys(const StrongKey& key, std::uint64_t entry, EntryKeys& keys) {
  return EntryPayloadKey(key, entry, keys.payload) && EntryIndexKey(key, entry, keys.index);
}

void WipeStrongKey(StrongKey& key) { win::WipeSecret(key.archiveKey); }
