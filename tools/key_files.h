// Secret keys in minisign's file format: made, written beside their public key, and read.
//
// A secret key file is "untrusted comment: ..." and the Base64 of: "Ed", the KDF ("Sc"
// for scrypt, two zero bytes for none), "B2" (the checksum's BLAKE2b), a 32-byte salt,
// scrypt's opslimit and memlimit (8 bytes each, little-endian), then 104 bytes: the key
// id, the 64-byte Ed25519 secret key and a checksum, BLAKE2b-256 of "Ed", the key id and
// the secret key. Under a password the 104 bytes are XORed with as many bytes of scrypt
// over the password and the salt. minisign -G makes such files, and reads ours.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cipher/signature.h"
#include "cipher/signature_keys.h"

struct SigningSecretKey {
  std::uint8_t keyId[kSignatureKeyIdSize] = {};
  std::uint8_t secret[kSignatureSecretKeySize] = {};
  SigningSecretKey() = default;
  SigningSecretKey(const SigningSecretKey&) = delete;
  SigningSecretKey& operator=(const SigningSecretKey&) = delete;
  ~SigningSecretKey();  // wipes the key
};

// The public half of a secret key (the last 32 bytes of libsodium's secret key).
SigningPublicKey PublicHalf(const SigningSecretKey& key);

// scrypt's limits for a key under a password; minisign's own by default.
struct ScryptLimits {
  std::uint64_t ops = kScryptSensitiveOps;
  std::uint64_t memory = kScryptSensitiveMemory;
};

// The secret key file's text; unencrypted when password is null. False when the
// password's stream cannot be made.
bool SecretKeyFileText(const SigningSecretKey& key, const std::string* password, const ScryptLimits& limits,
                       std::string& text);

// Asks for the key's password, when the key has one: false when none can be had, with
// the reason in problem.
using KeyPasswordSource = std::function<bool(std::string& password, std::string& problem)>;

// Reads a secret key file's text into key; false with the reason (not a key file, limits
// beyond minisign's, a wrong password) in problem.
bool ParseSecretKeyFile(std::string_view text, const KeyPasswordSource& password, SigningSecretKey& key,
                        std::string& problem);
