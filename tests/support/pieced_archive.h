// Archives whose compressed entry is deflated in pieces, with a piece index behind the
// record: made here over zlib, so the reader's tests can lie in any field of the index.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "archive/piece_index.h"
#include "tests/support/fixture_archive.h"

inline constexpr std::size_t kTestPieceSize = 65536;

// What a test may change in the index before it is encoded (its own check value then
// agrees with the lie) and in the encoded body before it is encrypted (it does not).
struct IndexDamage {
  std::function<void(PieceIndexHead& head, std::vector<PieceEntry>& pieces)> fields;
  std::function<void(Bytes& body)> bytes;
};

// The pieces' zlib stream of content: each piece of pieceSize bytes deflated alone,
// every one but the last ended with a full flush; and where they start.
Bytes PiecedStream(const Bytes& content, std::size_t pieceSize, std::vector<PieceEntry>& pieces, int level = 6);

// The entry that options describe (options.compress is taken as set), its content
// deflated in pieces, the index after the record, encrypted with the entry's key when
// the entry is. The same archive a reader of the base layout reads serially.
Bytes MakePiecedArchive(const EntryOptions& options, const Bytes& content, std::size_t pieceSize = kTestPieceSize,
                        const IndexDamage& damage = {});
