// The task's program segment prefix and the DOS-style environment block it leads to.
//
// The environment block is the process environment as DOS lays it out: every NAME=value
// string as the environment has it, each ended by a zero byte, and an empty string
// (a second zero) after the last. There are no real segments here: a segment word is a
// small number that SegmentAddress turns into the block's host address.
#pragma once

#include "platform/kernel/types.h"

namespace win {

inline constexpr UINT kProgramSegmentPrefixSize = 256;
inline constexpr UINT kEnvironmentSegmentOffset = 0x2C;  // little-endian word in the prefix

// The current task's program segment prefix, 256 bytes (the host form of its selector).
// Only the word at offset 0x2C is filled in: the segment of the environment block. The
// block is a snapshot of the environment taken by this call; when the environment has
// changed since the last call, the word names a new snapshot. Snapshots are never
// freed, so an address once given stays readable for the life of the process.
const BYTE* GetCurrentPDB();

// The first byte of the block whose segment word is given (the host form of a far
// pointer with offset 0); null for a word that names no block.
const char* SegmentAddress(WORD segment);

}  // namespace win
