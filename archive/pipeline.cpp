// Stacking the pipeline's layers.
#include "archive/pipeline.h"

#include <string>
#include <string_view>

#include "archive/decrypt_ahead.h"
#include "archive/file_source.h"
#include "archive/inflate_source.h"
#include "archive/records.h"
#include "archive/walk.h"
#include "archive/zstd_source.h"
#include "archive/decrypt_layer.h"
#include "archive/strong_layer.h"
#include "platform/kernel/files.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/utf8.h"

namespace {

// The creation step that serves the next flag still set, or null when none is left.
using CreationStep = StatusCode (*)(PipelineParams& params);

// Once the key check is through, decryption runs ahead of the layers above. A payload
// of one run or less has nothing to overlap, and a thread for each of a tree's many
// small files would cost more than their decryption.
StatusCode OpenDecryptingStep(PipelineParams& params) {
  const StatusCode status = OpenDecryptingLayer(params, params.source);
  if (status != Ok || params.payloadSize <= kDecryptAheadRun) return status;
  return DecryptAheadUnder(params.source);
}

CreationStep NextStep(const PipelineParams& params) {
  // A strong entry's key stands in for its cipher kind: its chunks are opened, not DES-decrypted.
  if (params.payloadKey != nullptr) return OpenStrongLayer;
  if ((params.flags & kCipherKindMask) != 0) return OpenDecryptingStep;
  if ((params.flags & kCompressedFlag) != 0) return params.zstd ? CreateZstdSource : CreateInflateSource;
  return nullptr;
}

// Whether a stored entry's payload, of which the key check has taken its part, holds
// the content and no more than the builder's padding.
bool StoredPayloadFits(const EntryHeader& header, const PipelineParams& params) {
  const std::uint64_t contentEnd = std::uint64_t{params.keyCheckSize} + header.fileSize;
  const std::uint64_t size = params.payloadSize;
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
  params.zstd = header.zstd;
  params.contentSize = header.fileSize;
  return params;
}

namespace {

constexpr int kFromCurrent = 1;
constexpr int kFromStart = 0;

// The pipeline over a payload of payloadSize bytes at position (or the file position),
// under one password.
StatusCode OpenContentUnder(win::HFILE file, const EntryHeader& header, const char* password,
                            std::uint64_t position, std::uint64_t payloadSize, ByteSource*& top,
                            const std::uint8_t* payloadKey = nullptr) {
  PipelineParams params = EntryPipelineParams(file, header, password);
  params.payloadSize = payloadSize;
  params.position = position;
  params.payloadKey = payloadKey;
  ByteSource* built = nullptr;
  if (StatusCode status = BuildPipeline(params, built)) return status;
  if (payloadKey == nullptr && !IsCompressed(header) && !StoredPayloadFits(header, params)) {
    built->Close(built);
    return EndOfData;
  }
  top = built;
  return Ok;
}

// Archives of this format were made on Windows, where a typed character outside ASCII
// was its single Windows-1252 byte; here it is typed as UTF-8. A password that is
// wrong as typed (86, also when the key it gives makes a key-check block that runs
// past the payload) is tried once more in that form, from the payload's start, when it
// has one that differs. Any other outcome of the first try stands.
StatusCode RetryAsWindows1252(win::HFILE file, const EntryHeader& header, const char* password,
                              std::uint32_t payloadSize, win::LONG payloadStart, ByteSource*& top) {
  std::string legacy;
  StatusCode status = BadPassword;
  if (OtherPasswordForm(password, legacy) && win::_llseek(file, payloadStart, kFromStart) == payloadStart) {
    status = OpenContentUnder(file, header, legacy.c_str(), kAtFilePosition, payloadSize, top);
  }
  win::WipeSecret(legacy);
  return status;
}

}  // namespace

StatusCode OpenEntryContent(win::HFILE file, const EntryHeader& header, const char* password, ByteSource*& top) {
  std::uint32_t payloadSize = 0;
  if (StatusCode status = MeasurePayload(file, payloadSize)) return status;
  const win::LONG payloadStart = win::_llseek(file, 0, kFromCurrent);
  const StatusCode status = OpenContentUnder(file, header, password, kAtFilePosition, payloadSize, top);
  if (status != BadPassword || payloadStart == win::HFILE_ERROR) return status;
  return RetryAsWindows1252(file, header, password, payloadSize, payloadStart, top);
}

StatusCode OpenPayloadAt(win::HFILE file, const EntryHeader& header, const char* password, std::uint64_t position,
                         std::uint64_t size, ByteSource*& top) {
  return OpenContentUnder(file, header, password, position, size, top);
}

StatusCode OpenSealedPayloadAt(win::HFILE file, const EntryHeader& header, const std::uint8_t* payloadKey,
                               std::uint64_t position, std::uint64_t size, ByteSource*& top) {
  return OpenContentUnder(file, header, nullptr, position, size, top, payloadKey);
}

bool OtherPasswordForm(const char* password, std::string& legacy) {
  const std::string_view typed = password != nullptr ? password : "";
  if (win::utf8::ToWindows1252(typed, legacy) && legacy != typed) return true;
  win::WipeSecret(legacy);
  return false;
}
