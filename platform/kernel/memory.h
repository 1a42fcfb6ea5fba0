// The global and local heaps: blocks with handles, as the program allocates them.
#pragma once

#include "platform/kernel/types.h"

namespace win {

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// A block of the global heap; null when there is no memory. Blocks never move here,
// so GMEM_MOVEABLE only asks for a handle distinct from the pointer.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);

// The block's first byte, or null for a handle that is not a live block.
void* GlobalLock(HGLOBAL block);

// Non-zero while the block is still locked after this call.
BOOL GlobalUnlock(HGLOBAL block);

// Null when the block was freed; the handle itself when it was not a live block.
HGLOBAL GlobalFree(HGLOBAL block);

// The bytes the block was allocated with; 0 for a handle that is not a live block.
DWORD GlobalSize(HGLOBAL block);

// The handle of the block whose first byte is at pointer, or null. (On the original
// system this took a selector; a host pointer serves the same purpose.)
HGLOBAL GlobalHandle(const void* pointer);

// A fixed block of the local heap; its handle is its pointer. Null when there is no memory.
HLOCAL LocalAlloc(UINT flags, UINT bytes);

// Null when the block was freed.
HLOCAL LocalFree(HLOCAL block);

}  // namespace win
