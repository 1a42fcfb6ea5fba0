// The decrypting layer and the password check.
//
// The payload of an encrypted entry is one CBC chain with an all-zero initialisation
// vector: the key-check block, then the content, padded to whole blocks. The check
// block is read through the layers like any content, so a wrong password is known
// before a single content byte reaches the consumer, and nothing has been created.
#include "archive/decrypt_layer.h"

#include <cstring>

#include "archive/key_check.h"
#include "archive/memory.h"
#include "archive/records.h"
#include "cipher/cbc_bulk.h"
#include "cipher/des.h"
#include "cipher/digest.h"
#include "platform/kernel/secrets.h"

namespace {

constexpr std::uint16_t kBlockSize = 8;
constexpr std::uint8_t kTwoKeyCipherKind = 3;

DecryptLayer theDecryptLayer;
BlockBufferLayer theBlockBuffer;

// --- DecryptLayer -----------------------------------------------------------------

// Callers ask for whole blocks (the block buffer does), which keeps the chain aligned.
// A payload is whole blocks, so one that ends inside a block is damaged: what such a
// block would decrypt to is noise, never content. All the blocks of a read go to the
// bulk decryption at once.
StatusCode ReadDecrypted(ByteSource* self, std::uint8_t* destination, std::uint16_t& count) {
  if (StatusCode status = self->lower->Read(self->lower, destination, count)) return status;
  if (count % kBlockSize != 0) return EndOfData;
  CbcDecryptBlocks(destination, count / kBlockSize);
  return Ok;
}

StatusCode CloseLower(ByteSource* self) { return self->lower->Close(self->lower); }

// --- BlockBufferLayer -------------------------------------------------------------

// Moves up to wanted bytes from carry to destination; the number moved.
std::uint16_t TakeFromCarry(BlockBufferLayer& self, std::uint8_t* destination, std::uint16_t wanted) {
  const std::uint16_t taken = self.carryCount < wanted ? self.carryCount : wanted;
  CopyBytes(destination, self.carry + self.carryOffset, taken);
  self.carryOffset = static_cast<std::uint16_t>(self.carryOffset + taken);
  self.carryCount = static_cast<std::uint16_t>(self.carryCount - taken);
  return taken;
}

// Reads one block into carry and delivers its first `remaining` bytes (1 to 7); the
// rest waits. A block cut short by the end of the data delivers what it brought.
StatusCode ServeFromNewBlock(BlockBufferLayer& self, std::uint8_t* destination,
                             std::uint16_t& remaining) {
  std::uint16_t received = kBlockSize;
  if (StatusCode status = self.lower->Read(self.lower, self.carry, received)) return status;
  const std::uint16_t delivered = received < remaining ? received : remaining;
  CopyBytes(destination, self.carry, delivered);
  self.carryOffset = delivered;
  self.carryCount = static_cast<std::uint16_t>(received - delivered);
  remaining = static_cast<std::uint16_t>(remaining - delivered);
  return Ok;
}

// Reads the largest run of whole blocks not above remaining straight into destination.
// ended tells that the data below delivered less than asked: it has run out.
StatusCode ReadWholeBlocks(BlockBufferLayer& self, std::uint8_t* destination, std::uint16_t& remaining,
                           bool& ended) {
  const auto asked = static_cast<std::uint16_t>(remaining & ~(kBlockSize - 1));
  std::uint16_t received = asked;
  if (StatusCode status = self.lower->Read(self.lower, destination, received)) return status;
  remaining = static_cast<std::uint16_t>(remaining - received);
  ended = received < asked;
  return Ok;
}

// On a failure below, count is what was delivered before the failing read.
StatusCode ReadBuffered(ByteSource* base, std::uint8_t* destination, std::uint16_t& count) {
  auto& self = *static_cast<BlockBufferLayer*>(base);
  const std::uint16_t wanted = count;
  auto remaining = static_cast<std::uint16_t>(wanted - TakeFromCarry(self, destination, wanted));
  bool ended = false;
  StatusCode status = Ok;
  if (remaining >= kBlockSize) status = ReadWholeBlocks(self, destination + (wanted - remaining), remaining, ended);
  if (status == Ok && !ended && remaining > 0) {
    status = ServeFromNewBlock(self, destination + (wanted - remaining), remaining);
  }
  count = static_cast<std::uint16_t>(wanted - remaining);
  return status;
}

// --- A key given instead of a password -------------------------------------------

struct GivenKey {
  std::uint8_t bytes[kBlockSize] = {};
  bool present = false;
};
GivenKey theGivenKey;

// The digest as far as a key tells it; the rest (kind 3's unread second key) is zero.
void TakeGivenKey(std::uint8_t digest[kDigestSize]) {
  std::memset(digest, 0, kDigestSize);
  std::memcpy(digest, theGivenKey.bytes, kBlockSize);
}

// --- Key check --------------------------------------------------------------------

std::uint16_t TextLength(const char* text) {
  std::uint16_t length = 0;
  while (length < 0xFFFF && text[length] != '\0') ++length;
  return length;
}

void InstallKeysFromDigest(const std::uint8_t digest[kDigestSize], std::uint8_t cipherKind) {
  InstallKey(digest, kBlockSize, DecryptionSchedule, 0);
  // Kind 3 prepares a second key in slot 1. Nothing reads it: kind-3 payloads pass
  // through the same single-key chain as every other kind.
  if (cipherKind == kTwoKeyCipherKind) InstallKey(digest + kBlockSize, kBlockSize, EncryptionSchedule, 1);
}

// Reads the key-check block (archive/key_check.h) from a payload of payloadSize bytes;
// its check value must equal the digest's first four bytes. size tells how many bytes
// the block took.
//
// Other builders write the block no longer than its skipCount makes it and pad a short
// content to the next whole block only. Under a wrong key skipCount decrypts to noise,
// which gives a block longer than such a payload more often than not: a block that
// cannot end inside the payload is a wrong key, judged before anything past the first
// block is read. Only a payload too short for the shortest block is damage whatever
// the key.
StatusCode VerifyKeyCheckBlock(ByteSource* source, std::uint16_t keyBits, std::uint64_t payloadSize,
                               const std::uint8_t expected[kKeyCheckValueSize], std::uint16_t& size) {
  if (payloadSize < ShortestKeyCheckBlock(keyBits)) return EndOfData;
  std::uint8_t bytes[kMaxKeyCheckFiller];
  if (StatusCode status = ReadSourceExact(source, bytes, 1)) return status;
  const std::uint8_t skipCount = bytes[0];
  if (KeyCheckBlockSize(skipCount, keyBits) > payloadSize) return BadPassword;
  if (StatusCode status = ReadSourceExact(source, bytes, KeyCheckFillerSize(skipCount, keyBits))) return status;
  std::uint8_t checkValue[kKeyCheckValueSize];
  if (StatusCode status = ReadSourceExact(source, checkValue, kKeyCheckValueSize)) return status;
  size = KeyCheckBlockSize(skipCount, keyBits);
  return std::memcmp(checkValue, expected, kKeyCheckValueSize) == 0 ? Ok : BadPassword;
}

}  // namespace

StatusCode OpenBlockBufferLayer(PipelineParams& params, ByteSource*& top) {
  theBlockBuffer.lower = params.source;
  theBlockBuffer.Read = ReadBuffered;
  theBlockBuffer.Close = CloseLower;
  theBlockBuffer.carryCount = 0;
  theBlockBuffer.carryOffset = 0;
  top = &theBlockBuffer;
  return Ok;
}

StatusCode OpenDecryptingLayer(PipelineParams& params, ByteSource*& top) {
  const auto cipherKind = static_cast<std::uint8_t>(params.flags & kCipherKindMask);
  params.flags &= static_cast<std::uint16_t>(~kCipherKindMask);
  theDecryptLayer.lower = params.source;
  theDecryptLayer.Read = ReadDecrypted;
  theDecryptLayer.Close = CloseLower;

  std::uint8_t digest[kDigestSize];
  const char* password = params.password != nullptr ? params.password : "";
  PasswordDigest(reinterpret_cast<const std::uint8_t*>(password), TextLength(password), digest);
  if (theGivenKey.present) TakeGivenKey(digest);
  InstallKeysFromDigest(digest, cipherKind);

  PipelineParams layerParams;
  layerParams.source = &theDecryptLayer;
  ByteSource* buffer = nullptr;
  OpenBlockBufferLayer(layerParams, buffer);

  const StatusCode status =
      KeySlotsReady() ? VerifyKeyCheckBlock(buffer, params.keyBits, params.payloadSize, digest, params.keyCheckSize)
                       : NoMemory;
  win::WipeSecret(digest);  // the digest must not outlive the check
  if (status != Ok) {
    buffer->Close(buffer);
    return status;
  }
  top = buffer;
  return Ok;
}

void UseGivenKey(const std::uint8_t key[8]) {
  std::memcpy(theGivenKey.bytes, key, kBlockSize);
  theGivenKey.present = true;
}

void ForgetGivenKey() {
  win::WipeSecret(theGivenKey.bytes);
  theGivenKey.present = false;
}
