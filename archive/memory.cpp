// The memory and copy routines that the pipeline's layers share.
#include "archive/memory.h"

#include <cstring>

#include "platform/kernel/memory.h"

// Hands out zero-filled global-heap blocks as plain pointers and copies bytes between buffers.
// Callers keep no handle, because FreeBlock recovers it from the pointer.
void* AllocBlock(std::uint32_t size) {
  const win::HGLOBAL handle = win::GlobalAlloc(win::GHND, size);
  if (handle == nullptr) return nullptr;
  void* block = win::GlobalLock(handle);
  // Without this, a handle that cannot be locked would leak.
  if (block == nullptr) win::GlobalFree(handle);
  return block;
}

void FreeBlock(void* block) {
  const win::HGLOBAL handle = win::GlobalHandle(block);
  if (handle == nullptr) return;
  win::GlobalUnlock(handle);
  win::GlobalFree(handle);
}

void CopyBytes(std::uint8_t* destination, const std::uint8_t* source, std::uint16_t count) {
  std::memcpy(destination, source, count);
}
