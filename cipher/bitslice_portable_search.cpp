// The key search on the portable lanes, apart from the bulk engine's file: the stub
// carries that engine but never searches, and the Windows linker keeps whatever an
// object it takes holds.
#include "cipher/bitslice_portable_lanes.h"
#include "cipher/key_search.h"
#include "cipher/key_search_batch.h"

namespace {

constexpr KeySearchEngine kSearchEngine = key_search::MakeSearchEngine<PortableLanes>("portable 64-bit");

}  // namespace

const KeySearchEngine* PortableKeySearchEngine() { return &kSearchEngine; }
