// The end of an entry's content: a compressed entry's zlib stream must end right after fileSize bytes.
#pragma once

#include <cstdint>

#include "archive/byte_source.h"
#include "archive/records.h"

inline constexpr std::uint16_t kContentBlockSize = 32768;

// After all fileSize bytes of a compressed entry have been read from top, reads on until
// the inflater reports the end of its stream, which is where it verifies the stream's
// Adler-32. Content beyond fileSize counts as damaged data (-3); a stream that stops
// without its end is 38. Nothing to check for an entry that is not compressed: 0.
// buffer holds kContentBlockSize bytes.
StatusCode ExpectContentEnd(const EntryHeader& header, ByteSource* top, std::uint8_t* buffer);
