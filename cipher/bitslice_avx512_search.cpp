// The key search on the AVX-512 lanes. Built with -mavx512f for this file alone, apart
// from the bulk engine's file: the stub carries that engine but never searches, and the
// Windows linker keeps whatever an object it takes holds.
#include "cipher/key_search.h"

#if defined(__AVX512F__)
#include "cipher/bitslice_vector_lanes.h"
#include "cipher/key_search_batch.h"

namespace {

typedef std::uint64_t Lanes64Bytes __attribute__((vector_size(64)));
// a & ~b as an expression, not the ANDNOT intrinsic that the bulk engine uses: here GCC
// folds the NOT into the three-input logic (vpternlogq) around it, 4% faster, where bulk
// decryption comes out 7% slower so (medians of 5 runs of varkstone-throughput).
inline Lanes64Bytes AndNot512(Lanes64Bytes a, Lanes64Bytes b) { return a & ~b; }
struct Avx512Lanes : bitslice::VectorLanes<Lanes64Bytes, AndNot512> {};

constexpr KeySearchEngine kSearchEngine = key_search::MakeSearchEngine<Avx512Lanes>("AVX-512");

}  // namespace

const KeySearchEngine* Avx512KeySearchEngine() { return &kSearchEngine; }
#else
const KeySearchEngine* Avx512KeySearchEngine() { return nullptr; }
#endif
