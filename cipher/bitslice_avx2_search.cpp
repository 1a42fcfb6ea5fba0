// The key search on the AVX2 lanes. Built with -mavx2 for this file alone, apart from
// the bulk engine's file: the stub carries that engine but never searches, and the Windows
// linker keeps whatever an object it takes holds.
#include "cipher/key_search.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "cipher/bitslice_vector_lanes.h"
#include "cipher/key_search_batch.h"

namespace {

typedef std::uint64_t Lanes32Bytes __attribute__((vector_size(32)));
// a & ~b: the intrinsic takes the operand to complement first.
inline Lanes32Bytes AndNot256(Lanes32Bytes a, Lanes32Bytes b) {
  return reinterpret_cast<Lanes32Bytes>(
      _mm256_andnot_si256(reinterpret_cast<__m256i>(b), reinterpret_cast<__m256i>(a)));
}
struct Avx2Lanes : bitslice::VectorLanes<Lanes32Bytes, AndNot256> {};

constexpr KeySearchEngine kSearchEngine = key_search::MakeSearchEngine<Avx2Lanes>("AVX2");

}  // namespace

const KeySearchEngine* Avx2KeySearchEngine() { return &kSearchEngine; }
#else
const KeySearchEngine* Avx2KeySearchEngine() { return nullptr; }
#endif
