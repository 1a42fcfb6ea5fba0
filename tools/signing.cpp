// varkstone-build's signing.
#include "tools/signing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "archive/signature_record.h"
#include "platform/host/console.h"
#include "platform/host/password_input.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/secrets.h"
#include "resources/config_slot.h"
#include "tools/build_output.h"
#include "tools/whole_file.h"

namespace build {
namespace {

constexpr std::size_t kLongestKeyFile = 4096;

// The key's password: the first line of --key-password-file, else typed at the terminal
// (twice for a new key). Never VARKSTONE_PASSWORD, which is the archive's.
bool ReadKeyPassword(const SigningOptions& options, bool confirm, std::string& password, std::string& problem) {
  if (options.keyPasswordFile != nullptr) {
    if (!host::ObtainPassword({options.keyPasswordFile, false, nullptr}, password, problem)) return false;
  } else if (!host::ReadSecretLine("Key password: ", password)) {
    problem = "no key password: use --key-password-file, or run on a terminal";
    return false;
  } else if (confirm) {
    std::string again;
    const bool same = host::ReadSecretLine("Repeat the key password: ", again) && again == password;
    win::WipeSecret(again);
    if (!same) {
      win::WipeSecret(password);
      problem = "the two key passwords differ";
      return false;
    }
  }
  if (password.empty()) {
    problem = "the key password is empty (--no-key-password makes a key without one)";
    return false;
  }
  return true;
}

// Creates path anew for writing (never through a link, never over a file) and writes text.
bool WriteNewFile(const std::string& path, const std::string& text, mode_t mode, std::string& problem) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (descriptor < 0) {
    problem = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(descriptor, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) &&
                       ::fsync(descriptor) == 0;
  const bool closed = ::close(descriptor) == 0;
  if (written && closed) return true;
  problem = "cannot write " + path + ": " + std::strerror(errno);
  ::unlink(path.c_str());
  return false;
}

// A trusted comment holds no line break (it is one line of a .minisig) and, but for the
// tabs between its fields, nothing that a terminal would act on.
std::string CommentSafe(const std::string& text) {
  std::string safe;
  for (const char c : text) safe += (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F ? '?' : c;
  return safe.substr(0, kLongestTrustedComment - 64);
}

// The record, signed, over the digest of the bytes it does not hold.
SignatureRecord SignedRecord(const SigningSecretKey& key, const std::string& comment,
                             const std::uint8_t digest[kPrehashSize], bool& signedOk) {
  SignatureRecord record;
  std::memcpy(record.keyId, key.keyId, kSignatureKeyIdSize);
  record.trustedComment = comment;
  signedOk = SignBytes(key.secret, digest, kPrehashSize, record.signature);
  std::vector<std::uint8_t> global(record.signature, record.signature + kSignatureSize);
  global.insert(global.end(), comment.begin(), comment.end());
  signedOk = signedOk && SignBytes(key.secret, global.data(), global.size(), record.globalSignature);
  return record;
}

// BLAKE2b-512 of the descriptor's bytes outside [skip, skip + skipSize), read as the stub
// reads the archive it checks (the kernel's file handles are the host's descriptors).
bool PrehashDescriptor(int descriptor, std::uint64_t skip, std::uint64_t skipSize, std::uint8_t digest[kPrehashSize]) {
  return PrehashFileExcept(descriptor, skip, skipSize, digest) == Ok;
}

}  // namespace

std::string PublicKeyPathFor(const std::string& secretPath) {
  const std::string suffix = ".key";
  if (secretPath.size() > suffix.size() && secretPath.compare(secretPath.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return secretPath.substr(0, secretPath.size() - suffix.size()) + ".pub";
  }
  return secretPath + ".pub";
}

bool MakeNewKey(const SigningOptions& options) {
  const std::string secretPath = options.newKey;
  const std::string publicPath = PublicKeyPathFor(secretPath);
  struct stat status {};
  for (const std::string& path : {secretPath, publicPath}) {
    if (::lstat(path.c_str(), &status) == 0) return Fail(path + " exists; a key file is never replaced");
  }
  SigningSecretKey key;
  SigningPublicKey half;
  if (!MakeSignatureKeyPair(half.key, key.secret, key.keyId)) return Fail("this program cannot make signing keys");
  std::memcpy(half.keyId, key.keyId, kSignatureKeyIdSize);
  std::string password;
  std::string problem;
  if (!options.noKeyPassword && !ReadKeyPassword(options, true, password, problem)) return Fail(problem);
  std::string secretText;
  const bool made = SecretKeyFileText(key, options.noKeyPassword ? nullptr : &password, ScryptLimits{}, secretText);
  win::WipeSecret(password);
  if (!made) {
    win::WipeSecret(secretText);
    return Fail("the key's password cannot be turned into its protection here (scrypt failed)");
  }
  const bool secretWritten = WriteNewFile(secretPath, secretText, 0600, problem);
  win::WipeSecret(secretText);
  if (!secretWritten) return Fail(problem);
  if (!WriteNewFile(publicPath, PublicKeyFileText(half), 0644, problem)) {
    ::unlink(secretPath.c_str());
    return Fail(problem);
  }
  std::fprintf(stderr, "%s: made key %s: the secret key %s%s, the public key %s\n", kProgram,
               KeyIdText(half.keyId).c_str(), secretPath.c_str(),
               options.noKeyPassword ? " (without a password)" : "", publicPath.c_str());
  return true;
}

bool TakeSigningKey(SigningOptions& options, const char* output) {
  if (options.signKey == nullptr) return true;
  std::string text;
  std::string reason;
  if (!host::ReadRegularFileHead(options.signKey, kLongestKeyFile, text, reason)) {
    win::WipeSecret(text);
    return Fail(std::string("cannot read the secret key ") + options.signKey + " (" + reason + ")");
  }
  auto key = std::make_shared<SigningSecretKey>();
  std::string problem;
  const KeyPasswordSource password = [&](std::string& secret, std::string& why) {
    return ReadKeyPassword(options, false, secret, why);
  };
  const bool parsed = ParseSecretKeyFile(text, password, *key, problem);
  win::WipeSecret(text);
  if (!parsed) return Fail(std::string("cannot sign with ") + options.signKey + ": " + problem);
  options.key = key;
  const std::string name = output;
  const std::size_t slash = name.rfind('/');
  options.trustedComment = CommentSafe("timestamp:" + std::to_string(static_cast<long long>(std::time(nullptr))) +
                                       "\tfile:" + (slash == std::string::npos ? name : name.substr(slash + 1)) +
                                       "\thashed");
  // The stub finds its configuration by the slot's marker in front of the archive; the
  // record must not hold a second one.
  if (resources::CountConfigSlotMarkers(reinterpret_cast<const std::uint8_t*>(options.trustedComment.data()),
                                        options.trustedComment.size()).count != 0) {
    return Fail("the archive's name cannot go into its signature");
  }
  return true;
}

std::size_t UnsignedImageSize(const Bytes& image) {
  if (image.size() < kSignatureFooterSize) return image.size();
  const std::uint8_t* footer = image.data() + image.size() - kSignatureFooterSize;
  const std::uint32_t size = footer[0] | footer[1] << 8 | footer[2] << 16 | static_cast<std::uint32_t>(footer[3]) << 24;
  const std::uint32_t magic = footer[4] | footer[5] << 8 | footer[6] << 16 | static_cast<std::uint32_t>(footer[7]) << 24;
  if (magic != kSignatureMagic || size > image.size() || size < SignatureRecordSize(0)) return image.size();
  return image.size() - size;
}

Bytes SignaturePlaceholder(const SigningOptions& options) {
  if (!options.key) return {};
  return Bytes(SignatureRecordSize(options.trustedComment.size()), 0);
}

bool SignWrittenArchive(const SigningOptions& options, int descriptor, std::uint64_t recordStart,
                        std::string& detachedText) {
  detachedText.clear();
  if (!options.key) return true;
  const SigningSecretKey& key = *options.key;
  const std::uint64_t recordSize = SignatureRecordSize(options.trustedComment.size());
  std::uint8_t digest[kPrehashSize];
  if (!PrehashDescriptor(descriptor, recordStart, recordSize, digest)) {
    return Fail("cannot read the archive back to sign it: " + std::string(std::strerror(errno)));
  }
  bool signedOk = false;
  const std::vector<std::uint8_t> record = EncodeSignatureRecord(SignedRecord(key, options.trustedComment, digest, signedOk));
  if (!signedOk) return Fail("this program cannot sign");
  if (::pwrite(descriptor, record.data(), record.size(), static_cast<off_t>(recordStart)) !=
      static_cast<ssize_t>(record.size())) {
    return Fail("cannot write the signature: " + std::string(std::strerror(errno)));
  }
  if (!options.detached) return true;
  // minisign's detached signature is over the file as it is, the record included.
  if (!PrehashDescriptor(descriptor, 0, 0, digest)) {
    return Fail("cannot read the archive back to sign it: " + std::string(std::strerror(errno)));
  }
  const SignatureRecord whole = SignedRecord(key, options.trustedComment, digest, signedOk);
  if (!signedOk) return Fail("this program cannot sign");
  std::uint8_t signature[2 + kSignatureKeyIdSize + kSignatureSize] = {'E', 'D'};
  std::memcpy(signature + 2, whole.keyId, kSignatureKeyIdSize);
  std::memcpy(signature + 2 + kSignatureKeyIdSize, whole.signature, kSignatureSize);
  detachedText = "untrusted comment: signature from varkstone-build, key " + KeyIdText(key.keyId) + "\n" +
                 EncodeBase64(signature, sizeof signature) + "\ntrusted comment: " + whole.trustedComment + "\n" +
                 EncodeBase64(whole.globalSignature, kSignatureSize) + "\n";
  return true;
}

bool WriteDetachedSignature(const std::string& output, const std::string& text) {
  if (text.empty()) return true;
  const std::string path = output + ".minisig";
  char temporary[4096];
  const int descriptor = CreateTemporaryBeside(path, temporary, sizeof temporary);
  if (descriptor < 0) return Fail("cannot write " + path + ": " + std::strerror(errno));
  if (!WriteAll(descriptor, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) ||
      ::fchmod(descriptor, 0644) != 0) {
    const std::string reason = std::strerror(errno);
    ::close(descriptor);
    ::unlink(temporary);
    return Fail("cannot write " + path + ": " + reason);
  }
  if (const std::string problem = ReplaceWithTemporary(descriptor, temporary, path); !problem.empty()) {
    ::unlink(temporary);
    return Fail(problem);
  }
  return true;
}

}  // namespace build
