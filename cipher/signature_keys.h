// Public keys in minisign's text form, and the Base64 it writes them in.
//
// A public key file is two lines: "untrusted comment: TEXT", then the Base64 of "Ed",
// the 8-byte key id and the 32-byte Ed25519 key. A file of trusted keys holds such keys
// one a line: pasted pairs (each comment names the key after it), or key lines alone,
// each optionally followed by blanks and a comment of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/signature.h"

struct SigningPublicKey {
  std::uint8_t keyId[kSignatureKeyIdSize] = {};
  std::uint8_t key[kSignaturePublicKeySize] = {};
  std::string comment;  // what the file says of the key; nothing vouches for it
};

inline constexpr std::size_t kPublicKeyBytes = 2 + kSignatureKeyIdSize + kSignaturePublicKeySize;

// Base64 with padding, as minisign writes it.
std::string EncodeBase64(const std::uint8_t* bytes, std::size_t size);
// False when text is not whole, padded Base64.
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& bytes);

// The keys of a public key file or of a file of trusted keys; false with the line that
// is not a key in problem. Blank lines and lines starting with '#' are skipped.
bool ParsePublicKeys(std::string_view text, std::vector<SigningPublicKey>& keys, std::string& problem);

// The key's Base64 line.
std::string PublicKeyLine(const SigningPublicKey& key);
// A public key file as minisign writes it.
std::string PublicKeyFileText(const SigningPublicKey& key);
