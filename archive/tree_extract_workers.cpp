// A strong tree's small files worked on worker threads, a round at a time.
//
// A round is bounded by its two buffers, allocated once at Start: the sealed payloads
// side by side in the input, and each file's content in its own room of the content
// (a stored file's content is its opened payload, so it needs none). Workers claim a
// few files at a time under the lock and write only into those files' records and
// rooms; the main thread reads the records once the round's last file is finished.
#include "archive/tree_extract_workers.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "archive/key_check.h"
#include "archive/memory.h"
#include "archive/piece_workers.h"
#include "cipher/des.h"
#include "cipher/digest.h"
#include "cipher/sealed_chunks.h"
#include "platform/kernel/secrets.h"

#ifdef VARKSTONE_WHOLE_BUFFER_INFLATER
#include <libdeflate.h>
#endif
#ifdef VARKSTONE_ZSTD
#include <zstd.h>

#include "archive/zstd_source.h"
#endif

namespace {

// What one round holds at most: enough for a few thousand small files, so that the
// workers have many to share, and little beside the archive's own piece slots.
constexpr std::uint64_t kRoundInput = 8u << 20;
constexpr std::uint64_t kRoundContent = 16u << 20;
// A file larger than this is read serially (in pieces where its index allows).
constexpr std::uint64_t kLargestRoundFile = 1u << 20;
// Entries of any kind in one round, so that their names stay a few hundred KiB.
constexpr std::size_t kRoundEntries = 4096;
// Files a worker claims at once: few enough (in number and in bytes) to share a round
// out evenly, enough that the lock is not taken for every tiny file.
constexpr std::size_t kClaim = 128;
constexpr std::uint64_t kClaimBytes = 32768;

// The content room a file needs: none when stored, its opened payload being its content.
std::uint64_t ContentRoom(const TreeEntry& entry) { return IsCompressed(entry) ? entry.contentSize : 0; }

}  // namespace

#ifdef VARKSTONE_WHOLE_BUFFER_INFLATER

namespace {

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

struct TreeWorkers::Worker {
  TreeWorkers* owner = nullptr;
  libdeflate_decompressor* inflater = nullptr;
#ifdef VARKSTONE_ZSTD
  ZSTD_DCtx* zstd = nullptr;  // for the files compressed as zstd frames
#endif
  BulkKey key;
  win::WorkerThread thread;
};

bool TreeWorkers::Start(const StrongKey& key) {
  if (win::WorkerThreadCount() < 2) return false;
  kind_ = Kind::Strong;
  key_ = key;
  return StartWorkers();
}

bool TreeWorkers::Start(const CatalogueHeader& header, const std::string& password) {
  if (win::WorkerThreadCount() < 2) return false;
  kind_ = CipherKindOf(header) == 0 ? Kind::Plain : Kind::Legacy;
  keyBits_ = header.keyBits;
  if (kind_ == Kind::Legacy) {
    // The key the decrypting layer installs for this password, off the engine's slots:
    // every kind is read under the digest's first eight bytes alone.
    std::uint8_t digest[kDigestSize];
    PasswordDigest(reinterpret_cast<const std::uint8_t*>(password.data()),
                   static_cast<std::uint16_t>(password.size() < 0xFFFF ? password.size() : 0xFFFF), digest);
    KeySlot schedule;
    BuildKeySchedule(digest, DecryptionSchedule, schedule);
    PrepareBulkKey(schedule, legacyKey_);
    std::memcpy(checkValue_, digest, sizeof checkValue_);
    win::WipeSecret(digest);
    win::WipeSecret(&schedule, sizeof schedule);
  }
  return StartWorkers();
}

bool TreeWorkers::StartWorkers() {
  const unsigned wanted = win::WorkerThreadCount();
  bool ready = true;
  for (Round& round : rounds_) {
    round.input = static_cast<std::uint8_t*>(AllocBlock(static_cast<std::uint32_t>(kRoundInput)));
    round.content = static_cast<std::uint8_t*>(AllocBlock(static_cast<std::uint32_t>(kRoundContent)));
    ready = ready && round.input != nullptr && round.content != nullptr;
  }
  workers_ = new (std::nothrow) Worker[wanted];
  if (workers_ != nullptr) allocated_ = wanted;
  ready = ready && workers_ != nullptr;
  for (unsigned i = 0; ready && i < wanted; ++i) {
    workers_[i].owner = this;
    workers_[i].key = legacyKey_;
    workers_[i].inflater = libdeflate_alloc_decompressor();
    ready = workers_[i].inflater != nullptr;
#ifdef VARKSTONE_ZSTD
    workers_[i].zstd = ZSTD_createDCtx();
    ready = ready && workers_[i].zstd != nullptr;
#endif
  }
  for (; ready && count_ < wanted; ++count_) {
    if (!workers_[count_].thread.Start(Run, &workers_[count_])) ready = false;
  }
  if (!ready) Stop();
  return ready;
}

void TreeWorkers::Stop() {
  {
    win::HeldLock held(lock_);
    stopping_ = true;
    changed_.WakeAll();
  }
  for (unsigned i = 0; i < count_; ++i) workers_[i].thread.Join();
  // Every worker new[] gave may hold an inflater, started or not.
  for (unsigned i = 0; i < allocated_; ++i) {
    if (workers_[i].inflater != nullptr) libdeflate_free_decompressor(workers_[i].inflater);
#ifdef VARKSTONE_ZSTD
    ZSTD_freeDCtx(workers_[i].zstd);
#endif
    win::WipeSecret(&workers_[i].key, sizeof workers_[i].key);
  }
  delete[] workers_;
  workers_ = nullptr;
  count_ = allocated_ = 0;
  for (Round& round : rounds_) {
    FreeBlock(round.input);
    FreeBlock(round.content);
    round = Round{};
  }
  gathering_ = 0;
  handed_ = 1;
  handedOut_ = false;
  working_ = nullptr;
  round_ = claimed_ = finished_ = 0;
  stopping_ = false;
  WipeStrongKey(key_);
  win::WipeSecret(&legacyKey_, sizeof legacyKey_);
  win::WipeSecret(checkValue_);
}

namespace {

// A legacy payload decrypted in place, its key-check block passed: where the stream
// starts in it, or false when the block is not this key's.
bool PassKeyCheck(const BulkKey& key, const std::uint8_t checkValue[4], std::uint16_t keyBits, std::uint8_t* payload,
                  std::uint64_t size, std::uint64_t& streamStart) {
  std::uint8_t chain[8] = {};
  CbcDecryptBlocksUnder(key, payload, static_cast<std::size_t>(size / 8), chain);
  win::WipeSecret(chain);
  if (size < ShortestKeyCheckBlock(keyBits)) return false;
  streamStart = KeyCheckBlockSize(payload[0], keyBits);
  return streamStart <= size && std::memcmp(payload + streamStart - kKeyCheckValueSize, checkValue, 4) == 0;
}

// A legacy file's stream, which may be followed by the padding of its last block.
void Inflate(libdeflate_decompressor* inflater, RoundFile& file, const std::uint8_t* stream, std::uint64_t size, std::uint8_t* content) {
  if (size < kZlibHeaderSize + kZlibTrailerSize || !ZlibHeaderReadable(stream)) return;
  std::size_t used = 0;
  std::size_t made = 0;
  const std::size_t deflated = static_cast<std::size_t>(size - kZlibHeaderSize);
  const libdeflate_result result = libdeflate_deflate_decompress_ex(
      inflater, stream + kZlibHeaderSize, deflated, content, static_cast<std::size_t>(file.entry.contentSize), &used,
      &made);
  file.good = result == LIBDEFLATE_SUCCESS && made == file.entry.contentSize && deflated - used >= kZlibTrailerSize &&
              adler32(1, content, static_cast<uInt>(made)) == BigEndian32(stream + kZlibHeaderSize + used);
  file.content = content;
}

}  // namespace

// A zstd file's frames, made exactly into content; a build without zstd takes none.
bool TreeWorkers::ZstdFileGood(Worker& worker, const std::uint8_t* stream, std::uint64_t size, std::uint8_t* content,
                               std::uint64_t contentSize) {
#ifdef VARKSTONE_ZSTD
  return ZstdFramesMakeExactly(worker.zstd, stream, size, content, contentSize);
#else
  (void)worker, (void)stream, (void)size, (void)content, (void)contentSize;
  return false;
#endif
}

void TreeWorkers::WorkOn(Worker& worker, Round& round, RoundFile& file) {
  if (!file.worked) return;
  std::uint8_t* stream = round.input + file.inputAt;
  if (kind_ != Kind::Strong) {
    std::uint64_t start = 0;
    if (kind_ == Kind::Legacy &&
        !PassKeyCheck(worker.key, checkValue_, keyBits_, stream, file.entry.payloadSize, start)) {
      return;
    }
    if (IsZstdCompressed(file.entry)) {
      file.good = kind_ == Kind::Plain &&
                  ZstdFileGood(worker, stream, file.entry.payloadSize, round.content + file.contentAt, file.entry.contentSize);
      file.content = round.content + file.contentAt;
      return;
    }
    Inflate(worker.inflater, file, stream + start, file.entry.payloadSize - start, round.content + file.contentAt);
    return;
  }
  EntryKeys keys;
  ChunkLayout layout;
  if (!MakeEntryKeys(key_, file.index, keys) || !LayoutOfSealedStream(file.entry.payloadSize, layout) ||
      !OpenChunkRun(keys.payload, layout, 0, layout.chunkCount, stream)) {
    return;
  }
  const std::uint64_t size = layout.contentSize;
  if (!IsCompressed(file.entry)) {
    // A stored file's opened payload is its content, to the byte.
    file.good = size == file.entry.contentSize;
    file.content = stream;
    return;
  }
  std::uint8_t* content = round.content + file.contentAt;
  if (IsZstdCompressed(file.entry)) {
    // Nothing may follow a strong file's frames: they must take the payload to its end.
    file.good = ZstdFileGood(worker, stream, size, content, file.entry.contentSize);
    file.content = content;
    return;
  }
  if (size < kZlibHeaderSize + kZlibTrailerSize || !ZlibHeaderReadable(stream)) return;
  const std::size_t deflated = static_cast<std::size_t>(size - kZlibHeaderSize - kZlibTrailerSize);
  std::size_t used = 0;
  std::size_t made = 0;
  const libdeflate_result result = libdeflate_deflate_decompress_ex(
      worker.inflater, stream + kZlibHeaderSize, deflated, content, static_cast<std::size_t>(file.entry.contentSize),
      &used, &made);
  // Nothing may follow a strong file's stream: it must take the payload to its end.
  file.good = result == LIBDEFLATE_SUCCESS && used == deflated && made == file.entry.contentSize &&
              adler32(1, content, static_cast<uInt>(made)) == BigEndian32(stream + kZlibHeaderSize + deflated);
  file.content = content;
}

void TreeWorkers::Run(void* context) {
  Worker& worker = *static_cast<Worker*>(context);
  TreeWorkers& owner = *worker.owner;
  for (;;) {
    std::size_t first = 0;
    std::size_t end = 0;
    Round* round = nullptr;
    {
      win::HeldLock held(owner.lock_);
      while (!owner.stopping_ && owner.claimed_ == owner.round_) owner.changed_.Wait(held);
      if (owner.stopping_) break;
      round = owner.working_;
      first = owner.claimed_;
      std::uint64_t bytes = 0;
      for (end = first; end < owner.round_ && end - first < kClaim && bytes < kClaimBytes; ++end) {
        bytes += round->files[end].entry.payloadSize;
      }
      owner.claimed_ = end;
    }
    for (std::size_t i = first; i < end; ++i) owner.WorkOn(worker, *round, round->files[i]);
    win::HeldLock held(owner.lock_);
    owner.finished_ += end - first;
    if (owner.finished_ == owner.round_) owner.changed_.WakeAll();
  }
}

#else

// Without libdeflate (the Windows stub) every file is read serially.
struct TreeWorkers::Worker {};
bool TreeWorkers::Start(const StrongKey&) { return false; }
bool TreeWorkers::Start(const CatalogueHeader&, const std::string&) { return false; }
bool TreeWorkers::StartWorkers() { return false; }
void TreeWorkers::Stop() {}
void TreeWorkers::WorkOn(Worker&, Round&, RoundFile&) {}
void TreeWorkers::Run(void*) {}

#endif

bool TreeWorkers::Takes(const TreeEntry& entry) const {
  // A legacy file stored has its own rules for the padding after its content; the serial
  // reading keeps them.
  if (kind_ != Kind::Strong && (!IsCompressed(entry) || entry.payloadSize % 8 != 0)) return false;
  return IsTreeFile(entry) && !IsSparse(entry) && entry.pieceIndexSize == 0 &&
         entry.payloadSize <= kLargestRoundFile && ContentRoom(entry) <= kRoundContent;
}

bool TreeWorkers::Fits(const TreeEntry& entry) const {
  const Round& round = rounds_[gathering_];
  if (round.files.size() == kRoundEntries) return false;
  return !Takes(entry) || (round.inputUsed + entry.payloadSize <= kRoundInput &&
                           round.contentUsed + ContentRoom(entry) <= kRoundContent);
}

void TreeWorkers::Add(const TreeEntry& entry, std::string_view name, std::string_view extra,
                      std::uint64_t payloadStart, std::uint32_t index) {
  Round& round = rounds_[gathering_];
  RoundFile& file = round.files.emplace_back();
  file.entry = entry;
  file.name.assign(name);
  file.extra.assign(extra);
  file.payloadStart = payloadStart;
  file.index = index;
  file.worked = Takes(entry);
  if (!file.worked) return;
  file.inputAt = round.inputUsed;
  file.contentAt = round.contentUsed;
  round.inputUsed += entry.payloadSize;
  round.contentUsed += ContentRoom(entry);
}

StatusCode TreeWorkers::Read(win::HFILE file, Round& round) {
  const std::vector<RoundFile>& files = round.files;
  // Payloads that follow one another in the archive are read together; the entries
  // between them that are not worked (directories, links) have none.
  bool pending = false;   // a read is gathered, from the worked file first on
  std::size_t first = 0;
  std::uint64_t end = 0;  // where that read ends, in the round's input
  for (std::size_t i = 0; i <= files.size(); ++i) {
    const bool more = i < files.size();
    if (more && !files[i].worked) continue;
    const bool follows = more && pending && files[i].inputAt == end &&
                         files[i].payloadStart == files[first].payloadStart + (end - files[first].inputAt);
    if (pending && !follows) {
      const std::uint64_t size = end - files[first].inputAt;
      if (StatusCode status = ReadBytesAt(file, files[first].payloadStart, round.input + files[first].inputAt, size)) {
        return status;
      }
    }
    if (!more) break;
    if (!follows) {
      first = i;
      pending = true;
    }
    end = files[i].inputAt + files[i].entry.payloadSize;
  }
  return Ok;
}

void TreeWorkers::ReadGathered(win::HFILE file) {
  Round& round = rounds_[gathering_];
  round.readable = Read(file, round) == Ok;
}

void TreeWorkers::HandGathered() {
  Round& round = rounds_[gathering_];
  {
    win::HeldLock held(lock_);
    working_ = &round;
    // A round that could not be read goes back unworked: its files are read serially.
    round_ = round.readable ? round.files.size() : 0;
    claimed_ = finished_ = 0;
    changed_.WakeAll();
  }
  handed_ = gathering_;
  gathering_ ^= 1;
  handedOut_ = true;
}

void TreeWorkers::Await() {
  win::HeldLock held(lock_);
  while (finished_ != round_) changed_.Wait(held);
}

void TreeWorkers::Work(win::HFILE file) {
  ReadGathered(file);
  HandGathered();
  Await();
}

void TreeWorkers::Clear() {
  {
    win::HeldLock held(lock_);
    round_ = claimed_ = finished_ = 0;
    working_ = nullptr;
  }
  Round& round = rounds_[handed_];
  round.files.clear();
  round.inputUsed = round.contentUsed = 0;
  round.readable = false;
  handedOut_ = false;
}

namespace {

StatusCode ReadMemory(ByteSource* self, std::uint8_t* destination, std::uint16_t& count) {
  auto& source = *static_cast<MemorySource*>(self);
  if (count > source.remaining) count = static_cast<std::uint16_t>(source.remaining);
  std::memcpy(destination, source.bytes, count);
  source.bytes += count;
  source.remaining -= count;
  return Ok;
}

StatusCode CloseMemory(ByteSource*) { return Ok; }

}  // namespace

ByteSource* OpenMemorySource(MemorySource& source, const std::uint8_t* bytes, std::uint64_t size) {
  source.lower = nullptr;
  source.Read = ReadMemory;
  source.Close = CloseMemory;
  source.bytes = bytes;
  source.remaining = size;
  return &source;
}
