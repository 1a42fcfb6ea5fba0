// Stacking the pipeline's layers.
#include "archive/pipeline.h"

#include "archive/file_source.h"
#include "archive/inflate_source.h"
#include "archive/records.h"
#include "archive/walk.h"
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

// Whether a stored entry's payload, of which the key check has taken its part, holds
// the content and no more than the builder's padding.
bool StoredPayloadFits(const EntryHeader& header, const PipelineParams& params) {
  const std::uint64_t contentEnd = std::uint64_t{params.keyCheckSize} + header.fileSize;
  const std::uint32_t size = params.payloadSize;
  if (CipherKindOf(header) == 0) return size == contentEnd;
  if (size % kCipherBlockSize != 0 || size < contentEnd) return false;
  return size - contentEnd < kCipherBlockSize || size <= kShortestEncryptedPayload;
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

StatusCode OpenEntryContent(win::HFILE file, const EntryHeader& header, const char* password, ByteSource*& top) {
  PipelineParams params = EntryPipelineParams(file, header, password);
  if (StatusCode status = MeasurePayload(file, params.payloadSize)) return status;
  ByteSource* built = nullptr;
  if (StatusCode status = BuildPipeline(params, built)) return status;
  if (!IsCompressed(header) && !StoredPayloadFits(header, params)) {
    built->Close(built);
    return EndOfData;
  }
  top = built;
  return Ok;
}
