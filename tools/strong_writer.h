// Writing the parts of a strong archive: its key record, each entry's sealed payload,
// and the catalogue's tag.
//
// The builder makes the key record first (Argon2id is paid once, here), seals each
// file's payload as it streams out of the deflater under that entry's payload key, and
// once the catalogue and trailer are assembled, with the key record right after the
// header and its tag zero, fills in the tag and then the CRC-32 that covers it.
// docs/format.md describes what is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/strong_key.h"
#include "archive/strong_records.h"
#include "cipher/sealed_chunks.h"
#include "tools/archive_writer.h"

// The key record for a new archive under password: a random salt, the limits, the
// password check, and the digest of the stub's configuration (strong_config.h), which
// the tag then authenticates; the tag is left zero for SealCatalogue. key is the archive
// key. An empty text on success, else a one-line reason (nothing of the key is then left).
std::string MakeKeyRecord(const std::string& password, const Argon2idLimits& limits, const RandomFill& random,
                          const std::uint8_t configDigest[kBlake2bSize], KeyRecord& record, StrongKey& key);

// Seals a stream in chunks as it comes, passing each sealed chunk to write. Memory is
// one chunk whatever the stream's length.
class ChunkSealer {
 public:
  ChunkSealer(const std::uint8_t payloadKey[kArchiveKeySize], OutputWriter write);
  ~ChunkSealer();
  ChunkSealer(const ChunkSealer&) = delete;
  ChunkSealer& operator=(const ChunkSealer&) = delete;

  // The stream's next bytes; false once a write failed.
  bool Add(const std::uint8_t* bytes, std::size_t size);
  // Seals and writes the last chunk (what is left, maybe nothing); false when a write failed.
  bool Finish();
  // The sealed bytes written so far: the payload's size once finished.
  std::uint64_t sealedSize() const { return sealedSize_; }

 private:
  bool SealFilled(bool last);

  std::uint8_t key_[kArchiveKeySize];
  OutputWriter write_;
  std::vector<std::uint8_t> chunk_;
  std::uint32_t filled_ = 0;
  std::uint64_t nextChunk_ = 0;
  std::uint64_t sealedSize_ = 0;
  bool failed_ = false;
};

// Fills in the tag of a strong catalogue and then its CRC-32. catalogue holds the
// catalogue header, the key record, the entries' records and the trailer, in file
// order. False when it is too short to be one or the tag could not be made.
bool SealCatalogue(std::vector<std::uint8_t>& catalogue, const StrongKey& key);
