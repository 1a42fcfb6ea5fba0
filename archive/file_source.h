// The bottom layer of every pipeline: the archive file itself, from the first payload byte on.
#pragma once

#include "archive/byte_source.h"

// The file source holds the walk's handle and the payload bytes not yet delivered: its
// data ends where the payload does, so no layer above ever takes the records behind it
// for payload. Closing it does nothing: the handle belongs to the walk.
struct FileSource : ByteSource {
  win::HFILE file = win::HFILE_ERROR;
  std::uint64_t remaining = 0;
  std::uint64_t position = kAtFilePosition;  // of the next byte when read at a position
};

// Re-initialises the one file source over params.file, bounded by params.payloadSize,
// from params.position on (or the file position), and makes it params.source. Cannot fail.
StatusCode CreateFileSource(PipelineParams& params);
