// The key search on the AVX2 lanes. Built with -mavx2 for this file alone, apart from
// the bulk engine's file: the stub carries that engine but never searches, and the Windows
// linker keeps whatever an object it takes holds.
#include "cipher/key_search.h"

#if defined(__AVX2__)
#include "cipher/bitslice_x86_lanes.h"
#include "cipher/key_search_batch.h"

namespace {

constexpr KeySearchEngine kSearchEngine = key_search::MakeSearchEngine<Avx2Lanes>("AVX2");

}  // namespace

const KeySearchEngine* Avx2KeySearchEngine() { return &kSearchEngine; }
#else
const KeySearchEngine* Avx2KeySearchEngine() { return nullptr; }
#endif
