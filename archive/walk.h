// Finding the archive at the end of the program's own file and handing its entry to a visitor.
#pragma once

#include <cstdint>

#include "archive/records.h"
#include "common/status.h"
#include "platform/kernel/types.h"

// Called once per walk with the program's file open for reading and positioned at the
// entry's first payload byte, the entry's header and zero-terminated name, and the
// walk's context unchanged. The visitor may read from the file but must not close it;
// the header, the name and the handle are valid only during the call. Its status
// becomes the walk's.
using EntryVisitor = StatusCode (*)(win::HFILE file, const EntryHeader& header, const char* name,
                                    void* context);

// Opens the program's own executable, follows trailer -> record -> header from its end,
// reads the name and calls the visitor; closes the file on every path. Each walk opens
// the file afresh and keeps everything local, so walks may nest.
//   126 (BadArchive): the file cannot be opened, or a magic is wrong;
//   38 (EndOfData):   a record or the name lies (partly) outside the file, or an offset
//                     leads before its start;
//   otherwise the visitor's status.
StatusCode WalkArchive(EntryVisitor visitor, void* context);

// The length of the payload that begins at the file position, where the walk leaves it
// for its visitor: the bytes up to the ArchiveRecord, which is found from the trailer
// again. 38 when the record cannot be reached or begins before the position (126 for a
// wrong magic). The position is left where it was.
StatusCode MeasurePayload(win::HFILE file, std::uint32_t& size);

// Reads exactly count bytes: 0 when all arrived, 38 otherwise (a read error included).
StatusCode ReadFileExact(win::HFILE file, void* buffer, std::uint16_t count);
