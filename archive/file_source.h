// The bottom layer of every pipeline: the archive file itself, from the first payload byte on.
#pragma once

#include "archive/byte_source.h"

// The file source holds the walk's handle and nothing else; no length bounds it, so
// it reads on through the records behind the payload, and the layers above stop at
// the end of the content. Closing it does nothing: the handle belongs to the walk.
struct FileSource : ByteSource {
  win::HFILE file = win::HFILE_ERROR;
};

// Re-initialises the one file source over params.file and makes it params.source. Cannot fail.
StatusCode CreateFileSource(PipelineParams& params);
