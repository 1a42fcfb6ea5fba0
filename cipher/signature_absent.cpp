// Signatures where this system has no libsodium (the Windows stub): every operation fails,
// so that a front says that checking is not available here.
#include "cipher/signature.h"

#include <cstring>

bool SignaturesAvailable() { return false; }

PrehashStream::PrehashStream() { std::memset(state_, 0, sizeof state_); }
void PrehashStream::Add(const std::uint8_t*, std::size_t) {}
void PrehashStream::Finish(std::uint8_t digest[kPrehashSize]) { std::memset(digest, 0, kPrehashSize); }

bool SignBytes(const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint8_t*) { return false; }
bool SignatureHolds(const std::uint8_t*, const std::uint8_t*, std::size_t, const std::uint8_t*) { return false; }
bool MakeSignatureKeyPair(std::uint8_t*, std::uint8_t*, std::uint8_t*) { return false; }

bool ScryptStream(const std::string&, const std::uint8_t*, std::uint64_t, std::uint64_t, std::uint8_t*, std::size_t) {
  return false;
}
void Blake2b256(const std::uint8_t*, std::size_t, std::uint8_t digest[32]) { std::memset(digest, 0, 32); }
void FillSignatureRandom(std::uint8_t* bytes, std::size_t size) { std::memset(bytes, 0, size); }
