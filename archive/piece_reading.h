// Reading an opened entry's content in pieces on every core, when the archive holds a
// piece index that fits it; the serial pipeline stays open beside it for when it does not.
#pragma once

#include <cstdint>

#include "archive/piece_workers.h"
#include "archive/records.h"

// Where an entry's payload lies, and how to find its index: a single entry's from the
// trailer, as the walk hands it to a visitor (the file's position is the payload's first
// byte); a tree's file's from its record, the index right behind the payload.
struct EntrySource {
  win::HFILE file = win::HFILE_ERROR;
  std::uint64_t payloadStart = 0;
  bool known = false;                  // false when the position could not be had
  bool inTree = false;
  std::uint64_t payloadSize = 0;       // a tree's file: from the record, like the index's size
  std::uint32_t indexSize = 0;
  // A strong file's subkeys (kArchiveKeySize bytes each, the caller's, held while it reads):
  // its payload's chunks and its index are sealed under them.
  const std::uint8_t* payloadKey = nullptr;
  const std::uint8_t* indexKey = nullptr;
};

// Takes the file's position as a single entry's payload start; call it before reading the payload.
EntrySource EntrySourceAt(win::HFILE file);

// A tree's file whose payload of payloadSize bytes starts at payloadStart, its index of
// indexSize bytes right after it.
EntrySource TreeFileSource(win::HFILE file, std::uint64_t payloadStart, std::uint64_t payloadSize,
                           std::uint32_t indexSize);

// For an entry whose content has just been opened (so an encrypted entry's key is in
// slot 0) from its payload: when a sound index that fits the payload is found, reads the
// whole content in pieces on the workers that win::WorkerThreadCount tells, giving it to
// consumer in order, and checks every piece and the stream's Adler-32 (a strong file's
// every chunk). Read, or Failed with status: the consumer's, 8 without memory, 39 or 38
// for a read of the archive that failed or came up short (while looking for the index
// too), 38 for a strong file's index that does not open. ReadSerially when there is no
// usable index, it disagrees with the stream, or no thread can be had: a single entry's
// archive is then where it was, for the serial pipeline to read on, and the consumer may
// have been given some of the content already. A strong file's index is opened, and so
// authenticated, whatever comes of it, so that reading its content checks every byte.
PieceOutcome ReadEntryInPieces(const EntrySource& entry, const EntryHeader& header, PieceContentConsumer consumer,
                                void* context, StatusCode& status);

// Entries read in pieces (outcome Read) since the program started: how tests and the
// benchmark tell which path a reading took, since both give the same bytes.
unsigned long EntriesReadInPieces();
