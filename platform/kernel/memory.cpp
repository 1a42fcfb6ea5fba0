// The global and local heaps over the host allocator.
//
// A global block is one host allocation: a header, then the caller's bytes. The
// handle points at the header and the locked pointer just past it, so GlobalHandle
// finds the header again from the pointer; the magic word tells a live block from
// anything else handed in.
#include "platform/kernel/memory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/faults.h"

namespace win {

struct GlobalBlock {
  static constexpr DWORD kLiveMagic = 0x6B6C6267;  // "gblk"
  alignas(std::max_align_t) DWORD magic;
  DWORD size;
  UINT lockCount;
};

namespace {

constexpr std::size_t kHeaderSize = sizeof(GlobalBlock);

bool IsLive(const GlobalBlock* block) {
  return block != nullptr && block->magic == GlobalBlock::kLiveMagic;
}

void* DataOf(GlobalBlock* block) { return reinterpret_cast<char*>(block) + kHeaderSize; }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  if (faults::ShouldFail(faults::Call::Allocation)) return nullptr;
  void* memory = (flags & GMEM_ZEROINIT) ? std::calloc(1, kHeaderSize + bytes)
                                         : std::malloc(kHeaderSize + bytes);
  if (memory == nullptr) return nullptr;
  auto* block = static_cast<GlobalBlock*>(memory);
  block->magic = GlobalBlock::kLiveMagic;
  block->size = bytes;
  block->lockCount = 0;
  faults::CountGlobalBlock(+1);
  return block;
}

void* GlobalLock(HGLOBAL block) {
  if (!IsLive(block)) return nullptr;
  ++block->lockCount;
  return DataOf(block);
}

BOOL GlobalUnlock(HGLOBAL block) {
  if (!IsLive(block) || block->lockCount == 0) return 0;
  return --block->lockCount != 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!IsLive(block)) return block;
  block->magic = 0;
  std::free(block);
  faults::CountGlobalBlock(-1);
  return nullptr;
}

DWORD GlobalSize(HGLOBAL block) { return IsLive(block) ? block->size : 0; }

HGLOBAL GlobalHandle(const void* pointer) {
  if (pointer == nullptr) return nullptr;
  auto* block = reinterpret_cast<GlobalBlock*>(
      const_cast<char*>(static_cast<const char*>(pointer)) - kHeaderSize);
  return IsLive(block) ? block : nullptr;
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  if (faults::ShouldFail(faults::Call::Allocation)) return nullptr;
  void* memory = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes == 0 ? 1 : bytes)
                                         : std::malloc(bytes == 0 ? 1 : bytes);
  if (memory != nullptr) faults::CountLocalBlock(+1);
  return memory;
}

HLOCAL LocalFree(HLOCAL block) {
  if (block == nullptr) return nullptr;
  std::free(block);
  faults::CountLocalBlock(-1);
  return nullptr;
}

}  // namespace win
