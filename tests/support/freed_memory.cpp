// Searching freed memory: operator new and delete over malloc, with a look at each
// block before it goes.
#include "tests/support/freed_memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kRun = 4;

// One watch at a time; the tests run on one thread.
const std::string_view* theSecret = nullptr;
int theBlocksHoldingIt = 0;

bool HoldsPartOf(const unsigned char* block, std::size_t size, std::string_view secret) {
  if (secret.size() < kRun || size < kRun) return false;
  for (std::size_t from = 0; from + kRun <= secret.size(); ++from) {
    if (::memmem(block, size, secret.data() + from, kRun) != nullptr) return true;
  }
  return false;
}

void* AllocateOrNull(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* Allocate(std::size_t size) {
  if (void* block = AllocateOrNull(size)) return block;
  throw std::bad_alloc();
}

void Free(void* block) {
  if (block == nullptr) return;
  if (theSecret != nullptr &&
      HoldsPartOf(static_cast<const unsigned char*>(block), ::malloc_usable_size(block), *theSecret)) {
    ++theBlocksHoldingIt;
  }
  std::free(block);
}

}  // namespace

// Every form but the aligned ones, which keep the runtime's own pair.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }

FreedMemoryWatch::FreedMemoryWatch(std::string_view secret) {
  static std::string_view watched;
  watched = secret;
  theSecret = &watched;
  theBlocksHoldingIt = 0;
}

FreedMemoryWatch::~FreedMemoryWatch() { theSecret = nullptr; }

int FreedMemoryWatch::BlocksHoldingTheSecret() const { return theBlocksHoldingIt; }
