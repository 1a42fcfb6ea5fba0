// The x86 vector lanes of the bitsliced engines and of the key search, each defined only
// where the file that includes this is built for its instructions (-msse2, -mavx2).
//
// They stay in an unnamed namespace: every template instantiated with them is then the
// including file's own, built with its flags, and the linker can never pick an AVX2 copy
// of one for a processor that has only SSE2.
#pragma once

#include <cstdint>

#include "cipher/bitslice_vector_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

typedef std::uint64_t Lanes16Bytes __attribute__((vector_size(16)));
// a & ~b: the intrinsic takes the operand to complement first.
inline Lanes16Bytes AndNot128(Lanes16Bytes a, Lanes16Bytes b) {
  return reinterpret_cast<Lanes16Bytes>(_mm_andnot_si128(reinterpret_cast<__m128i>(b), reinterpret_cast<__m128i>(a)));
}
struct Sse2Lanes : bitslice::VectorLanes<Lanes16Bytes, AndNot128> {};

}  // namespace
#endif

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

typedef std::uint64_t Lanes32Bytes __attribute__((vector_size(32)));
// a & ~b: the intrinsic takes the operand to complement first.
inline Lanes32Bytes AndNot256(Lanes32Bytes a, Lanes32Bytes b) {
  return reinterpret_cast<Lanes32Bytes>(
      _mm256_andnot_si256(reinterpret_cast<__m256i>(b), reinterpret_cast<__m256i>(a)));
}
struct Avx2Lanes : bitslice::VectorLanes<Lanes32Bytes, AndNot256> {};

}  // namespace
#endif
