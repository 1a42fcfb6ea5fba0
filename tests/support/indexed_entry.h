// An archive's entry taken apart the way a reader of the piece index sees it: the index
// body (decrypted), and the zlib stream as far as a serial inflater reads it.
#pragma once

#include <cstdint>
#include <string>

#include "archive/records.h"
#include "tests/support/scratch.h"

struct IndexedEntry {
  EntryHeader header;
  bool hasIndex = false;  // a piece index's footer fills the gap before the trailer exactly
  bool indexEncrypted = false;
  std::size_t indexAt = 0;  // the body's first byte in the archive
  Bytes indexBody;          // decrypted when the entry is encrypted
  std::size_t streamAt = 0;  // the zlib stream's first byte in the (decrypted) payload
  Bytes stream;             // the whole zlib stream, header to Adler-32, when compressed
  Bytes content;            // what a serial reading gives
};

// Takes archive apart, decrypting with password when the entry is encrypted; an empty
// text, or what was wrong (a serial reading that fails included).
std::string ReadIndexedEntry(const Bytes& archive, const std::string& password, IndexedEntry& entry);

// CBC decryption under the password's key, in place, over whole blocks, from the initial
// value given (8 bytes) or zero.
void DecryptWithPassword(const std::string& password, std::uint8_t* blocks, std::size_t size,
                         const std::uint8_t* initialValue = nullptr);
