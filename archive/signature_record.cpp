// The signature record: finding it in front of the archive, and checking it.
#include "archive/signature_record.h"

#include <cstring>

#include "archive/fields.h"
#include "archive/records.h"
#include "archive/tree_walk.h"
#include "platform/kernel/files.h"
#include "platform/kernel/module.h"

namespace {

constexpr win::UINT kHashBlockSize = 32768;

bool ReadExactAt(win::HFILE file, std::uint64_t position, void* buffer, win::UINT count) {
  return win::ReadAt(file, position, buffer, count) == static_cast<int>(count);
}

// The base layout: trailer -> record -> entry header, each by its magic.
StatusCode FindEntryHeader(win::HFILE file, std::uint64_t length, std::uint64_t& start) {
  std::uint8_t bytes[kEntryHeaderSize];
  if (length < static_cast<std::uint64_t>(kTrailerSize)) return BadArchive;
  const std::uint64_t trailerAt = length - kTrailerSize;
  if (!ReadExactAt(file, trailerAt, bytes, kTrailerSize)) return EndOfData;
  const ArchiveTrailer trailer = DecodeTrailer(bytes);
  if (trailer.magic != kArchiveMagic) return BadArchive;
  const std::int64_t recordAt = static_cast<std::int64_t>(trailerAt) + trailer.recordOffset;
  if (recordAt < 0 || !ReadExactAt(file, static_cast<std::uint64_t>(recordAt), bytes, kRecordSize)) return EndOfData;
  const ArchiveRecord record = DecodeRecord(bytes);
  if (record.magic != kArchiveMagic) return BadArchive;
  const std::int64_t headerAt = recordAt + record.entryOffset;
  if (headerAt < 0 || !ReadExactAt(file, static_cast<std::uint64_t>(headerAt), bytes, kEntryHeaderSize)) {
    return EndOfData;
  }
  if (DecodeEntryHeader(bytes).magic != kEntryMagic) return BadArchive;
  start = static_cast<std::uint64_t>(headerAt);
  return Ok;
}

bool DecodeRecordAt(win::HFILE file, std::uint64_t at, std::uint64_t size, SignatureRecord& record) {
  std::vector<std::uint8_t> bytes(size);
  if (!ReadExactAt(file, at, bytes.data(), static_cast<win::UINT>(size))) return false;
  LittleEndianReader reader(bytes.data());
  if (reader.U32() != kSignatureMagic || reader.U16() != kSignatureVersion) return false;
  if (bytes[6] != 'E' || bytes[7] != 'D') return false;
  std::memcpy(record.keyId, bytes.data() + 8, kSignatureKeyIdSize);
  std::memcpy(record.signature, bytes.data() + 16, kSignatureSize);
  std::memcpy(record.globalSignature, bytes.data() + 80, kSignatureSize);
  LittleEndianReader tail(bytes.data() + 144);
  const std::uint16_t commentLength = tail.U16();
  if (tail.U16() != 0 || SignatureRecordSize(commentLength) != size) return false;
  record.trustedComment.assign(reinterpret_cast<const char*>(bytes.data()) + kSignatureHeadSize, commentLength);
  return true;
}

// The verdict for a record that was read, against the keys.
SignatureCheck Judge(win::HFILE file, const SignatureClaim& claim, const std::vector<SigningPublicKey>& trusted) {
  SignatureCheck check;
  const SignatureRecord& record = claim.record;
  check.keyId = KeyIdText(record.keyId);
  const SigningPublicKey* key = nullptr;
  for (const SigningPublicKey& candidate : trusted) {
    if (std::memcmp(candidate.keyId, record.keyId, kSignatureKeyIdSize) == 0) key = &candidate;
  }
  if (key == nullptr) {
    check.verdict = SignatureVerdict::UnknownKey;
    check.reason = "it claims to be signed by key " + check.keyId + ", which is none of the trusted keys";
    return check;
  }
  std::uint8_t digest[kPrehashSize];
  if (PrehashFileExcept(file, claim.recordStart, claim.recordSize, digest) != Ok) {
    check.verdict = SignatureVerdict::NoArchive;
    check.reason = "the archive cannot be read";
    return check;
  }
  check.verdict = SignatureVerdict::Forged;
  if (!SignatureHolds(key->key, digest, sizeof digest, record.signature)) {
    check.reason = "its signature does not hold for key " + check.keyId +
                   ": the archive was changed after it was signed, or that key did not sign it";
    return check;
  }
  std::vector<std::uint8_t> global(record.signature, record.signature + kSignatureSize);
  global.insert(global.end(), record.trustedComment.begin(), record.trustedComment.end());
  if (!SignatureHolds(key->key, global.data(), global.size(), record.globalSignature)) {
    check.reason = "its signature's trusted comment was changed after it was signed";
    return check;
  }
  check.verdict = SignatureVerdict::Good;
  check.keyComment = key->comment;
  check.trustedComment = record.trustedComment;
  return check;
}

}  // namespace

std::vector<std::uint8_t> EncodeSignatureRecord(const SignatureRecord& record) {
  const std::size_t length = record.trustedComment.size();
  std::vector<std::uint8_t> bytes(SignatureRecordSize(length));
  LittleEndianWriter writer(bytes.data());
  writer.U32(kSignatureMagic);
  writer.U16(kSignatureVersion);
  bytes[6] = 'E';
  bytes[7] = 'D';
  std::memcpy(bytes.data() + 8, record.keyId, kSignatureKeyIdSize);
  std::memcpy(bytes.data() + 16, record.signature, kSignatureSize);
  std::memcpy(bytes.data() + 80, record.globalSignature, kSignatureSize);
  LittleEndianWriter tail(bytes.data() + 144);
  tail.U16(static_cast<std::uint16_t>(length));
  tail.U16(0);
  std::memcpy(bytes.data() + kSignatureHeadSize, record.trustedComment.data(), length);
  LittleEndianWriter footer(bytes.data() + kSignatureHeadSize + length);
  footer.U32(static_cast<std::uint32_t>(bytes.size()));
  footer.U32(kSignatureMagic);
  return bytes;
}

StatusCode FindArchiveStart(win::HFILE file, std::uint64_t& start, std::string& problem) {
  problem.clear();
  std::uint64_t length = 0;
  if (!win::FileLength(file, length)) return EndOfData;
  if (!EndsAsTree(file)) return FindEntryHeader(file, length, start);
  TreeSummary summary;
  if (StatusCode status = CheckTree(file, summary, problem)) return status;
  start = summary.imageEnd;
  return Ok;
}

StatusCode ReadSignatureClaim(win::HFILE file, SignatureClaim& claim, std::string& problem) {
  claim = SignatureClaim{};
  std::uint64_t start = 0;
  if (StatusCode status = FindArchiveStart(file, start, problem)) return status;
  std::uint8_t footer[kSignatureFooterSize];
  if (start < kSignatureFooterSize || !ReadExactAt(file, start - kSignatureFooterSize, footer, sizeof footer)) {
    return Ok;
  }
  LittleEndianReader reader(footer);
  const std::uint32_t size = reader.U32();
  if (reader.U32() != kSignatureMagic) return Ok;
  claim.present = true;
  if (size < SignatureRecordSize(0) || size > SignatureRecordSize(kLongestTrustedComment) || size > start) return Ok;
  claim.recordStart = start - size;
  claim.recordSize = size;
  claim.intact = DecodeRecordAt(file, claim.recordStart, size, claim.record);
  return Ok;
}

std::string ProgramSignerClaim() {
  char path[win::kPathSize];
  win::GetModuleFileName(win::ProgramInstance(), path, win::kPathSize);
  const win::HFILE file = win::_lopen(path, win::OF_READ);
  if (file == win::HFILE_ERROR) return "";
  SignatureClaim claim;
  std::string problem;
  const bool read = ReadSignatureClaim(file, claim, problem) == Ok;
  win::_lclose(file);
  return read && claim.present && claim.intact ? KeyIdText(claim.record.keyId) : "";
}

StatusCode PrehashFileExcept(win::HFILE file, std::uint64_t skipStart, std::uint64_t skipSize,
                             std::uint8_t digest[kPrehashSize]) {
  std::uint64_t length = 0;
  if (!win::FileLength(file, length)) return EndOfData;
  std::vector<std::uint8_t> block(kHashBlockSize);
  PrehashStream stream;
  std::uint64_t position = 0;
  while (position < length) {
    if (position == skipStart && skipSize > 0) {
      position += skipSize;
      continue;
    }
    const std::uint64_t until = position < skipStart ? skipStart : length;
    const auto count = static_cast<win::UINT>(until - position < kHashBlockSize ? until - position : kHashBlockSize);
    if (!ReadExactAt(file, position, block.data(), count)) return EndOfData;
    stream.Add(block.data(), count);
    position += count;
  }
  stream.Finish(digest);
  return Ok;
}

SignatureCheck CheckSignature(win::HFILE file, const std::vector<SigningPublicKey>& trusted) {
  SignatureCheck check;
  SignatureClaim claim;
  std::string problem;
  if (ReadSignatureClaim(file, claim, problem) != Ok) {
    check.verdict = SignatureVerdict::NoArchive;
    check.reason = problem.empty() ? "it holds no archive that can be read" : "it holds no readable archive: " + problem;
    return check;
  }
  if (!claim.present) {
    check.reason = "it is not signed";
    return check;
  }
  if (!claim.intact) {
    check.verdict = SignatureVerdict::Damaged;
    check.reason = "its signature record is damaged";
    return check;
  }
  if (!SignaturesAvailable()) {
    check.verdict = SignatureVerdict::Unavailable;
    check.reason = "this program cannot check signatures";
    return check;
  }
  return Judge(file, claim, trusted);
}

SignatureCheck CheckSignatureOfFile(const char* path, const std::vector<SigningPublicKey>& trusted) {
  const win::HFILE file = win::_lopen(path, win::OF_READ);
  if (file == win::HFILE_ERROR) {
    SignatureCheck check;
    check.verdict = SignatureVerdict::NoArchive;
    check.reason = "it cannot be opened";
    return check;
  }
  SignatureCheck check = CheckSignature(file, trusted);
  win::_lclose(file);
  return check;
}
