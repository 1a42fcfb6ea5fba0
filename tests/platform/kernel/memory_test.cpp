// The global and local heaps.
#include "platform/kernel/memory.h"

#include <gtest/gtest.h>

#include "platform/kernel/faults.h"

namespace {

// Exercises the global heap through handles and the local heap through plain pointers, with the
// fault state reset before and after each test. The teardown expects no live block in either heap,
// so a test that allocates has to free what it got, and a leak shows up in the test that caused
// it. Injected failures are counted over both heaps together.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { win::faults::Reset(); }
  void TearDown() override {
    win::faults::Reset();
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    EXPECT_EQ(win::faults::LiveLocalBlocks(), 0);
  }
};

TEST_F(MemoryTest, GlobalBlockRoundTrip) {
  const win::HGLOBAL handle = win::GlobalAlloc(win::GHND, 32768);
  ASSERT_NE(handle, nullptr);
  auto* bytes = static_cast<std::uint8_t*>(win::GlobalLock(handle));
  ASSERT_NE(bytes, nullptr);
  // The assertion ends the test at the first nonzero byte, so a bad block doesn't report thousands
  // of failures.
  for (int i = 0; i < 32768; ++i) ASSERT_EQ(bytes[i], 0) << "zero-filled at " << i;
  EXPECT_EQ(win::GlobalHandle(bytes), handle) << "the pointer leads back to its handle";
  EXPECT_EQ(win::GlobalUnlock(handle), 0) << "no lock left";
  EXPECT_EQ(win::GlobalFree(handle), nullptr);
}

TEST_F(MemoryTest, NestedLocksCount) {
  const win::HGLOBAL handle = win::GlobalAlloc(win::GMEM_MOVEABLE, 8);
  win::GlobalLock(handle);
  win::GlobalLock(handle);
  // One of the two locks is still held here, hence nonzero; the next unlock drops the last one and
  // gives 0.
  EXPECT_NE(win::GlobalUnlock(handle), 0);
  EXPECT_EQ(win::GlobalUnlock(handle), 0);
  win::GlobalFree(handle);
}

TEST_F(MemoryTest, LocalBlockIsZeroFilledPointer) {
  auto* bytes = static_cast<std::uint8_t*>(win::LocalAlloc(win::LPTR, 264));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 264; ++i) ASSERT_EQ(bytes[i], 0);
  EXPECT_EQ(win::LocalFree(bytes), nullptr);
}

TEST_F(MemoryTest, InjectedAllocationFailureCountsBothHeaps) {
  win::faults::FailNthCall(win::faults::Call::Allocation, 2);
  const win::HGLOBAL first = win::GlobalAlloc(win::GHND, 16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(win::LocalAlloc(win::LPTR, 16), nullptr) << "the second allocation of either heap";
  const win::HGLOBAL third = win::GlobalAlloc(win::GHND, 16);
  EXPECT_NE(third, nullptr);
  // The failed call is counted too: global is 1, local is 2 and fails, global is 3 and succeeds
  // again.
  EXPECT_EQ(win::faults::CallCount(win::faults::Call::Allocation), 3u);
  win::GlobalFree(first);
  win::GlobalFree(third);
}

}  // namespace
