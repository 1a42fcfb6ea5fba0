// Writing one archive entry after a stub.
//
// The payload flows through sinks with Put and Finish: the encrypter (when encrypting)
// feeds the counting output. Compressed content reaches them as a zlib stream put
// together here from the pieces that the parallel deflater hands on in order: the zlib
// header, each piece as it comes (its offsets noted for the index), and the Adler-32
// combined from the pieces' own. The record at the end needs the payload's length,
// which the counting output knows by then.
#include "tools/archive_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "archive/key_check.h"
#include "archive/piece_index.h"
#include "archive/records.h"
#include "cipher/des.h"
#include "cipher/digest.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/threads.h"
#include "tools/parallel_deflate.h"
#include "tools/strong_writer.h"

namespace {

constexpr std::size_t kChunkSize = 65536;
constexpr std::size_t kBlockSize = 8;

class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool Put(const std::uint8_t* bytes, std::size_t size) = 0;
  virtual bool Finish() = 0;
};

// The end of the chain: the output itself, counting what it carries and keeping its
// last block (an encrypted piece index continues the payload's chain from there).
class CountingOutput : public Sink {
 public:
  explicit CountingOutput(const OutputWriter& write) : write_(write) {}
  bool Put(const std::uint8_t* bytes, std::size_t size) override {
    for (std::size_t i = size > kBlockSize ? size - kBlockSize : 0; i < size; ++i) {
      std::memmove(lastBlock_, lastBlock_ + 1, kBlockSize - 1);
      lastBlock_[kBlockSize - 1] = bytes[i];
    }
    count_ += size;
    return write_(bytes, size);
  }
  bool Finish() override { return true; }
  std::uint64_t count() const { return count_; }
  const std::uint8_t* lastBlock() const { return lastBlock_; }

 private:
  const OutputWriter& write_;
  std::uint64_t count_ = 0;
  std::uint8_t lastBlock_[kBlockSize] = {};
};

// The entry's key, as a schedule of our own rather than the engine's shared slots: the
// payload is encrypted on the thread that hands the pieces on, the index afterwards on
// the caller's. Wiped when done.
class EntryKey {
 public:
  ~EntryKey() {
    win::WipeSecret(&schedule_, sizeof schedule_);
    win::WipeSecret(checkValue_);
  }
  // The key from the password's digest, whose first bytes are also the check value.
  void Install(const std::string& password) {
    std::uint8_t digest[kDigestSize];
    PasswordDigest(reinterpret_cast<const std::uint8_t*>(password.data()), static_cast<std::uint16_t>(password.size()),
                   digest);
    BuildKeySchedule(digest, EncryptionSchedule, schedule_);
    std::memcpy(checkValue_, digest, kKeyCheckValueSize);
    win::WipeSecret(digest);
  }
  const KeySlot& schedule() const { return schedule_; }
  const std::uint8_t* checkValue() const { return checkValue_; }

 private:
  KeySlot schedule_{};
  std::uint8_t checkValue_[kKeyCheckValueSize] = {};
};

// One CBC chain under the key, from a zero initial value unless given another.
class CbcChain {
 public:
  explicit CbcChain(const EntryKey& key, const std::uint8_t* initialValue = nullptr) : key_(key) {
    if (initialValue != nullptr) std::memcpy(chainingValue_, initialValue, kBlockSize);
  }
  ~CbcChain() { win::WipeSecret(chainingValue_); }
  void Encrypt(std::uint8_t* blocks, std::size_t size) {
    for (std::size_t at = 0; at < size; at += kBlockSize) {
      for (std::size_t i = 0; i < kBlockSize; ++i) blocks[at + i] ^= chainingValue_[i];
      DesBlockUnder(key_.schedule(), blocks + at);
      std::memcpy(chainingValue_, blocks + at, kBlockSize);
    }
  }

 private:
  const EntryKey& key_;
  std::uint8_t chainingValue_[kBlockSize] = {};
};

// CBC encryption of the payload; whole blocks go on, a partial one waits.
// Finish pads the last block with random bytes, which the stub never delivers.
//
// A small payload is padded further, to hold the longest key-check block: under a
// wrong password the stub decrypts skipCount to noise, and it must still find a
// (wrong) check value to compare rather than run out of data, or the archive would
// be reported as damaged instead of the password as wrong. The stub knows the rule:
// a stored payload longer than it makes is damage.
class Encrypter : public Sink {
 public:
  Encrypter(Sink& next, const EntryKey& key, const RandomFill& random) : next_(next), chain_(key), random_(random) {
    buffer_.reserve(kChunkSize);
  }
  bool Put(const std::uint8_t* bytes, std::size_t size) override {
    while (size > 0) {
      const std::size_t taken = std::min(size, kChunkSize - buffer_.size());
      buffer_.insert(buffer_.end(), bytes, bytes + taken);
      bytes += taken;
      size -= taken;
      if (buffer_.size() == kChunkSize && !Flush(kChunkSize)) return false;
    }
    return true;
  }
  bool Finish() override {
    std::size_t padding = (kBlockSize - buffer_.size() % kBlockSize) % kBlockSize;
    if (total_ + buffer_.size() + padding < kShortestEncryptedPayload) {
      padding = kShortestEncryptedPayload - total_ - buffer_.size();
    }
    std::uint8_t filler[kLongestKeyCheckBlock + kBlockSize];
    if (!random_(filler, padding)) return false;
    buffer_.insert(buffer_.end(), filler, filler + padding);
    return Flush(buffer_.size()) && next_.Finish();
  }

 private:
  bool Flush(std::size_t size) {
    chain_.Encrypt(buffer_.data(), size);
    const bool written = next_.Put(buffer_.data(), size);
    total_ += size;
    buffer_.clear();
    return written;
  }
  Sink& next_;
  CbcChain chain_;
  const RandomFill& random_;
  std::vector<std::uint8_t> buffer_;
  std::size_t total_ = 0;  // bytes passed on so far
};

// The zlib header that zlib itself writes for level: window 32 KiB, the level's class.
void ZlibHeader(int level, std::uint8_t header[kZlibHeaderSize]) {
  const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned value = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8 | levelClass << 6;
  value += 31 - value % 31;
  header[0] = static_cast<std::uint8_t>(value >> 8);
  header[1] = static_cast<std::uint8_t>(value);
}

// The compressed content: one zlib stream made of the pieces (or zstd frames, one a
// piece, with nothing around them), and their index.
struct PiecedStream {
  std::vector<PieceEntry> pieces;
  std::uint64_t size = kZlibHeaderSize;  // so far; the Adler-32 adds the last 4
  bool zstd = false;
  std::uint64_t content = 0;
  uLong adler = adler32(0, nullptr, 0);

  // Notes where piece starts; the stream's Adler-32 takes in the piece's.
  void Take(const DeflatedPiece& piece) {
    pieces.push_back(PieceEntry{size, content, piece.adler32});
    size += piece.size;
    content += piece.contentSize;
    adler = adler32_combine(adler, piece.adler32, static_cast<z_off_t>(piece.contentSize));
  }
};

// The pieces of the content, as how makes them, handed to sink in order as they come.
std::string PutPieces(Sink& sink, const PieceDeflation& how, std::uint64_t fileSize, const ContentReader& read,
                      const ContentProgress& progress, PiecedStream& stream) {
  return DeflateInPieces(how, fileSize, read, [&](const DeflatedPiece& piece) {
    stream.Take(piece);
    if (progress) progress(stream.content);
    return sink.Put(piece.data, piece.size);
  });
}

std::string PutCompressed(Sink& sink, const EntryOptions& options, std::uint64_t fileSize, const ContentReader& read,
                          const ContentProgress& progress, PiecedStream& stream) {
  const unsigned threads = options.threads != 0 ? options.threads : win::UsableProcessors();
  if (options.zstd) {
    // zstd frames back to back, one a piece: each carries its content size and checksum.
    stream.size = 0;
    stream.zstd = true;
    PieceDeflation how{options.level, threads, kZstdPieceSize};
    how.zstd = true;
    const std::string problem = PutPieces(sink, how, fileSize, read, progress, stream);
    if (!problem.empty()) return problem;
    return sink.Finish() ? "" : "cannot write the output";
  }
  std::uint8_t header[kZlibHeaderSize];
  ZlibHeader(options.level, header);
  if (!sink.Put(header, sizeof header)) return "cannot write the output";
  const std::string problem =
      PutPieces(sink, PieceDeflation{options.level, threads, options.pieceSize}, fileSize, read, progress, stream);
  if (!problem.empty()) return problem;
  const std::uint8_t adler[kZlibTrailerSize] = {static_cast<std::uint8_t>(stream.adler >> 24),
                                                static_cast<std::uint8_t>(stream.adler >> 16),
                                                static_cast<std::uint8_t>(stream.adler >> 8),
                                                static_cast<std::uint8_t>(stream.adler)};
  stream.size += kZlibTrailerSize;
  return sink.Put(adler, sizeof adler) && sink.Finish() ? "" : "cannot write the output";
}

// A strong archive's chunks: what is put in, sealed as it comes, to the output.
class Sealer : public Sink {
 public:
  Sealer(Sink& next, const std::uint8_t* payloadKey)
      : sealer_(payloadKey, [&next](const std::uint8_t* bytes, std::size_t size) { return next.Put(bytes, size); }),
        next_(next) {}
  bool Put(const std::uint8_t* bytes, std::size_t size) override { return sealer_.Add(bytes, size); }
  bool Finish() override { return sealer_.Finish() && next_.Finish(); }

 private:
  ChunkSealer sealer_;
  Sink& next_;
};

// The key-check block (archive/key_check.h) with random filler; the digest's first
// four bytes prove the password to the stub.
std::string PutKeyCheckBlock(Sink& sink, const EntryOptions& options, const EntryKey& key, const RandomFill& random) {
  std::uint8_t block[kMaxKeyCheckBlockSize];
  if (!random(block, 1)) return "the system's random source failed";
  const std::size_t filler = KeyCheckFillerSize(block[0], options.keyBits);
  if (!random(block + 1, filler)) return "the system's random source failed";
  std::memcpy(block + 1 + filler, key.checkValue(), kKeyCheckValueSize);
  return sink.Put(block, KeyCheckBlockSize(block[0], options.keyBits)) ? "" : "cannot write the output";
}

std::string PutStored(Sink& sink, std::uint64_t fileSize, const ContentReader& read, const ContentProgress& progress) {
  std::vector<std::uint8_t> chunk(kChunkSize);
  std::uint64_t total = 0;
  for (;;) {
    const long n = read(chunk.data(), chunk.size());
    if (n < 0) return "cannot read the file";
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > fileSize) break;
    if (!sink.Put(chunk.data(), static_cast<std::size_t>(n))) return "cannot write the output";
    if (progress) progress(total);
  }
  if (total != fileSize) return "the file changed while it was being read";
  return sink.Finish() ? "" : "cannot write the output";
}

std::string PutPayload(const EntryOptions& options, std::uint64_t fileSize, const ContentReader& read,
                       const ContentProgress& progress, Sink& output, const EntryKey& key, const RandomFill& random,
                       PiecedStream& stream) {
  Sink* top = &output;
  std::unique_ptr<Encrypter> encrypter;
  if (options.cipherKind != 0) {
    encrypter = std::make_unique<Encrypter>(output, key, random);
    top = encrypter.get();
    if (std::string problem = PutKeyCheckBlock(*top, options, key, random); !problem.empty()) return problem;
  }
  if (!options.compress) return PutStored(*top, fileSize, read, progress);
  return PutCompressed(*top, options, fileSize, read, progress, stream);
}

// The index body of the stream's pieces (archive/piece_index.h); when the entry is
// encrypted, padded and encrypted as the payload's chain continued from its last block,
// so that its fixed first block never gives the same ciphertext twice.
std::vector<std::uint8_t> PieceIndexBody(std::uint64_t fileSize, const PiecedStream& stream, const EntryKey* key,
                                         const std::uint8_t* payloadEnd) {
  const bool encrypted = key != nullptr;
  const auto count = static_cast<std::uint32_t>(stream.pieces.size());
  std::vector<std::uint8_t> body(PieceIndexStoredSize(count, encrypted));
  PieceIndexHead head = MakePieceIndexHead(count, fileSize, stream.size);
  if (stream.zstd) head.version = kZstdPieceIndexVersion;
  EncodePieceIndex(head, stream.pieces.data(), body.data(), encrypted);
  if (encrypted) CbcChain(*key, payloadEnd).Encrypt(body.data(), body.size());
  return body;
}

// The index and its footer, after a single entry's record. Nothing for an entry without
// pieces to find.
std::string PutPieceIndex(const EntryOptions& options, std::uint32_t fileSize, const PiecedStream& stream,
                          const EntryKey& key, const std::uint8_t* payloadEnd, const OutputWriter& write,
                          std::uint32_t& blockSize) {
  blockSize = 0;
  if (!options.pieceIndex || !options.compress || fileSize == 0) return "";
  const bool encrypted = options.cipherKind != 0;
  const std::vector<std::uint8_t> body = PieceIndexBody(fileSize, stream, encrypted ? &key : nullptr, payloadEnd);
  std::uint8_t footer[kBlockFooterSize];
  EncodeBlockFooter(MakePieceIndexFooter(static_cast<std::uint32_t>(body.size()), encrypted), footer);
  if (!write(body.data(), body.size()) || !write(footer, sizeof footer)) return "cannot write the output";
  blockSize = static_cast<std::uint32_t>(body.size() + sizeof footer);
  return "";
}

// How a tree's file's index is stored after its payload.
enum class IndexStorage { Plain, Encrypted, Sealed };

// A tree's file has an index directly after its payload, its size in the file's record:
// only when it has more than one piece, since one piece is read no faster with it, and
// only when readers take it as stored: they ignore a larger one and refuse a strong
// file's, so a file of that many pieces (some 50 GiB of content) has none and is read
// serially.
bool TreeFileWantsIndex(const EntryOptions& options, const PiecedStream& stream, IndexStorage storage) {
  if (!options.pieceIndex || !options.compress || stream.pieces.size() < 2) return false;
  const std::uint64_t pieces = stream.pieces.size();
  if (pieces > kLargestIndexBody / kPieceEntrySize) return false;
  const std::uint64_t body = PieceIndexBodySize(static_cast<std::uint32_t>(pieces));
  const std::uint64_t stored = storage == IndexStorage::Sealed      ? SealedStreamSize(body)
                               : storage == IndexStorage::Encrypted ? (body + kBlockSize - 1) / kBlockSize * kBlockSize
                                                                    : body;
  return stored <= kLargestIndexBody;
}

}  // namespace

std::string WritePayload(const EntryOptions& options, std::uint64_t fileSize, const ContentReader& read,
                         const OutputWriter& write, const RandomFill& random, WrittenSizes& written) {
  EntryKey key;
  if (options.cipherKind != 0) key.Install(options.password);
  CountingOutput output(write);
  PiecedStream stream;
  std::string problem = PutPayload(options, fileSize, read, nullptr, output, key, random, stream);
  written = WrittenSizes{output.count(), 0};
  const IndexStorage storage = options.cipherKind != 0 ? IndexStorage::Encrypted : IndexStorage::Plain;
  if (!problem.empty() || !TreeFileWantsIndex(options, stream, storage)) return problem;
  const std::vector<std::uint8_t> body =
      PieceIndexBody(fileSize, stream, options.cipherKind != 0 ? &key : nullptr, output.lastBlock());
  if (!write(body.data(), body.size())) return "cannot write the output";
  written.indexSize = static_cast<std::uint32_t>(body.size());
  return "";
}

std::string WriteSealedPayload(const EntryOptions& options, const SealingKeys& keys, std::uint64_t fileSize,
                               const ContentReader& read, const OutputWriter& write, WrittenSizes& written) {
  CountingOutput output(write);
  Sealer sealer(output, keys.payload);
  PiecedStream stream;
  std::string problem = options.compress ? PutCompressed(sealer, options, fileSize, read, nullptr, stream)
                                         : PutStored(sealer, fileSize, read, nullptr);
  written = WrittenSizes{output.count(), 0};
  if (!problem.empty() || !TreeFileWantsIndex(options, stream, IndexStorage::Sealed)) return problem;
  // Unpadded: the chunks' tags, not the cipher's blocks, bound it.
  const std::vector<std::uint8_t> body = PieceIndexBody(fileSize, stream, nullptr, nullptr);
  ChunkSealer indexSealer(keys.index, write);
  if (!indexSealer.Add(body.data(), body.size()) || !indexSealer.Finish()) return "cannot write the output";
  written.indexSize = static_cast<std::uint32_t>(indexSealer.sealedSize());
  return "";
}

std::string WriteEntry(const EntryOptions& options, std::uint32_t fileSize, const ContentReader& read,
                       const OutputWriter& write, const RandomFill& random, const ContentProgress& progress) {
  if (options.name.size() > 254) return "the entry name is longer than 254 bytes";
  if (options.zstd) return "a single entry is compressed with zlib alone";
  const auto nameLength = static_cast<std::uint8_t>(options.name.size() + 1);
  const auto entryFlags = static_cast<std::uint16_t>(options.cipherKind | (options.compress ? kCompressedFlag : 0));

  EntryHeader entryHeader = MakeEntryHeader(options.keyBits, entryFlags, fileSize, nameLength);
  KeepModeAndTime(entryHeader, options.kept);
  std::uint8_t header[kEntryHeaderSize];
  if (!EncodeEntryHeader(entryHeader, header)) return "the file is too large for a single entry's header";
  if (!write(header, sizeof header) ||
      !write(reinterpret_cast<const std::uint8_t*>(options.name.c_str()), nameLength)) {
    return "cannot write the output";
  }

  EntryKey key;
  if (options.cipherKind != 0) key.Install(options.password);
  CountingOutput output(write);
  PiecedStream stream;
  if (std::string problem = PutPayload(options, fileSize, read, progress, output, key, random, stream);
      !problem.empty()) {
    return problem;
  }

  // The record finds the header with a signed 32-bit distance.
  const std::uint64_t entryLength = kEntryHeaderSize + nameLength + output.count();
  if (entryLength > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return "the archive would be larger than 2 GiB";
  }
  std::uint8_t record[kRecordSize];
  EncodeRecord(MakeArchiveRecord(-static_cast<std::int32_t>(entryLength)), record);
  if (!write(record, sizeof record)) return "cannot write the output";
  std::uint32_t indexSize = 0;
  std::string problem = PutPieceIndex(options, fileSize, stream, key, output.lastBlock(), write, indexSize);
  if (!problem.empty()) return problem;
  ArchiveTrailer trailer = MakeArchiveTrailer();
  trailer.recordOffset -= static_cast<std::int32_t>(indexSize);
  std::uint8_t trailerBytes[kTrailerSize];
  EncodeTrailer(trailer, trailerBytes);
  return write(trailerBytes, sizeof trailerBytes) ? "" : "cannot write the output";
}
