// Strong archives for tests: made with the builder's own writers, under the least
// Argon2id limits a reader takes, so that a sweep can open thousands of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cipher/password_key.h"
#include "tests/support/scratch.h"
#include "tools/archive_writer.h"

// One entry of the tree: a directory, or a file stored or compressed.
struct StrongEntry {
  std::string name;
  bool directory = false;
  bool compress = false;
  Bytes content;
  int level = 8;  // zlib's, when compressed
  // When not empty: sealed as the file's stream just as it stands, with no index, as a
  // hostile builder could seal it; content then only gives the recorded fileSize.
  Bytes stream = {};
  bool zstd = false;  // compressed as zstd frames (level then zstd's)
  std::size_t pieceSize = kPieceSize;  // of its deflated pieces, when compressed
};

inline constexpr Argon2idLimits kLeastArgon2idLimits{kLeastArgon2idMemoryKiB, kLeastArgon2idPasses};

// Where the parts of a strong archive lie, for tests that change one of them.
struct StrongLayout {
  std::vector<std::size_t> payloadStarts;  // per file, in order
  std::vector<std::size_t> payloadSizes;
  std::vector<std::size_t> indexSizes;  // sealed, right after each payload; 0 for none
  std::size_t catalogueStart = 0;
};

// The digest of the configuration this program ships with: the one the dialogs act on
// when no test loads another, and the one a strong test archive authenticates unless
// told otherwise.
std::vector<std::uint8_t> ShippedConfigDigest();

// The entries (in tree order, each directory before what it holds) as a strong archive
// after stub, under password, authenticating the configuration of configDigest (the
// shipped one when empty).
Bytes MakeStrongArchive(const std::vector<StrongEntry>& entries, const std::string& password, const Bytes& stub,
                        StrongLayout* layout = nullptr, const Argon2idLimits& limits = kLeastArgon2idLimits,
                        const std::vector<std::uint8_t>& configDigest = {});

// Puts the catalogue's CRC-32 right again after a change, as anyone forging it would;
// the tag, which needs the key, stays as it was.
void ResealCatalogueCrc(Bytes& archive, std::size_t catalogueStart);
