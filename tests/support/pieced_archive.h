// Archives whose index of pieces tells lies: the builder's own archive with its index
// decoded, changed in any field, and put back.
#pragma once

#include <functional>
#include <vector>

#include "archive/piece_index.h"
#include "tests/support/fixture_archive.h"
#include "tools/parallel_deflate.h"

// What a test changes in the index before it is encoded again (its own check value then
// agrees with the lie), and in the encoded body before it is encrypted (it does not).
struct IndexDamage {
  std::function<void(PieceIndexHead& head, std::vector<PieceEntry>& pieces)> fields;
  std::function<void(Bytes& body)> bytes;
};

// The builder's archive of content (MakeArchive) with its piece index damaged as told;
// options must ask for a compressed entry, whose archive has an index.
Bytes MakeArchiveWithIndex(const EntryOptions& options, const Bytes& content, const IndexDamage& damage = {});

// Where the index's body starts and how long it is, as its footer says.
std::size_t IndexBodyPosition(const Bytes& archive);
std::size_t IndexBodySize(const Bytes& archive);
