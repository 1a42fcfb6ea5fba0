// Deflating the content in pieces on every core, handed on in order.
//
// The content is cut into pieces of kPieceSize bytes (the last one shorter).
// Each piece is deflated alone, with a fresh state and no reference to any byte
// before it, as raw deflate data: every piece but the last ends with a full
// flush, the last with the final block. Put one after another between a zlib
// header and the Adler-32 of the whole, the pieces make one ordinary zlib
// stream. Each piece depends only on its own bytes, so the output is the same
// whatever the number of threads.
//
// Three kinds of thread share the work: the caller's reads the content into
// free pieces, the workers deflate them in any order, and one more hands them
// on in order (the encryption and the output run there, overlapping the
// deflating). At most a few pieces per worker are held at once, whatever the
// content's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/archive_writer.h"

// A zstd file's pieces (archive/piece_workers.h: kLargestZstdPiece).
inline constexpr std::size_t kZstdPieceSize = std::size_t{4} << 20;

// One piece, deflated (or a zstd frame).
struct DeflatedPiece {
  const std::uint8_t* data = nullptr;  // raw deflate data, ending with a full flush or the final block
  std::size_t size = 0;
  std::uint32_t contentSize = 0;  // the bytes of content it holds
  std::uint32_t adler32 = 0;      // of those bytes alone
};

// Takes the pieces in order, on one thread of its own; false ends the work.
using PieceConsumer = std::function<bool(const DeflatedPiece& piece)>;

struct PieceDeflation {
  int level = 9;         // zlib level, or zstd's when zstd is set
  unsigned threads = 1;  // deflating threads; never more than there are pieces
  std::size_t pieceSize = kPieceSize;
  bool zstd = false;     // each piece one zstd frame (its content size and checksum in it) instead
};

// The pieces fileSize bytes of content make: at least one, even for no content.
std::uint64_t PieceCount(std::uint64_t fileSize, std::size_t pieceSize = kPieceSize);

// Reads exactly fileSize bytes with read and hands every piece to consume.
// Returns an empty text on success, otherwise a one-line reason: "cannot read
// the file", "the file changed while it was being read", "cannot write the
// output" (consume said false), "out of memory", or "cannot start the
// compressor" (or its threads).
std::string DeflateInPieces(const PieceDeflation& how, std::uint64_t fileSize, const ContentReader& read,
                            const PieceConsumer& consume);
