// The key search on the SSE2 lanes. Built with -msse2 for this file alone, apart from
// the bulk engine's file: the stub carries that engine but never searches, and the Windows
// linker keeps whatever an object it takes holds.
#include "cipher/key_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "cipher/bitslice_vector_lanes.h"
#include "cipher/key_search_batch.h"

namespace {

typedef std::uint64_t Lanes16Bytes __attribute__((vector_size(16)));
// a & ~b: the intrinsic takes the operand to complement first.
inline Lanes16Bytes AndNot128(Lanes16Bytes a, Lanes16Bytes b) {
  return reinterpret_cast<Lanes16Bytes>(_mm_andnot_si128(reinterpret_cast<__m128i>(b), reinterpret_cast<__m128i>(a)));
}
struct Sse2Lanes : bitslice::VectorLanes<Lanes16Bytes, AndNot128> {};

constexpr KeySearchEngine kSearchEngine = key_search::MakeSearchEngine<Sse2Lanes>("SSE2");

}  // namespace

const KeySearchEngine* Sse2KeySearchEngine() { return &kSearchEngine; }
#else
const KeySearchEngine* Sse2KeySearchEngine() { return nullptr; }
#endif
