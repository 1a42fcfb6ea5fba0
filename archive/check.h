// Checking an entry without extracting it: the whole content read through the pipeline.
#pragma once

#include <cstdint>

#include "archive/byte_source.h"
#include "archive/piece_reading.h"
#include "archive/walk.h"

// A visitor for WalkArchive (context: the zero-terminated password) that opens the
// entry's content as the extraction does (OpenEntryContent) and reads all fileSize
// bytes of it, writing nothing, so that it fails wherever the extraction would. For a
// compressed entry the zlib stream must then end, its check value correct, with no
// content beyond fileSize (which counts as damaged data, -3). The status of the first
// failure, or 0.
StatusCode CheckEntry(win::HFILE file, const EntryHeader& header, const char* name, void* password);

// The whole content read from top (in pieces when the entry's index allows) and its end
// checked, as CheckEntry does once the content is open; top is closed. The status of the
// first failure, or 0.
StatusCode CheckContent(const EntryHeader& header, const EntrySource& entry, ByteSource* top);
