// varkstone-strong: what strong encryption costs a reader. The XChaCha20-Poly1305 chunks
// opened on one core (alone, and through the strong layer that extraction reads), beside
// the bulk DES-CBC of a legacy archive on the same bytes, and the time Argon2id takes at
// the builder's default limits and at larger ones: that is paid once per archive, as the
// password check.
//
// Usage: varkstone-strong [MiB [runs]] (default 256 MiB, best of 5 runs).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/memory.h"
#include "archive/strong_layer.h"
#include "cipher/cbc_bulk.h"
#include "cipher/des.h"
#include "cipher/password_key.h"
#include "cipher/sealed_chunks.h"
#include "tools/strong_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "varkstone-strong: %s\n", why.c_str());
  std::exit(1);
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The least of runs timings of work: the machine's own speed, with the least noise.
template <typename Work>
double BestSeconds(unsigned runs, Work work) {
  double best = 1e300;
  for (unsigned run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    work();
    best = std::min(best, SecondsSince(start));
  }
  return best;
}

void Report(const char* what, std::size_t bytes, double seconds) {
  std::printf("%-44s %8.1f MiB/s  %6.2f GB/s\n", what, bytes / seconds / (1024.0 * 1024.0), bytes / seconds / 1e9);
}

// A ByteSource over memory: the sealed payload as the file source would deliver it.
struct MemorySource : ByteSource {
  const Bytes* data = nullptr;
  std::size_t at = 0;
};

StatusCode ReadMemory(ByteSource* base, std::uint8_t* destination, std::uint16_t& count) {
  auto& self = *static_cast<MemorySource*>(base);
  const std::size_t n = std::min<std::size_t>(count, self.data->size() - self.at);
  std::memcpy(destination, self.data->data() + self.at, n);
  self.at += n;
  count = static_cast<std::uint16_t>(n);
  return Ok;
}

StatusCode CloseMemory(ByteSource*) { return Ok; }

// The whole payload through the strong layer in the pipeline's 32 KiB reads.
void ReadThroughLayer(const Bytes& sealed, const std::uint8_t key[kArchiveKeySize], Bytes& out) {
  MemorySource source;
  source.data = &sealed;
  source.Read = ReadMemory;
  source.Close = CloseMemory;
  PipelineParams params;
  params.source = &source;
  params.payloadSize = static_cast<std::uint32_t>(sealed.size());
  params.payloadKey = key;
  if (OpenStrongLayer(params) != Ok) Fail("the strong layer does not open");
  ByteSource* top = params.source;
  std::size_t at = 0;
  for (;;) {
    std::uint16_t count = kMaxReadCount;
    if (top->Read(top, out.data() + at, count) != Ok) Fail("the strong layer fails on its own payload");
    if (count == 0) break;
    at += count;
  }
  top->Close(top);
  if (at != out.size()) Fail("the strong layer delivers the wrong length");
}

void TimeChunks(std::size_t mib, unsigned runs) {
  const std::size_t size = mib * 1024 * 1024;
  Bytes content(size);
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  std::array<std::uint8_t, kArchiveKeySize> key{};
  key.fill(7);
  Bytes sealed;
  sealed.reserve(SealedStreamSize(size));
  {
    ChunkSealer sealer(key.data(), [&](const std::uint8_t* bytes, std::size_t n) {
      sealed.insert(sealed.end(), bytes, bytes + n);
      return true;
    });
    const Clock::time_point start = Clock::now();
    if (!sealer.Add(content.data(), content.size()) || !sealer.Finish()) Fail("sealing failed");
    Report("XChaCha20-Poly1305 seal (builder, 1 core)", size, SecondsSince(start));
  }

  ChunkLayout layout;
  if (!LayoutOfSealedStream(sealed.size(), layout)) Fail("the sealed size has no layout");
  Bytes work(sealed.size());
  const double open = BestSeconds(runs, [&] {
    work = sealed;
    std::uint8_t* chunk = work.data();
    for (std::uint64_t i = 0; i < layout.chunkCount; ++i) {
      const std::uint32_t n = SealedChunkSize(layout, i);
      if (!OpenChunk(key.data(), i, i + 1 == layout.chunkCount, chunk, n)) Fail("a chunk does not open");
      chunk += n;
    }
  });
  const double copy = BestSeconds(runs, [&] { work = sealed; });
  Report("XChaCha20-Poly1305 open, chunks alone", size, open - copy);

  Bytes out(size);
  Report("strong layer, 32 KiB reads (1 core)", size, BestSeconds(runs, [&] { ReadThroughLayer(sealed, key.data(), out); }));
  if (out != content) Fail("the strong layer's content differs");

  // The legacy archive's decryption, on the same bytes, as its pipeline runs it.
  const std::uint8_t desKey[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  InstallKey(desKey, 8, DecryptionSchedule, 0);
  const double des = BestSeconds(runs, [&] {
    work = sealed;
    for (std::size_t at = 0; at + 32768 <= size; at += 32768) CbcDecryptBlocks(work.data() + at, 32768 / 8);
  });
  Report((std::string("legacy DES-CBC bulk (") + BulkEngineName(ActiveBulkEngine()) + ", 1 core)").c_str(), size,
         des - copy);
}

void TimeArgon2id(unsigned runs) {
  const Argon2idLimits limits[] = {kInteractiveArgon2idLimits, {256 * kKiBPerMiB, 3}, {1024 * kKiBPerMiB, 4}};
  const std::uint8_t salt[kPasswordSaltSize] = {1};
  std::uint8_t key[kArchiveKeySize];
  for (const Argon2idLimits& l : limits) {
    const double seconds = BestSeconds(std::min(runs, 3u), [&] {
      if (DerivePasswordKey(reinterpret_cast<const std::uint8_t*>("password"), 8, salt, l, key) != Ok) {
        Fail("Argon2id could not have its memory");
      }
    });
    std::printf("Argon2id m=%u MiB t=%u%s %8.0f ms\n", l.memoryKiB / kKiBPerMiB, l.passes,
                l.memoryKiB == kInteractiveArgon2idLimits.memoryKiB && l.passes == kInteractiveArgon2idLimits.passes
                    ? " (the default)"
                    : "              ",
                seconds * 1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const unsigned runs = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 5;
  if (mib == 0 || mib > 4095 || runs == 0) Fail("usage: varkstone-strong [MiB (1 to 4095) [runs]]");
  std::printf("%zu MiB, best of %u runs\n", mib, runs);
  TimeChunks(mib, runs);
  TimeArgon2id(runs);
  return 0;
}
