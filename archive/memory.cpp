// The memory and copy routines that the pipeline's layers share.
#include "archive/memory.h"

#include <cstring>

#include "platform/kernel/memory.h"

namespace {

std::uint64_t heldBytes = 0;
std::uint64_t peakBytes = 0;

}  // namespace

void* AllocBlock(std::uint32_t size) {
  const win::HGLOBAL handle = win::GlobalAlloc(win::GHND, size);
  if (handle == nullptr) return nullptr;
  void* block = win::GlobalLock(handle);
  if (block == nullptr) {
    win::GlobalFree(handle);
    return nullptr;
  }
  heldBytes += size;
  if (heldBytes > peakBytes) peakBytes = heldBytes;
  return block;
}

void FreeBlock(void* block) {
  const win::HGLOBAL handle = win::GlobalHandle(block);
  if (handle == nullptr) return;
  heldBytes -= win::GlobalSize(handle);
  win::GlobalUnlock(handle);
  win::GlobalFree(handle);
}

std::uint64_t HeldBlockBytes() { return heldBytes; }
std::uint64_t PeakBlockBytes() { return peakBytes; }
void ResetPeakBlockBytes() { peakBytes = heldBytes; }

void CopyBytes(std::uint8_t* destination, const std::uint8_t* source, std::uint16_t count) {
  std::memcpy(destination, source, count);
}
