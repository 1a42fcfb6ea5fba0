// The zstd layer: the top of a zstd-compressed file's pipeline, reading zstd frames from below.
#pragma once

#include <cstdint>

#include "archive/byte_source.h"

// Whether this build reads zstd at all: the Windows stub, which has no libzstd, does not.
bool ZstdReadable();

// The largest window a frame may ask of the reader (log2 of its bytes). The builder's
// frames hold at most a piece each, whose window never passes the piece's size; a frame
// that asks for more is damaged data, so that no archive makes the reader hold more.
inline constexpr int kZstdWindowLogMax = 24;

// Makes the zstd layer over params.source and clears the compression flag. The content
// is one or more zstd frames back to back (a file in pieces is a frame a piece) making
// exactly params.contentSize bytes; a frame's own checksum is checked where it has one.
// -4 when the decompressor cannot be had (params.source is then the layer all the same,
// for the builder to close), 126 in a build without zstd. Reads then answer:
//   - damaged data (-3): bytes that are no zstd frame, a checksum that differs, a frame
//     asking for a window above kZstdWindowLogMax, content beyond contentSize;
//   - out of memory (-4) when the decompressor's buffers cannot be had;
//   - the data's end before contentSize bytes, or inside a frame: a short count, which
//     the reader of the content calls cut short (38), as it does for a zlib stream.
// The frames end once contentSize bytes came out of a whole frame. When
// params.streamEndsPayload is set (a sealed payload) the layer reads lower on to its
// end: every byte there must be a frame of no content (a byte that is not: -3), and a
// failure below (38 for a chunk that does not open) passes up and answers every later read.
StatusCode CreateZstdSource(PipelineParams& params);

// Whether source is a zstd layer whose frames have ended, contentSize bytes made and
// (where the stream must end the payload) nothing after them; false for any other layer.
bool ZstdStreamEnded(const ByteSource* source);

#ifdef VARKSTONE_ZSTD
typedef struct ZSTD_DCtx_s ZSTD_DCtx;

// Whether data is exactly one ordinary frame (no skippable one, no window above
// kZstdWindowLogMax) that makes exactly contentSize bytes into content: the workers' test
// of a piece. Never looser than the serial reading, which decides whatever this refuses.
bool ZstdFrameMakesExactly(ZSTD_DCtx* context, const std::uint8_t* data, std::uint64_t size, std::uint8_t* content,
                           std::uint64_t contentSize);

// The same for whole frames back to back, each recording its content size, together
// making exactly contentSize bytes: the workers' test of a small file.
bool ZstdFramesMakeExactly(ZSTD_DCtx* context, const std::uint8_t* data, std::uint64_t size, std::uint8_t* content,
                           std::uint64_t contentSize);
#endif
