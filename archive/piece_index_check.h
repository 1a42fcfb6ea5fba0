// Whether a piece index agrees with the zlib stream it describes: each piece inflated on its
// own, its length and Adler-32 compared, and the pieces' Adler-32 values combined into the
// stream's own.
//
// Pieces are inflated here with zlib one at a time through a small buffer; the stub's
// parallel reader inflates them otherwise but decides by the same rules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/piece_index.h"

// The empty final stored block that completes a middle piece (which ends with a full
// flush) as a deflate stream of its own.
inline constexpr std::uint8_t kPieceEnding[] = {0x01, 0x00, 0x00, 0xFF, 0xFF};

enum class IndexVerdict {
  Agrees,     // every piece and the whole stream check out
  Unsound,    // the body fails its own checks: no index
  Disagrees,  // a sound body that the stream contradicts: read serially
};

// Whether data (the piece's deflate bytes, span.streamEnd - span.streamBegin of them)
// inflates alone to exactly the span's content length with its Adler-32, ending exactly
// at the data's end (a middle piece after kPieceEnding is appended).
bool PieceInflatesAlone(const std::uint8_t* data, std::size_t size, const PieceSpan& span);

// The Adler-32 of the whole content, from the pieces' own.
std::uint32_t CombinedAdler(const std::uint8_t* body, const PieceIndexHead& head);

// The whole check of a decrypted body against the whole zlib stream (streamSize bytes,
// header to Adler-32) for an entry of fileSize bytes.
IndexVerdict CheckPieceIndex(const std::uint8_t* body, std::size_t bodySize, bool encrypted, std::uint64_t fileSize,
                             const std::uint8_t* stream, std::size_t streamSize);
