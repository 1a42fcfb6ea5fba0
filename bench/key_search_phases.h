// varkstone-keysearch-phases: where a batch of the key search spends its time, per engine.
#pragma once

#include <cstdint>
#include <vector>

#include "cipher/key_search.h"

// The phases of a batch, in order, as cipher/key_search_batch.h marks their ends.
inline constexpr int kBatchPhases = 7;
inline constexpr const char* kBatchPhaseNames[kBatchPhases] = {
    "key words",
    "DES of block 0 (skipCount)",
    "skipCount + 1, functions of 3 bits",
    "choosing the ciphertext block",
    "DES of the chosen block",
    "choosing the block before, XOR",
    "comparing the check value",
};

struct PhaseCounts {
  unsigned keysPerBatch = 0;  // 0: the engine is not built for this target
  std::uint64_t ticks[kBatchPhases] = {};
  double seconds = 0;  // of all the batches, clock reads included
};

// batches batches from base on one engine, each phase's clock ticks summed; the indices
// that passed are appended to passing. Call only where the processor runs the engine.
using PhaseRun = PhaseCounts (*)(const SearchTarget& target, std::uint64_t base, std::uint64_t batches,
                                 std::vector<std::uint64_t>& passing);
PhaseCounts PortablePhases(const SearchTarget&, std::uint64_t, std::uint64_t, std::vector<std::uint64_t>&);
PhaseCounts Sse2Phases(const SearchTarget&, std::uint64_t, std::uint64_t, std::vector<std::uint64_t>&);
PhaseCounts Avx2Phases(const SearchTarget&, std::uint64_t, std::uint64_t, std::vector<std::uint64_t>&);
PhaseCounts Avx512Phases(const SearchTarget&, std::uint64_t, std::uint64_t, std::vector<std::uint64_t>&);
