// Writing one archive entry after a stub: header, name, payload, record and trailer.
//
// The payload is made as the stub reads it: the content, deflated when compressed;
// when encrypted, a key-check block in front, the whole padded to whole 8-byte blocks
// and encrypted in CBC mode with a zero initialisation vector. Memory stays constant
// whatever the content's size: everything streams through fixed buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct EntryOptions {
  std::string name;              // stored with its zero byte; at most 254 bytes
  bool compress = true;
  std::uint8_t cipherKind = 2;   // 0: not encrypted
  std::uint16_t keyBits = 40;    // 40 lengthens the key-check block by 8 bytes
  int level = 9;                 // zlib level
  std::string password;          // only used when encrypted
};

// Next bytes of the content: the number read, 0 at its end, negative on a read error.
using ContentReader = std::function<long(std::uint8_t* buffer, std::size_t size)>;
// Appends bytes to the output; false when they could not all be written.
using OutputWriter = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;
// Fills bytes with unpredictable values; false when the random source fails.
using RandomFill = std::function<bool(std::uint8_t* bytes, std::size_t size)>;

// Appends the payload alone for fileSize bytes of content, as WriteEntry writes it
// after the header and name; written tells its length. For a file of a tree, whose
// name and place are in the catalogue instead. An empty text on success.
std::string WritePayload(const EntryOptions& options, std::uint32_t fileSize, const ContentReader& read,
                         const OutputWriter& write, const RandomFill& random, std::uint64_t& written);

// Appends a strong archive's payload for fileSize bytes of content: deflated when
// options say so, then sealed in chunks under payloadKey (32 bytes, the entry's
// EntryPayload subkey); written tells its length. options' cipher and password are not read.
std::string WriteSealedPayload(const EntryOptions& options, const std::uint8_t* payloadKey, std::uint32_t fileSize,
                               const ContentReader& read, const OutputWriter& write, std::uint64_t& written);

// Appends the entry for fileSize bytes of content. Returns an empty text on success,
// otherwise a one-line reason (the output is then incomplete and must be discarded).
std::string WriteEntry(const EntryOptions& options, std::uint32_t fileSize, const ContentReader& read,
                       const OutputWriter& write, const RandomFill& random);
