// Reading an archive of many entries: its catalogue checked whole, then each entry visited in turn.
//
// The walk reads at 64-bit positions (files.h ReadAt), so neither the total nor any
// position is held to the 31 bits of a file position. Pass 1 hands every record to one
// CatalogueCheck and nothing else, so a problem anywhere refuses the archive before
// any visitor has run; pass 2 frames the records again and hands each to the visitor
// with the position of its payload.
//
// Pass 2 reads exactly what pass 1 checked, however the file changes meanwhile (the
// password check may take seconds, and the file may be rewritten in place): pass 1 reads
// the catalogue in blocks of 32 KiB and keeps each block's BLAKE2b-256, and pass 2
// compares every block with it before it uses a byte of it, taking the trailer and the
// catalogue's place from pass 1 too. A block that differs ends the walk (126) before
// anything of it reaches a visitor. Memory is one block, one record and one name at a
// time, and 32 bytes for each 32 KiB of catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/records.h"
#include "archive/strong_records.h"
#include "archive/tree_records.h"
#include "common/status.h"
#include "platform/kernel/types.h"

// Whether the open file ends as an archive of many entries (the trailer's magic only;
// the check says whether the rest holds).
bool EndsAsTree(win::HFILE file);

// What the catalogue says as a whole, once it has passed its check.
struct TreeSummary {
  CatalogueHeader header;
  std::uint32_t files = 0;
  std::uint64_t imageEnd = 0;  // where the stub's image ends: the first payload, or the catalogue
  TreeEntry firstFile;         // the first file's record and payload, for the password check
  std::uint64_t firstFileStart = 0;
  // A strong archive's key record, and the digest its catalogue tag is compared with.
  bool strong = false;
  KeyRecord keyRecord;
  std::uint8_t digest[kBlake2bSize] = {};
  // What pass 2 reads again: the trailer and the file's length as pass 1 found them, and
  // the digest of each block of the catalogue as pass 1 checked it.
  TreeTrailer trailer;
  std::uint64_t fileLength = 0;
  std::vector<std::array<std::uint8_t, kBlake2bSize>> blockDigests;
};

// One entry as pass 2 hands it over; valid only during the visit.
struct TreeVisit {
  const CatalogueHeader& header;
  const TreeEntry& entry;
  std::string_view name;
  std::uint64_t payloadStart = 0;  // a file's first payload byte in the file
  std::uint32_t index = 0;         // 0 for the first entry
  std::string_view extra;          // a link's target, a sparse file's data map (tree_records.h)
};

// Its status ends the walk when not 0.
using TreeVisitor = StatusCode (*)(win::HFILE file, const TreeVisit& visit, void* context);

// Pass 1 over the open file: 0 with the summary filled, or the check's status (126, 127
// for a name that cannot be created) with problem saying why, naming the entry.
// 38 when a read fails.
StatusCode CheckTree(win::HFILE file, TreeSummary& summary, std::string& problem);

// Pass 2: every entry to the visitor, in the catalogue's order, from the catalogue that
// CheckTree passed as summary: 126 when the file no longer holds it (a block differs) or
// a record cannot be framed.
StatusCode VisitTree(win::HFILE file, const TreeSummary& summary, TreeVisitor visitor, void* context);

// A file of the tree as a single entry's header would describe it (its content: for a
// sparse file the data ranges back to back), so that it is read through the same pipeline
// and checks (pipeline.h, content_end.h). Its fileSize is the content's whole 64 bits, more
// than a header's record holds: it is never encoded.
EntryHeader TreeFileAsEntry(const CatalogueHeader& header, const TreeEntry& entry);
