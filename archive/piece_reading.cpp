// Finding an entry's piece index and reading the entry by it.
//
// Everything here only decides whether the pieces can be read at all; nothing it finds
// wrong is an error of the archive. The stream's own reading decides that, serially.
// The one exception is a strong file's index: sealed like its payload, it must open, or
// the file is damaged, since a reader that skipped it would leave bytes unchecked.
#include "archive/piece_reading.h"

#include <new>

#include "archive/byte_source.h"
#include "archive/key_check.h"
#include "archive/memory.h"
#include "archive/strong_layer.h"
#include "archive/walk.h"
#include "cipher/des.h"
#include "platform/kernel/files.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/threads.h"

namespace {

constexpr std::uint32_t kBlockSize = 8;

unsigned long readInPieces = 0;

// Where the index lies in the file, as stored (encrypted or sealed), and the payload before it.
struct IndexPlace {
  std::uint64_t bodyStart = 0;
  std::uint32_t storedSize = 0;
  std::uint64_t payloadSize = 0;
};

// A single entry's index block behind the record that ends the payload (payloadStart +
// payloadSize), when its footer fills the gap before the trailer exactly: found tells.
StatusCode FindIndexBlock(win::HFILE file, const EntryHeader& header, std::uint64_t payloadEnd, IndexPlace& place,
                          bool& found) {
  found = false;
  const win::LONG trailerStart = win::_llseek(file, -kTrailerSize, win::FILE_END);
  if (trailerStart == win::HFILE_ERROR) return EndOfData;
  std::uint8_t trailerBytes[kTrailerSize];
  if (StatusCode status = ReadBytesAt(file, static_cast<std::uint64_t>(trailerStart), trailerBytes, kTrailerSize)) {
    return status;
  }
  const ArchiveTrailer trailer = DecodeTrailer(trailerBytes);
  const std::int64_t recordStart = std::int64_t{trailerStart} + trailer.recordOffset;
  const std::int64_t gap = std::int64_t{trailerStart} - recordStart - kRecordSize;
  if (recordStart != static_cast<std::int64_t>(payloadEnd) || gap < kBlockFooterSize) return Ok;
  std::uint8_t footerBytes[kBlockFooterSize];
  const auto footerStart = static_cast<std::uint64_t>(trailerStart - kBlockFooterSize);
  if (StatusCode status = ReadBytesAt(file, footerStart, footerBytes, kBlockFooterSize)) return status;
  const BlockFooter footer = DecodeBlockFooter(footerBytes);
  if (!FooterFitsGap(footer, static_cast<std::uint64_t>(gap), CipherKindOf(header) != 0)) return Ok;
  if (footer.bodySize > kLargestIndexBody) return Ok;
  place.bodyStart = static_cast<std::uint64_t>(recordStart + kRecordSize);
  place.storedSize = footer.bodySize;
  found = true;
  return Ok;
}

// Where the entry's index lies: a tree's file says it in its record; a single entry's is
// found from the trailer, its payload measured as the walk does. found tells.
StatusCode FindIndex(const EntrySource& entry, const EntryHeader& header, IndexPlace& place, bool& found) {
  found = false;
  if (entry.inTree) {
    place = IndexPlace{entry.payloadStart + entry.payloadSize, entry.indexSize, entry.payloadSize};
    found = entry.indexSize != 0;
    return Ok;
  }
  if (!IsCompressed(header) || header.fileSize == 0) return Ok;
  const auto start = static_cast<win::LONG>(entry.payloadStart);
  if (win::_llseek(entry.file, start, win::FILE_BEGIN) != start) return EndOfData;
  std::uint32_t payloadSize = 0;
  if (StatusCode status = MeasurePayload(entry.file, payloadSize)) return status;
  place.payloadSize = payloadSize;
  return FindIndexBlock(entry.file, header, entry.payloadStart + payloadSize, place, found);
}

// The bytes of the key-check block at the payload's head, read from its first block.
StatusCode MeasureKeyCheck(win::HFILE file, const EntryHeader& header, std::uint64_t payloadStart,
                           const BulkKey& key, std::uint32_t& size) {
  std::uint8_t block[kBlockSize];
  std::uint8_t chain[kBlockSize] = {};
  if (StatusCode status = ReadBytesAt(file, payloadStart, block, kBlockSize)) return status;
  CbcDecryptBlocksUnder(key, block, 1, chain);
  size = KeyCheckBlockSize(block[0], header.keyBits);
  win::WipeSecret(block);
  return Ok;
}

// Whether every piece lies inside the payload and is small enough for the workers'
// buffers; a strong payload's pieces must cover its whole opened stream.
bool PiecesFit(const PiecePlan& plan, std::uint64_t payloadSize, bool encrypted) {
  if (encrypted && payloadSize % kBlockSize != 0) return false;
  if (plan.sealedKey != nullptr ? plan.head.streamSize != plan.chunks.contentSize
                                : plan.streamStart + plan.head.streamSize > payloadSize) {
    return false;
  }
  const std::uint64_t largestStream = plan.zstd ? kLargestZstdPieceFrame : kLargestPiece;
  const std::uint64_t largestContent = plan.zstd ? kLargestZstdPiece : kLargestPiece;
  for (std::uint32_t i = 0; i < plan.head.pieceCount; ++i) {
    const PieceSpan span = PieceSpanOf(plan.body, plan.head, i);
    if (span.streamEnd - span.streamBegin > largestStream || span.contentEnd - span.contentBegin > largestContent) {
      return false;
    }
  }
  return true;
}

// What a plan holds while the pieces are read; released when it goes.
struct PlanHold {
  std::uint8_t* body = nullptr;
  BulkKey* key = nullptr;

  ~PlanHold() {
    FreeBlock(body);
    if (key != nullptr) win::WipeSecret(key, sizeof *key);
    delete key;
  }
};

// The index body as stored, made readable: a DES-encrypted one decrypted as its payload's
// chain continued (its initial value the payload's last ciphertext block, which differs
// from archive to archive), a sealed one opened. bodySize is then the readable body's;
// 0 when it cannot be read as an index. A sealed body that does not open is damage: 38.
StatusCode ReadableBody(const EntrySource& entry, const IndexPlace& place, PlanHold& hold, std::uint32_t& bodySize) {
  bodySize = 0;
  if (entry.indexKey != nullptr) {
    ChunkLayout layout;
    if (!LayoutOfSealedStream(place.storedSize, layout)) return kDamagedPayload;
    if (!OpenChunkRun(entry.indexKey, layout, 0, layout.chunkCount, hold.body)) return kDamagedPayload;
    bodySize = static_cast<std::uint32_t>(layout.contentSize);
    return Ok;
  }
  if (hold.key != nullptr) {
    if (place.payloadSize < kBlockSize || place.payloadSize % kBlockSize != 0) return Ok;
    if (place.storedSize % kBlockSize != 0) return Ok;
    std::uint8_t chain[kBlockSize];
    const std::uint64_t lastBlock = entry.payloadStart + place.payloadSize - kBlockSize;
    if (StatusCode status = ReadBytesAt(entry.file, lastBlock, chain, kBlockSize)) return status;
    CbcDecryptBlocksUnder(*hold.key, hold.body, place.storedSize / kBlockSize, chain);
  }
  bodySize = place.storedSize;
  return Ok;
}

// The key a DES-encrypted entry's pieces are decrypted under, from the pipeline's slot 0.
StatusCode TakeBulkKey(PlanHold& hold, bool& had) {
  had = false;
  const KeySlots* slots = CurrentKeySlots();
  if (slots == nullptr) return Ok;
  if ((hold.key = new (std::nothrow) BulkKey) == nullptr) return NoMemory;
  PrepareBulkKey(slots->slot[0], *hold.key);
  had = true;
  return Ok;
}

// Makes the plan for the entry; found tells whether its pieces can be read. A status
// other than 0 is a read of the archive that failed on the way, or a strong index that
// does not open.
StatusCode MakePlan(const EntrySource& entry, const EntryHeader& header, PlanHold& hold, PiecePlan& plan,
                    bool& found) {
  found = false;
  IndexPlace place;
  bool indexed = false;
  if (StatusCode status = FindIndex(entry, header, place, indexed)) return status;
  // A strong index larger than this is refused with the catalogue; any other is ignored.
  if (!indexed || place.storedSize > kLargestIndexBody) return Ok;
  const bool strong = entry.payloadKey != nullptr;
  const bool encrypted = !strong && CipherKindOf(header) != 0;
  if (encrypted) {
    bool had = false;
    if (StatusCode status = TakeBulkKey(hold, had); status != Ok || !had) return status;
  }
  hold.body = static_cast<std::uint8_t*>(AllocBlock(place.storedSize));
  if (hold.body == nullptr) return NoMemory;
  if (StatusCode status = ReadBytesAt(entry.file, place.bodyStart, hold.body, place.storedSize)) return status;
  std::uint32_t bodySize = 0;
  if (StatusCode status = ReadableBody(entry, place, hold, bodySize)) return status;
  if (!IsCompressed(header) || header.fileSize == 0) return Ok;
  if (bodySize == 0 || !PieceIndexIsSoundFor(hold.body, bodySize, encrypted, header.fileSize, header.zstd)) return Ok;

  plan.file = entry.file;
  plan.payloadStart = entry.payloadStart;
  plan.body = hold.body;
  plan.head = DecodePieceIndexHead(hold.body);
  plan.key = hold.key;
  plan.zstd = header.zstd;
  if (strong) {
    plan.sealedKey = entry.payloadKey;
    if (!LayoutOfSealedStream(place.payloadSize, plan.chunks)) return Ok;
  }
  if (encrypted) {
    if (StatusCode status = MeasureKeyCheck(entry.file, header, entry.payloadStart, *hold.key, plan.streamStart)) {
      return status;
    }
  }
  found = PiecesFit(plan, place.payloadSize, encrypted);
  return Ok;
}

// Reads by the plan, when there is one; the entry's file position is not kept.
PieceOutcome ReadByPlan(const EntrySource& entry, const EntryHeader& header, PieceContentConsumer consumer,
                        void* context, StatusCode& status) {
  PlanHold hold;
  PiecePlan plan;
  bool found = false;
  const StatusCode planned = MakePlan(entry, header, hold, plan, found);
  if (planned != Ok) {
    status = planned;
    return PieceOutcome::Failed;
  }
  if (!found) return PieceOutcome::ReadSerially;
  const PieceOutcome outcome = ReadPieces(plan, win::WorkerThreadCount(), consumer, context, status);
  if (outcome == PieceOutcome::Read) ++readInPieces;
  return outcome;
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

EntrySource TreeFileSource(win::HFILE file, std::uint64_t payloadStart, std::uint64_t payloadSize,
                           std::uint32_t indexSize) {
  EntrySource entry;
  entry.file = file;
  entry.payloadStart = payloadStart;
  entry.known = true;
  entry.inTree = true;
  entry.payloadSize = payloadSize;
  entry.indexSize = indexSize;
  return entry;
}

PieceOutcome ReadEntryInPieces(const EntrySource& entry, const EntryHeader& header, PieceContentConsumer consumer,
                                void* context, StatusCode& status) {
  if (!entry.known) return PieceOutcome::ReadSerially;
  // A tree's file is read at positions of its own; a single entry's serial reading goes
  // on from the file's position, which is put back.
  if (entry.inTree) return ReadByPlan(entry, header, consumer, context, status);
  const win::HFILE file = entry.file;
  const win::LONG position = win::_llseek(file, 0, win::FILE_CURRENT);
  if (position == win::HFILE_ERROR) return PieceOutcome::ReadSerially;
  const PieceOutcome outcome = ReadByPlan(entry, header, consumer, context, status);
  if (outcome == PieceOutcome::ReadSerially && win::_llseek(file, position, win::FILE_BEGIN) != position) {
    status = EndOfData;
    return PieceOutcome::Failed;
  }
  return outcome;
}

unsigned long EntriesReadInPieces() { return readInPieces; }
