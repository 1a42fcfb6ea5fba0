// varkstone-keysearch-phases: where a batch of the key search spends its time, on every
// engine this processor runs, one thread: each phase's share of the batch (a clock read
// where each ends), and what SearchKeyRange does with the keys a batch lets through (the
// whole test on slices, then the scalar test), beside the batch and beside the scalar
// test alone. The target is bench/key_search.cpp's, a range without the key.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/key_search_phases.h"
#include "cipher/cbc_bulk.h"

namespace {

SearchTarget RandomTarget() {
  std::mt19937 random(1);
  std::uint8_t head[8 * kSearchHeadBlocks];
  for (std::uint8_t& byte : head) byte = static_cast<std::uint8_t>(random());
  return MakeSearchTarget(head, sizeof head, 40);
}

// Seconds per key of what SearchKeyRange does with the keys that passed the batches: the
// whole test on slices a batch of them at a time, then the scalar test of what that keeps.
double TestOfPassedSeconds(const KeySearchEngine& engine, const SearchTarget& target,
                           const std::vector<std::uint64_t>& passing) {
  if (passing.empty()) return 0;
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t keys = 0;
  do {
    for (std::size_t from = 0; from < passing.size(); from += engine.keysPerBatch) {
      const auto count = static_cast<unsigned>(std::min<std::size_t>(engine.keysPerBatch, passing.size() - from));
      std::uint64_t passed[kMostKeysPerBatch / 64];
      engine.confirmKeys(target, passing.data() + from, count, passed);
      for (unsigned i = 0; i < count; ++i) {
        PassingKey key;
        if ((passed[i / 64] >> (i % 64)) & 1) KeyPassesCheck(target, passing[from + i], key);
      }
      keys += count;
    }
  } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < 0.2);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(keys);
}

// The same with the scalar test alone, as it was before the whole test on slices.
double ScalarTestSeconds(const SearchTarget& target, const std::vector<std::uint64_t>& passing) {
  if (passing.empty()) return 0;
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t calls = 0;
  do {
    for (std::uint64_t index : passing) {
      PassingKey key;
      KeyPassesCheck(target, index, key);
      ++calls;
    }
  } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < 0.2);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(calls);
}

}  // namespace

int main() {
  const SearchTarget target = RandomTarget();
  const struct {
    BulkEngine bulk;
    PhaseRun run;
  } engines[] = {{BulkEngine::Portable, PortablePhases},
                 {BulkEngine::Sse2, Sse2Phases},
                 {BulkEngine::Avx2, Avx2Phases},
                 {BulkEngine::Avx512, Avx512Phases}};
  constexpr std::uint64_t kKeys = std::uint64_t{1} << 25;
  for (const auto& engine : engines) {
    if (KeySearchEngineOf(engine.bulk) == nullptr) continue;
    std::vector<std::uint64_t> passing;
    const PhaseCounts first = engine.run(target, 0x5000000000, 64, passing);  // warms up, sizes the run
    if (first.keysPerBatch == 0) continue;
    const std::uint64_t batches = kKeys / first.keysPerBatch;
    passing.clear();
    const PhaseCounts counts = engine.run(target, 0x5000000000, batches, passing);
    std::uint64_t total = 0;
    for (std::uint64_t ticks : counts.ticks) total += ticks;
    const double batchNs = counts.seconds / static_cast<double>(batches) * 1e9;
    const double survivors = static_cast<double>(passing.size()) / static_cast<double>(batches);
    const double scalarNs = ScalarTestSeconds(target, passing) * 1e9;
    const double wholeNs = TestOfPassedSeconds(*KeySearchEngineOf(engine.bulk), target, passing) * 1e9;
    std::printf("%s: %u keys a batch, %.0f ns a batch (clock reads included), %.1f M keys/s\n",
                BulkEngineName(engine.bulk), counts.keysPerBatch, batchNs,
                counts.keysPerBatch / batchNs * 1e3);
    for (int phase = 0; phase < kBatchPhases; ++phase) {
      const double share = static_cast<double>(counts.ticks[phase]) / static_cast<double>(total);
      std::printf("  %-36s %5.1f%%  %7.0f ns\n", kBatchPhaseNames[phase], 100 * share, share * batchNs);
    }
    std::printf("  then, of the %.2f keys a batch lets through, the whole test on slices, %u at a time, and the\n"
                "  scalar test of what it keeps: %.1f ns a key, %.1f ns a batch (%.2f%% on top of it); the scalar\n"
                "  test alone would take %.0f ns a key, %.0f ns a batch (%.1f%%)\n\n",
                survivors, counts.keysPerBatch, wholeNs, survivors * wholeNs, 100 * survivors * wholeNs / batchNs,
                scalarNs, survivors * scalarNs, 100 * survivors * scalarNs / batchNs);
  }
  return 0;
}
