// StatusCode: the result of every fallible operation, and the system's own codes.
#pragma once

#include <cstdint>

// 0 is success. The first non-zero code ends the operation that met it and travels
// up unchanged to whoever shows it. The inflater's own results (-2 to -5) pass
// through as their 16-bit values, so every comparison uses all 16 bits; its request for
// a preset dictionary (2) never does: no archive has one, so it is damaged data (-3).
using StatusCode = std::uint16_t;

inline constexpr StatusCode Ok = 0;
inline constexpr StatusCode NoMemory = 8;
inline constexpr StatusCode EndOfData = 38;
inline constexpr StatusCode DiskFull = 39;
inline constexpr StatusCode BadPassword = 86;
inline constexpr StatusCode ExecFailed = 124;
inline constexpr StatusCode Cancelled = 125;
inline constexpr StatusCode BadArchive = 126;
inline constexpr StatusCode CreateFailed = 127;

// An inflater result as a status: its 16-bit two's-complement value.
constexpr StatusCode StatusFromInflater(int result) { return static_cast<StatusCode>(result); }
