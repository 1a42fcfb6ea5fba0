// The memory and copy routines that the pipeline's layers share.
#pragma once

#include <cstdint>

// A zero-filled, locked block of the global heap, or null when there is no memory.
void* AllocBlock(std::uint32_t size);

// Releases a block from AllocBlock; null is ignored.
void FreeBlock(void* block);

// Copies count bytes forwards; the two areas do not overlap.
void CopyBytes(std::uint8_t* destination, const std::uint8_t* source, std::uint16_t count);
