// One engine's candidate test with a clock read where each phase of a batch ends, for
// varkstone-keysearch-phases. Built once per engine, with the engine file's own
// instruction set: PHASE_ENGINE_FILE names the file, PHASE_ENGINE_ENTRY its search engine
// and PHASE_ENGINE_RUN the function this build of the file gives.
#include "bench/key_search_phases.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

std::uint64_t Ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

std::uint64_t lastTick = 0;
std::uint64_t* phaseTicks = nullptr;

inline void PhaseEnd(int phase) {
  const std::uint64_t now = Ticks();
  phaseTicks[phase] += now - lastTick;
  lastTick = now;
}

}  // namespace

#define KEY_SEARCH_PHASE_END(phase) PhaseEnd(phase)
// Everything the engine file includes comes in first, so that its own code alone lands in
// the namespace below, apart from the library's copy of the same engine.
#include "cipher/bitslice_portable_lanes.h"
#include "cipher/bitslice_vector_lanes.h"
#include "cipher/key_search.h"
#include "cipher/key_search_batch.h"

namespace timed_engine {
#include PHASE_ENGINE_FILE
}  // namespace timed_engine

PhaseCounts PHASE_ENGINE_RUN(const SearchTarget& target, std::uint64_t base, std::uint64_t batches,
                             std::vector<std::uint64_t>& passing) {
  PhaseCounts counts;
  const KeySearchEngine* engine = timed_engine::PHASE_ENGINE_ENTRY();
  if (engine == nullptr) return counts;
  counts.keysPerBatch = engine->keysPerBatch;
  phaseTicks = counts.ticks;
  std::uint64_t passed[kMostKeysPerBatch / 64];
  const auto start = std::chrono::steady_clock::now();
  for (std::uint64_t batch = 0; batch < batches; ++batch) {
    const std::uint64_t from = base + batch * engine->keysPerBatch;
    lastTick = Ticks();
    engine->filterBatch(target, from, passed);
    for (unsigned w = 0; w < engine->keysPerBatch / 64; ++w) {
      for (std::uint64_t bits = passed[w]; bits != 0; bits &= bits - 1) {
        passing.push_back(from + 64 * w + static_cast<unsigned>(__builtin_ctzll(bits)));
      }
    }
  }
  counts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  phaseTicks = nullptr;
  return counts;
}
