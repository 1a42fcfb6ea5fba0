// The memory and copy routines that the pipeline's layers share.
#pragma once

#include <cstdint>

// A zero-filled, locked block of the global heap, or null when there is no memory.
void* AllocBlock(std::uint32_t size);

// Releases a block from AllocBlock; null is ignored.
void FreeBlock(void* block);

// The bytes of the blocks AllocBlock gave that are not freed yet, and the most they have
// been since ResetPeakBlockBytes: what a reading costs, for the tests that bound it.
// Blocks are taken and freed on the main thread only, as every kernel call is.
std::uint64_t HeldBlockBytes();
std::uint64_t PeakBlockBytes();
void ResetPeakBlockBytes();

// Copies count bytes forwards; the two areas do not overlap.
void CopyBytes(std::uint8_t* destination, const std::uint8_t* source, std::uint16_t count);
