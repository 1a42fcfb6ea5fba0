// Single-entry archives of the base layout as other builders of the format write them.
#include "tests/support/base_layout.h"

#include <cstring>
#include <random>

#include "archive/key_check.h"
#include "archive/records.h"
#include "cipher/des.h"
#include "cipher/digest.h"
#include "tests/support/zlib_stream.h"

namespace {

constexpr std::size_t kBlockSize = 8;

// Encrypts whole blocks in place as one CBC chain from a zero initial value, under the
// key from the password's digest.
void EncryptChain(const std::uint8_t digest[kDigestSize], Bytes& blocks) {
  KeySlot schedule;
  BuildKeySchedule(digest, EncryptionSchedule, schedule);
  std::uint8_t chain[kBlockSize] = {};
  for (std::size_t at = 0; at < blocks.size(); at += kBlockSize) {
    for (std::size_t i = 0; i < kBlockSize; ++i) blocks[at + i] ^= chain[i];
    DesBlockUnder(schedule, blocks.data() + at);
    std::memcpy(chain, blocks.data() + at, kBlockSize);
  }
}

}  // namespace

Bytes BaseLayoutPayload(const BaseLayoutEntry& entry) {
  const Bytes content = entry.compress ? Deflated(entry.content) : entry.content;
  if (entry.cipherKind == 0) return content;

  std::mt19937 random(entry.seed);
  const auto randomByte = [&random] { return static_cast<std::uint8_t>(random()); };
  Bytes plain = {entry.skipCount};
  for (int i = 0; i < KeyCheckFillerSize(entry.skipCount, entry.keyBits); ++i) plain.push_back(randomByte());
  std::uint8_t digest[kDigestSize];
  PasswordDigest(reinterpret_cast<const std::uint8_t*>(entry.password.data()),
                 static_cast<std::uint16_t>(entry.password.size()), digest);
  plain.insert(plain.end(), digest, digest + kKeyCheckValueSize);
  plain.insert(plain.end(), content.begin(), content.end());
  while (plain.size() % kBlockSize != 0) plain.push_back(randomByte());
  EncryptChain(digest, plain);
  return plain;
}

Bytes BaseLayoutArchive(const BaseLayoutEntry& entry, const Bytes& stub) {
  RawArchive raw;
  raw.stub = stub;
  raw.name.assign(entry.name.begin(), entry.name.end());
  raw.name.push_back(0);
  const auto flags = static_cast<std::uint16_t>(entry.cipherKind | (entry.compress ? kCompressedFlag : 0));
  raw.header = MakeEntryHeader(entry.keyBits, flags, static_cast<std::uint32_t>(entry.content.size()),
                               static_cast<std::uint8_t>(raw.name.size()));
  raw.payload = BaseLayoutPayload(entry);
  return raw.Assemble();
}
