// Writing one archive entry after a stub.
//
// The payload flows through two stages, each a sink with Put and Finish: the
// deflater (when compressing) feeds the encrypter (when encrypting), which feeds the
// counting output. The record at the end needs the payload's length, which the
// counting output knows by then.
#include "tools/archive_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "archive/key_check.h"
#include "archive/records.h"
#include "cipher/des.h"
#include "cipher/digest.h"
#include "platform/kernel/secrets.h"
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

// The end of the chain: the output itself, counting what it carries.
class CountingOutput : public Sink {
 public:
  explicit CountingOutput(const OutputWriter& write) : write_(write) {}
  bool Put(const std::uint8_t* bytes, std::size_t size) override {
    count_ += size;
    return write_(bytes, size);
  }
  bool Finish() override { return true; }
  std::uint64_t count() const { return count_; }

 private:
  const OutputWriter& write_;
  std::uint64_t count_ = 0;
};

// CBC encryption under the key in slot 0; whole blocks go on, a partial one waits.
// Finish pads the last block with random bytes, which the stub never delivers.
//
// A small payload is padded further, to hold the longest key-check block: under a
// wrong password the stub decrypts skipCount to noise, and it must still find a
// (wrong) check value to compare rather than run out of data, or the archive would
// be reported as damaged instead of the password as wrong. The stub knows the rule:
// a stored payload longer than it makes is damage.
class Encrypter : public Sink {
 public:
  Encrypter(Sink& next, const RandomFill& random) : next_(next), random_(random) { buffer_.reserve(kChunkSize); }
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
    for (std::size_t at = 0; at < size; at += kBlockSize) CbcEncryptStep(buffer_.data() + at);
    const bool written = next_.Put(buffer_.data(), size);
    total_ += size;
    buffer_.clear();
    return written;
  }
  Sink& next_;
  const RandomFill& random_;
  std::vector<std::uint8_t> buffer_;
  std::size_t total_ = 0;  // bytes passed on so far
};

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

// A zlib stream (header, deflate data, Adler-32) of everything put in.
class Deflater : public Sink {
 public:
  Deflater(Sink& next, int level) : next_(next), output_(kChunkSize) {
    ready_ = deflateInit(&stream_, level) == Z_OK;
  }
  ~Deflater() override { deflateEnd(&stream_); }
  bool ready() const { return ready_; }
  bool Put(const std::uint8_t* bytes, std::size_t size) override {
    stream_.next_in = const_cast<std::uint8_t*>(bytes);
    stream_.avail_in = static_cast<uInt>(size);
    return Drain(Z_NO_FLUSH);
  }
  bool Finish() override { return Drain(Z_FINISH) && next_.Finish(); }

 private:
  bool Drain(int flush) {
    int result = Z_OK;
    do {
      stream_.next_out = output_.data();
      stream_.avail_out = static_cast<uInt>(output_.size());
      result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) return false;
      const std::size_t produced = output_.size() - stream_.avail_out;
      if (produced > 0 && !next_.Put(output_.data(), produced)) return false;
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    return true;
  }
  Sink& next_;
  z_stream stream_{};
  std::vector<std::uint8_t> output_;
  bool ready_ = false;
};

// The key-check block (archive/key_check.h) with random filler; the digest's first
// four bytes prove the password to the stub.
std::string PutKeyCheckBlock(Sink& sink, const EntryOptions& options, const std::uint8_t digest[kDigestSize],
                             const RandomFill& random) {
  std::uint8_t block[kMaxKeyCheckBlockSize];
  if (!random(block, 1)) return "the system's random source failed";
  const std::size_t filler = KeyCheckFillerSize(block[0], options.keyBits);
  if (!random(block + 1, filler)) return "the system's random source failed";
  std::memcpy(block + 1 + filler, digest, kKeyCheckValueSize);
  return sink.Put(block, KeyCheckBlockSize(block[0], options.keyBits)) ? "" : "cannot write the output";
}

std::string PutContent(Sink& sink, std::uint32_t fileSize, const ContentReader& read) {
  std::vector<std::uint8_t> chunk(kChunkSize);
  std::uint64_t total = 0;
  for (;;) {
    const long n = read(chunk.data(), chunk.size());
    if (n < 0) return "cannot read the file";
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > fileSize) break;
    if (!sink.Put(chunk.data(), static_cast<std::size_t>(n))) return "cannot write the output";
  }
  if (total != fileSize) return "the file changed while it was being read";
  return sink.Finish() ? "" : "cannot write the output";
}

// The content, deflated when the options say so, into top.
std::string PutMaybeDeflated(const EntryOptions& options, std::uint32_t fileSize, const ContentReader& read, Sink& top) {
  if (!options.compress) return PutContent(top, fileSize, read);
  Deflater deflater(top, options.level);
  if (!deflater.ready()) return "cannot start the compressor";
  return PutContent(deflater, fileSize, read);
}

std::string PutPayload(const EntryOptions& options, std::uint32_t fileSize, const ContentReader& read,
                       Sink& output, const RandomFill& random) {
  Sink* top = &output;
  std::unique_ptr<Encrypter> encrypter;
  if (options.cipherKind != 0) {
    std::uint8_t digest[kDigestSize];
    PasswordDigest(reinterpret_cast<const std::uint8_t*>(options.password.data()),
                   static_cast<std::uint16_t>(options.password.size()), digest);
    InstallKey(digest, 8, EncryptionSchedule, 0);
    if (!KeySlotsReady()) return "out of memory";
    encrypter = std::make_unique<Encrypter>(output, random);
    top = encrypter.get();
    std::string problem = PutKeyCheckBlock(*top, options, digest, random);
    win::WipeSecret(digest);
    if (!problem.empty()) return problem;
  }
  return PutMaybeDeflated(options, fileSize, read, *top);
}

}  // namespace

std::string WritePayload(const EntryOptions& options, std::uint32_t fileSize, const ContentReader& read,
                         const OutputWriter& write, const RandomFill& random, std::uint64_t& written) {
  CountingOutput output(write);
  std::string problem = PutPayload(options, fileSize, read, output, random);
  written = output.count();
  return problem;
}

std::string WriteSealedPayload(const EntryOptions& options, const std::uint8_t* payloadKey, std::uint32_t fileSize,
                               const ContentReader& read, const OutputWriter& write, std::uint64_t& written) {
  CountingOutput output(write);
  Sealer sealer(output, payloadKey);
  std::string problem = PutMaybeDeflated(options, fileSize, read, sealer);
  written = output.count();
  return problem;
}

std::string WriteEntry(const EntryOptions& options, std::uint32_t fileSize, const ContentReader& read,
                       const OutputWriter& write, const RandomFill& random) {
  if (options.name.size() > 254) return "the entry name is longer than 254 bytes";
  const auto nameLength = static_cast<std::uint8_t>(options.name.size() + 1);
  const auto entryFlags = static_cast<std::uint16_t>(options.cipherKind | (options.compress ? kCompressedFlag : 0));

  std::uint8_t header[kEntryHeaderSize];
  EncodeEntryHeader(MakeEntryHeader(options.keyBits, entryFlags, fileSize, nameLength), header);
  if (!write(header, sizeof header) ||
      !write(reinterpret_cast<const std::uint8_t*>(options.name.c_str()), nameLength)) {
    return "cannot write the output";
  }

  CountingOutput output(write);
  if (std::string problem = PutPayload(options, fileSize, read, output, random); !problem.empty()) return problem;

  // The record finds the header with a signed 32-bit distance.
  const std::uint64_t entryLength = kEntryHeaderSize + nameLength + output.count();
  if (entryLength > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return "the archive would be larger than 2 GiB";
  }
  std::uint8_t record[kRecordSize];
  std::uint8_t trailer[kTrailerSize];
  EncodeRecord(MakeArchiveRecord(-static_cast<std::int32_t>(entryLength)), record);
  EncodeTrailer(MakeArchiveTrailer(), trailer);
  if (!write(record, sizeof record) || !write(trailer, sizeof trailer)) {
    return "cannot write the output";
  }
  return "";
}
