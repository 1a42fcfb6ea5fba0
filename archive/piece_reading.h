// Reading an opened entry's content in pieces on every core, when the archive holds a
// piece index that fits it; the serial pipeline stays open beside it for when it does not.
#pragma once

#include <cstdint>

#include "archive/piece_workers.h"
#include "archive/records.h"

// The archive as the walk hands it to a visitor, and where it left it: the entry's first
// payload byte (known is false when the position could not be had).
struct EntrySource {
  win::HFILE file = win::HFILE_ERROR;
  std::uint32_t payloadStart = 0;
  bool known = false;
};

// Takes the file's position as the payload's start; call it before reading the payload.
EntrySource EntrySourceAt(win::HFILE file);

// For an entry whose content OpenEntryContent has just opened (so an encrypted entry's key
// is in slot 0) from the entry's payload: when a sound index that fits the payload follows
// the ArchiveRecord, reads the whole content in pieces on the workers that
// win::WorkerThreadCount tells, giving it to consumer in order, and checks every piece and
// the stream's Adler-32. Read, or Failed with status: the consumer's, 8 without memory, or
// 39 or 38 for a read of the archive that failed or came up short (while looking for the
// index too). ReadSerially when there is no usable index, it disagrees with the stream, or
// no thread can be had: the archive's position is then where it was, for the serial
// pipeline to read on, and the consumer may have been given some of the content already.
PieceOutcome ReadEntryInPieces(const EntrySource& entry, const EntryHeader& header, PieceContentConsumer consumer,
                                void* context, StatusCode& status);

// Entries read in pieces (outcome Read) since the program started: how tests and the
// benchmark tell which path a reading took, since both give the same bytes.
unsigned long EntriesReadInPieces();
