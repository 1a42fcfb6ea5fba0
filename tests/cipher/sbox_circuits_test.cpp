// The generated S-box circuits compute the standard's S-boxes, checked on all 64 inputs at once.
#include "cipher/generator/sbox_circuits.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "cipher/des_tables.h"

namespace {

// A word whose bit i is a function's value at input i: one evaluation of a circuit on
// these gives its whole truth table.
struct TruthTable {
  std::uint64_t bits;
};

TruthTable operator~(TruthTable a) { return {~a.bits}; }
TruthTable operator&(TruthTable a, TruthTable b) { return {a.bits & b.bits}; }
TruthTable operator|(TruthTable a, TruthTable b) { return {a.bits | b.bits}; }
TruthTable operator^(TruthTable a, TruthTable b) { return {a.bits ^ b.bits}; }
TruthTable& operator^=(TruthTable& a, TruthTable b) { return a = a ^ b; }
TruthTable AndNot(TruthTable a, TruthTable b) { return {a.bits & ~b.bits}; }

// Input bit k (0 = the first, most significant of the six) as a truth table.
TruthTable InputBit(int k) {
  std::uint64_t bits = 0;
  for (unsigned i = 0; i < 64; ++i) bits |= std::uint64_t{(i >> (5 - k)) & 1u} << i;
  return {bits};
}

using Circuit = void (*)(TruthTable, TruthTable, TruthTable, TruthTable, TruthTable, TruthTable, TruthTable&,
                         TruthTable&, TruthTable&, TruthTable&);

TEST(SboxCircuitsTest, EveryCircuitComputesItsSbox) {
  using namespace sbox_circuits;
  const Circuit circuits[8] = {S1<TruthTable>, S2<TruthTable>, S3<TruthTable>, S4<TruthTable>,
                               S5<TruthTable>, S6<TruthTable>, S7<TruthTable>, S8<TruthTable>};
  for (int box = 0; box < 8; ++box) {
    // Starting from ones also shows that the outputs are XORed in, not assigned.
    TruthTable out[4] = {{~0ull}, {~0ull}, {~0ull}, {~0ull}};
    circuits[box](InputBit(0), InputBit(1), InputBit(2), InputBit(3), InputBit(4), InputBit(5), out[0], out[1], out[2],
                  out[3]);
    for (unsigned input = 0; input < 64; ++input) {
      const unsigned expected = des_tables::SBoxOutput(des_tables::kSBoxes[box], input);
      for (int bit = 0; bit < 4; ++bit) {
        const unsigned got = 1u ^ static_cast<unsigned>((out[bit].bits >> input) & 1u);
        ASSERT_EQ(got, (expected >> (3 - bit)) & 1u) << "S" << box + 1 << " input " << input << " bit " << bit;
      }
    }
  }
}

}  // namespace
