// The key of a strong archive: from the password, checked before anything is created.
//
// Argon2id is paid once per archive, here; every entry's payload key and the catalogue's
// tag key are subkeys of the one archive key this gives (cipher/subkeys.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/strong_records.h"
#include "cipher/password_key.h"

struct StrongKey {
  std::uint8_t archiveKey[kArchiveKeySize] = {};
};

// Checks the record (CheckKeyRecord), derives the archive key from the password under
// its salt and limits, and compares the key's password check with the record's. On
// success key holds the archive key; on failure nothing of it is left:
//   86 (BadPassword): the password check differs;
//   126 (BadArchive): the record is refused, or this program has no strong encryption;
//   8 (NoMemory):     Argon2id could not have the memory the limits ask for.
StatusCode OpenStrongKey(const KeyRecord& record, const std::uint8_t* password, std::size_t passwordLength,
                         StrongKey& key);

// The password check a record stores for an archive key (the builder's side too).
bool PasswordCheckOf(const std::uint8_t archiveKey[kArchiveKeySize], std::uint8_t check[kArchiveKeySize]);

// The key that seals entry number entry's payload (its place among the catalogue's
// records, from 0). False only without the strong cipher.
bool EntryPayloadKey(const StrongKey& key, std::uint64_t entry, std::uint8_t payloadKey[kArchiveKeySize]);

// The key that seals entry number entry's piece index. False only without the strong cipher.
bool EntryIndexKey(const StrongKey& key, std::uint64_t entry, std::uint8_t indexKey[kArchiveKeySize]);

void WipeStrongKey(StrongKey& key);

// A strong file's two subkeys while it is written or read, wiped when they go.
struct EntryKeys {
  std::uint8_t payload[kArchiveKeySize] = {};
  std::uint8_t index[kArchiveKeySize] = {};

  EntryKeys() = default;
  EntryKeys(const EntryKeys&) = delete;
  EntryKeys& operator=(const EntryKeys&) = delete;
  ~EntryKeys();
};

// Both subkeys of entry number entry. False only without the strong cipher.
bool MakeEntryKeys(const StrongKey& key, std::uint64_t entry, EntryKeys& keys);
