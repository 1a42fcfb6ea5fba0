// Finding an entry's piece index behind its ArchiveRecord and reading the entry by it.
//
// Everything here only decides whether the pieces can be read at all; nothing it finds
// wrong is an error of the archive. The stream's own reading decides that, serially.
#include "archive/piece_reading.h"

#include <new>

#include "archive/byte_source.h"
#include "archive/key_check.h"
#include "archive/memory.h"
#include "archive/walk.h"
#include "cipher/des.h"
#include "platform/kernel/files.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/threads.h"

namespace {

constexpr std::uint32_t kBlockSize = 8;
// An index for pieces of kLargestPiece content and a 4 GiB entry is far smaller.
constexpr std::uint32_t kLargestBody = 1u << 20;

unsigned long readInPieces = 0;

// Reads exactly count bytes at offset of the file: 0, 39 for a failed read, 38 when the
// file ends first. A read that fails is the archive's failure, not a missing index.
StatusCode ReadAt(win::HFILE file, std::uint32_t offset, std::uint8_t* bytes, std::uint32_t count) {
  if (win::_llseek(file, static_cast<win::LONG>(offset), win::FILE_BEGIN) != static_cast<win::LONG>(offset)) {
    return EndOfData;
  }
  while (count > 0) {
    // The file calls count in 16 bits.
    const int read = win::_lread(file, bytes, static_cast<win::UINT>(count < kMaxReadCount ? count : std::uint32_t{kMaxReadCount}));
    if (read == win::HFILE_ERROR) return DiskFull;
    if (read == 0) return EndOfData;
    bytes += read;
    count -= static_cast<std::uint32_t>(read);
  }
  return Ok;
}

// Where the index's block is: the gap between the record's end and the trailer.
struct IndexBlock {
  std::uint32_t bodyStart = 0;
  std::uint32_t bodySize = 0;
};

// The index's block behind the record that ends the payload (payloadStart + payloadSize),
// when its footer fills the gap before the trailer exactly: found tells.
StatusCode FindIndexBlock(win::HFILE file, const EntryHeader& header, std::uint32_t payloadEnd, IndexBlock& block,
                          bool& found) {
  found = false;
  const win::LONG trailerStart = win::_llseek(file, -kTrailerSize, win::FILE_END);
  if (trailerStart == win::HFILE_ERROR) return EndOfData;
  std::uint8_t trailerBytes[kTrailerSize];
  if (StatusCode status = ReadAt(file, static_cast<std::uint32_t>(trailerStart), trailerBytes, kTrailerSize)) {
    return status;
  }
  const ArchiveTrailer trailer = DecodeTrailer(trailerBytes);
  const std::int64_t recordStart = std::int64_t{trailerStart} + trailer.recordOffset;
  const std::int64_t gap = std::int64_t{trailerStart} - recordStart - kRecordSize;
  if (recordStart != payloadEnd || gap < kBlockFooterSize) return Ok;
  std::uint8_t footerBytes[kBlockFooterSize];
  const auto footerStart = static_cast<std::uint32_t>(trailerStart - kBlockFooterSize);
  if (StatusCode status = ReadAt(file, footerStart, footerBytes, kBlockFooterSize)) return status;
  const BlockFooter footer = DecodeBlockFooter(footerBytes);
  if (!FooterFitsGap(footer, static_cast<std::uint64_t>(gap), CipherKindOf(header) != 0)) return Ok;
  if (footer.bodySize > kLargestBody) return Ok;
  block.bodyStart = static_cast<std::uint32_t>(recordStart + kRecordSize);
  block.bodySize = footer.bodySize;
  found = true;
  return Ok;
}

// The bytes of the key-check block at the payload's head, read from its first block.
StatusCode MeasureKeyCheck(win::HFILE file, const EntryHeader& header, std::uint32_t payloadStart,
                           const BulkKey& key, std::uint32_t& size) {
  std::uint8_t block[kBlockSize];
  std::uint8_t chain[kBlockSize] = {};
  if (StatusCode status = ReadAt(file, payloadStart, block, kBlockSize)) return status;
  CbcDecryptBlocksUnder(key, block, 1, chain);
  size = KeyCheckBlockSize(block[0], header.keyBits);
  win::WipeSecret(block);
  return Ok;
}

// Whether every piece lies inside the payload and is small enough for the workers' buffers.
bool PiecesFit(const PiecePlan& plan, std::uint32_t payloadSize, bool encrypted) {
  if (encrypted && payloadSize % kBlockSize != 0) return false;
  if (plan.streamStart + plan.head.streamSize > payloadSize) return false;
  for (std::uint32_t i = 0; i < plan.head.pieceCount; ++i) {
    const PieceSpan span = PieceSpanOf(plan.body, plan.head, i);
    if (span.streamEnd - span.streamBegin > kLargestPiece || span.contentEnd - span.contentBegin > kLargestPiece) {
      return false;
    }
  }
  return true;
}

// What a plan holds while the pieces are read; released by Release.
struct PlanHold {
  std::uint8_t* body = nullptr;
  BulkKey* key = nullptr;

  ~PlanHold() {
    FreeBlock(body);
    if (key != nullptr) win::WipeSecret(key, sizeof *key);
    delete key;
  }
};

// Makes the plan for the entry; found tells whether its pieces can be read. A status
// other than 0 is a read of the archive that failed on the way.
StatusCode MakePlan(win::HFILE file, const EntryHeader& header, std::uint32_t payloadStart, PlanHold& hold,
                    PiecePlan& plan, bool& found) {
  found = false;
  if (!IsCompressed(header) || header.fileSize == 0) return Ok;
  std::uint32_t payloadSize = 0;
  if (win::_llseek(file, static_cast<win::LONG>(payloadStart), win::FILE_BEGIN) != static_cast<win::LONG>(payloadStart)) {
    return EndOfData;
  }
  if (StatusCode status = MeasurePayload(file, payloadSize)) return status;
  IndexBlock block;
  bool indexed = false;
  if (StatusCode status = FindIndexBlock(file, header, payloadStart + payloadSize, block, indexed)) return status;
  if (!indexed) return Ok;
  const bool encrypted = CipherKindOf(header) != 0;
  if (encrypted) {
    const KeySlots* slots = CurrentKeySlots();
    if (slots == nullptr) return Ok;
    if ((hold.key = new (std::nothrow) BulkKey) == nullptr) return NoMemory;
    PrepareBulkKey(slots->slot[0], *hold.key);
  }
  hold.body = static_cast<std::uint8_t*>(AllocBlock(block.bodySize));
  if (hold.body == nullptr) return NoMemory;
  if (StatusCode status = ReadAt(file, block.bodyStart, hold.body, block.bodySize)) return status;
  if (encrypted) {
    // The body continues the payload's chain: its initial value is the payload's last
    // ciphertext block, which differs from archive to archive.
    if (payloadSize < kBlockSize || payloadSize % kBlockSize != 0) return Ok;
    std::uint8_t chain[kBlockSize];
    if (StatusCode status = ReadAt(file, payloadStart + payloadSize - kBlockSize, chain, kBlockSize)) return status;
    CbcDecryptBlocksUnder(*hold.key, hold.body, block.bodySize / kBlockSize, chain);
  }
  if (!PieceIndexIsSound(hold.body, block.bodySize, encrypted, header.fileSize)) return Ok;

  plan.file = file;
  plan.payloadStart = payloadStart;
  plan.body = hold.body;
  plan.head = DecodePieceIndexHead(hold.body);
  plan.key = hold.key;
  if (encrypted) {
    if (StatusCode status = MeasureKeyCheck(file, header, payloadStart, *hold.key, plan.streamStart)) return status;
  }
  found = PiecesFit(plan, payloadSize, encrypted);
  return Ok;
}

}  // namespace

EntrySource EntrySourceAt(win::HFILE file) {
  EntrySource entry;
  entry.file = file;
  const win::LONG position = win::_llseek(file, 0, win::FILE_CURRENT);
  entry.known = position != win::HFILE_ERROR;
  if (entry.known) entry.payloadStart = static_cast<std::uint32_t>(position);
  return entry;
}

PieceOutcome ReadEntryInPieces(const EntrySource& entry, const EntryHeader& header, PieceContentConsumer consumer,
                                void* context, StatusCode& status) {
  if (!entry.known) return PieceOutcome::ReadSerially;
  const win::HFILE file = entry.file;
  const win::LONG position = win::_llseek(file, 0, win::FILE_CURRENT);
  if (position == win::HFILE_ERROR) return PieceOutcome::ReadSerially;
  PieceOutcome outcome = PieceOutcome::ReadSerially;
  {
    PlanHold hold;
    PiecePlan plan;
    bool found = false;
    const StatusCode planned = MakePlan(file, header, entry.payloadStart, hold, plan, found);
    if (planned != Ok) {
      status = planned;
      return PieceOutcome::Failed;
    }
    if (found) outcome = ReadPieces(plan, win::WorkerThreadCount(), consumer, context, status);
  }
  if (outcome == PieceOutcome::Read) ++readInPieces;
  if (outcome == PieceOutcome::ReadSerially && win::_llseek(file, position, win::FILE_BEGIN) != position) {
    status = EndOfData;
    return PieceOutcome::Failed;
  }
  return outcome;
}

unsigned long EntriesReadInPieces() { return readInPieces; }
