// The task's program segment prefix and its environment blocks.
#include "platform/kernel/environment.h"

#include <array>
#include <deque>
#include <string>
#include <utility>

#include "platform/kernel/host_process.h"

namespace win {
namespace {

// Segment words start well away from 0, so that a zero word never names a block.
constexpr WORD kFirstSegment = 0x1000;
constexpr std::size_t kMaxSnapshots = 0x10000 - kFirstSegment;

std::array<BYTE, kProgramSegmentPrefixSize> prefix{};

// A deque keeps every snapshot where it is while new ones are added.
std::deque<std::string> snapshots;

// The environment in DOS layout. An empty string would end the block early, so the
// (malformed) empty entries that a process may carry are left out.
std::string BuildBlock() {
  std::string block;
  for (const std::string& variable : EnvironmentStrings()) {
    if (variable.empty()) continue;
    block += variable;
    block.push_back('\0');
  }
  block.push_back('\0');
  // With no strings at all the block is two zeros, so that a walker looking for two
  // zeros in a row stops as well as one looking for an empty string.
  if (block.size() == 1) block.push_back('\0');
  return block;
}

// The segment word of a snapshot of the environment as it is now; the newest one
// again when nothing changed (or, after 61,440 changes, when segments have run out).
WORD CurrentSnapshot() {
  std::string block = BuildBlock();
  if (snapshots.empty() || (snapshots.back() != block && snapshots.size() < kMaxSnapshots)) {
    snapshots.push_back(std::move(block));
  }
  return static_cast<WORD>(kFirstSegment + snapshots.size() - 1);
}

}  // namespace

const BYTE* GetCurrentPDB() {
  const WORD segment = CurrentSnapshot();
  prefix[kEnvironmentSegmentOffset] = static_cast<BYTE>(segment);
  prefix[kEnvironmentSegmentOffset + 1] = static_cast<BYTE>(segment >> 8);
  return prefix.data();
}

const char* SegmentAddress(WORD segment) {
  if (segment < kFirstSegment || static_cast<std::size_t>(segment - kFirstSegment) >= snapshots.size()) {
    return nullptr;
  }
  return snapshots[segment - kFirstSegment].data();
}

}  // namespace win
