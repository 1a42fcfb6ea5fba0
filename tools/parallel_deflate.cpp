// Deflating in pieces on every core.
//
// The pieces pass through a ring of slots. Piece n lives in slot n % capacity
// from its reading until it has been handed on; three counters, under one lock,
// say how far each kind of thread has come (read <= taken by a worker, handed
// on <= read), and a slot's bytes belong to exactly one thread at a time: the
// reader's until it counts the piece read, a worker's until it marks it
// deflated, then the hand-on thread's until it counts it handed on, when the
// reader may fill the slot again.
#include "tools/parallel_deflate.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Each worker's share of slots: one deflating, one done and waiting for its
// turn, and the reader's one ahead, so that no worker waits for a slot while an
// earlier piece is slow.
constexpr unsigned kSlotsPerWorker = 2;
constexpr unsigned kSpareSlots = 2;
// A full flush adds an empty stored block (at most 5 bytes with its header's
// bits) that deflateBound, which counts only a finished stream, leaves out.
constexpr std::size_t kFlushRoom = 16;

// A slot's buffers keep their storage from piece to piece: only the first
// rounds allocate.
bool Resize(std::vector<std::uint8_t>& bytes, std::size_t size) {
  try {
    bytes.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

struct Slot {
  std::vector<std::uint8_t> input;
  std::vector<std::uint8_t> output;
  std::uint32_t adler32 = 0;
  bool deflated = false;
};

// One worker's deflater: raw deflate (the zlib header and Adler-32 are the
// whole stream's), reset for each piece; or a zstd context making one frame a piece.
class PieceDeflater {
 public:
  PieceDeflater(int level, bool zstd) : level_(level), zstd_(zstd) {
    if (zstd) {
      zstdContext_ = ZSTD_createCCtx();
      ready_ = zstdContext_ != nullptr && !ZSTD_isError(ZSTD_CCtx_setParameter(zstdContext_, ZSTD_c_compressionLevel, level)) &&
               !ZSTD_isError(ZSTD_CCtx_setParameter(zstdContext_, ZSTD_c_checksumFlag, 1)) &&
               !ZSTD_isError(ZSTD_CCtx_setParameter(zstdContext_, ZSTD_c_contentSizeFlag, 1));
      return;
    }
    ready_ = deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~PieceDeflater() {
    if (zstd_) {
      ZSTD_freeCCtx(zstdContext_);
    } else if (ready_) {
      deflateEnd(&stream_);
    }
  }
  PieceDeflater(const PieceDeflater&) = delete;
  PieceDeflater& operator=(const PieceDeflater&) = delete;
  bool ready() const { return ready_; }
  bool Makes(int level, bool zstd) const { return level_ == level && zstd_ == zstd; }

  // Compresses slot.input into slot.output: raw deflate ended with the final block when
  // last (else a full flush), or one whole zstd frame.
  bool Deflate(Slot& slot, bool last) {
    if (zstd_) return Compress(slot);
    if (deflateReset(&stream_) != Z_OK) return false;
    const auto size = static_cast<uLong>(slot.input.size());
    if (!Resize(slot.output, deflateBound(&stream_, size) + kFlushRoom)) return false;
    stream_.next_in = slot.input.data();
    stream_.avail_in = static_cast<uInt>(size);
    std::size_t produced = 0;
    const int flush = last ? Z_FINISH : Z_FULL_FLUSH;
    for (;;) {
      stream_.next_out = slot.output.data() + produced;
      stream_.avail_out = static_cast<uInt>(slot.output.size() - produced);
      const int result = deflate(&stream_, flush);
      produced = slot.output.size() - stream_.avail_out;
      if (result == Z_STREAM_ERROR) return false;
      if (last ? result == Z_STREAM_END : stream_.avail_out > 0) break;
      if (!Resize(slot.output, slot.output.size() * 2)) return false;  // not reached with deflateBound's room
    }
    slot.output.resize(produced);
    slot.adler32 =
        static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0), slot.input.data(), static_cast<uInt>(size)));
    return true;
  }

 private:
  // The piece as a frame of its own: its content size in its header (so its window is
  // no larger than the piece), its checksum at its end. The Adler-32 is the index's.
  bool Compress(Slot& slot) {
    const std::size_t size = slot.input.size();
    if (!Resize(slot.output, ZSTD_compressBound(size))) return false;
    const std::size_t made =
        ZSTD_compress2(zstdContext_, slot.output.data(), slot.output.size(), slot.input.data(), size);
    if (ZSTD_isError(made)) return false;
    slot.output.resize(made);
    slot.adler32 =
        static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0), slot.input.data(), static_cast<uInt>(size)));
    return true;
  }

  z_stream stream_{};
  ZSTD_CCtx* zstdContext_ = nullptr;
  int level_ = 0;
  bool zstd_ = false;
  bool ready_ = false;
};

class PieceRing {
 public:
  PieceRing(const PieceDeflation& how, std::uint64_t fileSize)
      : how_(how),
        fileSize_(fileSize),
        count_(PieceCount(fileSize, how.pieceSize)),
        workers_(static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(how.threads, count_)))),
        slots_(count_ == 1 ? 0 : workers_ * kSlotsPerWorker + kSpareSlots) {}

  std::string Run(const ContentReader& read, const PieceConsumer& consume) {
    if (count_ == 1) return RunAlone(read, consume);
    std::vector<std::thread> threads;
    try {
      threads.emplace_back([this, &consume] { HandOn(consume); });
      for (unsigned i = 0; i < workers_; ++i) threads.emplace_back([this] { Work(); });
    } catch (const std::exception&) {
      // Those started stop at their next wait; the reader does not begin.
      Fail("cannot start the compressor's threads");
    }
    ReadAll(read);
    for (std::thread& thread : threads) thread.join();
    return problem_;
  }

 private:
  Slot& SlotOf(std::uint64_t piece) { return slots_[piece % slots_.size()]; }

  // One piece has nothing to overlap: read, deflated and handed on by the caller's
  // thread, the same bytes as the threads would make. Most files of a tree are one piece,
  // and two threads started for each would cost more than deflating it.
  // The deflater and the slot stay with the thread from file to file: a deflater's
  // making and its first reset clear some 300 KiB, more than a tiny file's deflating.
  std::string RunAlone(const ContentReader& read, const PieceConsumer& consume) {
    thread_local std::unique_ptr<PieceDeflater> kept;
    thread_local Slot slot;
    if (kept == nullptr || !kept->Makes(how_.level, how_.zstd)) kept = std::make_unique<PieceDeflater>(how_.level, how_.zstd);
    PieceDeflater& deflater = *kept;
    if (!deflater.ready()) {
      kept.reset();
      return "cannot start the compressor";
    }
    if (!Resize(slot.input, PieceLength(0))) return "out of memory";
    if (const char* problem = ReadExactly(read, slot.input)) return problem;
    std::uint8_t more = 0;
    const long n = read(&more, 1);
    if (n != 0) return n < 0 ? "cannot read the file" : "the file changed while it was being read";
    if (!deflater.Deflate(slot, true)) return "out of memory";
    const DeflatedPiece deflated{slot.output.data(), slot.output.size(), static_cast<std::uint32_t>(slot.input.size()),
                                 slot.adler32};
    return consume(deflated) ? "" : "cannot write the output";
  }

  std::size_t PieceLength(std::uint64_t piece) const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(how_.pieceSize, fileSize_ - piece * how_.pieceSize));
  }

  // The first problem is the one reported; every thread stops at its next wait.
  void Fail(const char* problem) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (problem_.empty()) problem_ = problem;
    changed_.notify_all();
  }
  bool Failed() const { return !problem_.empty(); }

  // The caller's thread: each piece's bytes into its slot once the slot is
  // free; then the content must end where the header says.
  void ReadAll(const ContentReader& read) {
    for (std::uint64_t piece = 0; piece < count_; ++piece) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return Failed() || piece - handedOn_ < slots_.size(); });
        if (Failed()) return;
      }
      Slot& slot = SlotOf(piece);
      if (!Resize(slot.input, PieceLength(piece))) return Fail("out of memory");
      if (const char* problem = ReadExactly(read, slot.input)) return Fail(problem);
      std::lock_guard<std::mutex> lock(mutex_);
      read_ = piece + 1;
      changed_.notify_all();
    }
    std::uint8_t more = 0;
    const long n = read(&more, 1);
    if (n != 0) Fail(n < 0 ? "cannot read the file" : "the file changed while it was being read");
  }

  static const char* ReadExactly(const ContentReader& read, std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const long n = read(bytes.data() + at, bytes.size() - at);
      if (n < 0) return "cannot read the file";
      if (n == 0) return "the file changed while it was being read";
      at += static_cast<std::size_t>(n);
    }
    return nullptr;
  }

  // A worker: the next piece read, deflated in its slot.
  void Work() {
    PieceDeflater deflater(how_.level, how_.zstd);
    if (!deflater.ready()) return Fail("cannot start the compressor");
    for (;;) {
      std::uint64_t piece = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return Failed() || taken_ == count_ || taken_ < read_; });
        if (Failed() || taken_ == count_) return;
        piece = taken_++;
      }
      Slot& slot = SlotOf(piece);
      if (!deflater.Deflate(slot, piece + 1 == count_)) return Fail("out of memory");
      std::lock_guard<std::mutex> lock(mutex_);
      slot.deflated = true;
      changed_.notify_all();
    }
  }

  // The hand-on thread: each piece in turn once deflated, its slot then freed.
  void HandOn(const PieceConsumer& consume) {
    for (std::uint64_t piece = 0; piece < count_; ++piece) {
      Slot& slot = SlotOf(piece);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return Failed() || slot.deflated; });
        if (Failed()) return;
      }
      const DeflatedPiece deflated{slot.output.data(), slot.output.size(),
                                   static_cast<std::uint32_t>(slot.input.size()), slot.adler32};
      if (!consume(deflated)) return Fail("cannot write the output");
      std::lock_guard<std::mutex> lock(mutex_);
      slot.deflated = false;
      handedOn_ = piece + 1;
      changed_.notify_all();
    }
  }

  const PieceDeflation how_;
  const std::uint64_t fileSize_;
  const std::uint64_t count_;
  const unsigned workers_;
  std::vector<Slot> slots_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t read_ = 0;      // pieces whose bytes are in their slots
  std::uint64_t taken_ = 0;     // pieces a worker has taken
  std::uint64_t handedOn_ = 0;  // pieces consumed, their slots free again
  std::string problem_;
};

}  // namespace

std::uint64_t PieceCount(std::uint64_t fileSize, std::size_t pieceSize) {
  const std::uint64_t whole = fileSize / pieceSize;
  return std::max<std::uint64_t>(1, whole + (fileSize % pieceSize != 0 ? 1 : 0));
}

std::string DeflateInPieces(const PieceDeflation& how, std::uint64_t fileSize, const ContentReader& read,
                            const PieceConsumer& consume) {
  PieceRing ring(how, fileSize);
  return ring.Run(read, consume);
}
