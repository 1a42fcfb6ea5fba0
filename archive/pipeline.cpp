// Stacking the pipeline's layers.
#include "archive/pipeline.h"

#include "archive/file_source.h"
#include "archive/inflate_source.h"
#include "archive/records.h"
#include "cipher/decrypt_layer.h"

namespace {

// The creation step that serves the next flag still set, or null when none is left.
using CreationStep = StatusCode (*)(PipelineParams& params);

StatusCode OpenDecryptingStep(PipelineParams& params) {
  return OpenDecryptingLayer(params, params.source);
}

CreationStep NextStep(const PipelineParams& params) {
  if ((params.flags & kCipherKindMask) != 0) return OpenDecryptingStep;
  if ((params.flags & kCompressedFlag) != 0) return CreateInflateSource;
  return nullptr;
}

}  // namespace

StatusCode BuildPipeline(PipelineParams& params, ByteSource*& top) {
  CreateFileSource(params);
  while (CreationStep step = NextStep(params)) {
    if (StatusCode status = step(params)) {
      params.source->Close(params.source);
      return status;
    }
  }
  top = params.source;
  return Ok;
}

PipelineParams EntryPipelineParams(win::HFILE file, const EntryHeader& header, const char* password) {
  PipelineParams params;
  params.file = file;
  params.flags = header.entryFlags;
  params.password = password;
  params.keyBits = header.keyBits;
  return params;
}
