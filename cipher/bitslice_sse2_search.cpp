// The key search on the SSE2 lanes. Built with -msse2 for this file alone, apart from
// the bulk engine's file: the stub carries that engine but never searches, and the Windows
// linker keeps whatever an object it takes holds.
#include "cipher/key_search.h"

#if defined(__SSE2__)
#include "cipher/bitslice_x86_lanes.h"
#include "cipher/key_search_batch.h"

namespace {

constexpr KeySearchEngine kSearchEngine = key_search::MakeSearchEngine<Sse2Lanes>("SSE2");

}  // namespace

const KeySearchEngine* Sse2KeySearchEngine() { return &kSearchEngine; }
#else
const KeySearchEngine* Sse2KeySearchEngine() { return nullptr; }
#endif
