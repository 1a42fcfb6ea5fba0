// varkstone-build's signing: new keys (--new-key), the signature record of --sign and the
// detached signature of --detached, in minisign's formats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/build_files.h"
#include "tools/key_files.h"

namespace build {

struct SigningOptions {
  const char* newKey = nullptr;           // --new-key KEYFILE
  const char* verify = nullptr;           // --verify ARCHIVE: check it, as the stub's --verify does
  const char* publicKey = nullptr;        // --key KEY.pub with --verify
  const char* signKey = nullptr;          // --sign KEYFILE
  const char* keyPasswordFile = nullptr;  // --key-password-file PATH
  bool noKeyPassword = false;             // --no-key-password: the new key unencrypted
  bool detached = false;                  // --detached: ARCHIVE.minisig as well
  std::shared_ptr<SigningSecretKey> key;  // the key of --sign, once read
  std::string trustedComment;             // what the signature vouches for besides the bytes
};

// The public key file that goes with a secret key file: KEY.pub for KEY.key, else KEYFILE.pub.
std::string PublicKeyPathFor(const std::string& secretPath);

// --new-key: a new key pair written to KEYFILE (mode 0600) and its public key file;
// neither may exist. Says what it made on stderr; false once the failure is said.
bool MakeNewKey(const SigningOptions& options);

// Reads the key of --sign, asking its password when it has one; false once the failure
// is said. Also fixes the trusted comment for output.
bool TakeSigningKey(SigningOptions& options, const char* output);

// The stub's bytes up to a signature record at their end (a stub copied from a signed
// archive), so that no old record stands in front of the new archive.
std::size_t UnsignedImageSize(const Bytes& image);

// The bytes that stand in for the record while the archive is written after them.
Bytes SignaturePlaceholder(const SigningOptions& options);

// Signs the archive written to descriptor (open for reading and writing), whose
// placeholder starts at recordStart: the record goes in its place. With --detached,
// detachedText gets ARCHIVE.minisig's text, over the whole signed file. False once the
// failure is said.
bool SignWrittenArchive(const SigningOptions& options, int descriptor, std::uint64_t recordStart,
                        std::string& detachedText);

// Writes the detached signature beside output, whole or not at all.
bool WriteDetachedSignature(const std::string& output, const std::string& text);

}  // namespace build
