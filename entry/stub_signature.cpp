// The stub's signature checks.
#include "entry/stub_signature.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "archive/signature_record.h"
#include "entry/stub_output.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/files.h"
#include "shell/terminal_text.h"

namespace command_line {
namespace {

constexpr std::size_t kLongestKeysFile = 1 << 20;

// The keys of keyFile, or of the trusted keys file; false once the reason is said.
bool LoadTrustedKeys(const char* keyFile, std::vector<SigningPublicKey>& keys) {
  const std::string path = keyFile != nullptr ? keyFile : TrustedKeysPath();
  const std::string what = keyFile != nullptr ? "the public key " : "the trusted keys file ";
  std::string text;
  std::string reason;
  if (!host::ReadRegularFileHead(path.c_str(), kLongestKeysFile + 1, text, reason)) {
    std::fprintf(stderr, "%s: cannot read %s%s (%s)%s\n", ProgramName(), what.c_str(),
                 TerminalText(path.c_str(), false).c_str(), reason.c_str(),
                 keyFile != nullptr ? "" : "; give the signer's public key with --key KEY.pub");
    return false;
  }
  std::string problem;
  if (text.size() > kLongestKeysFile) problem = "it is larger than 1 MiB";
  if (problem.empty() && !ParsePublicKeys(text, keys, problem)) keys.clear();
  if (problem.empty() && keys.empty()) problem = "it holds no key";
  if (problem.empty()) return true;
  std::fprintf(stderr, "%s: %s%s: %s\n", ProgramName(), what.c_str(), TerminalText(path.c_str(), false).c_str(),
               problem.c_str());
  return false;
}

// Checks the archive against the keys; the check, or false once a reason is said.
bool Check(const char* path, const char* keyFile, SignatureCheck& check) {
  if (!SignaturesAvailable()) {
    std::fprintf(stderr, "%s: this stub cannot check signatures (it is built without libsodium); check the "
                         "archive with an installed varkstone-stub or with minisign\n", ProgramName());
    return false;
  }
  std::vector<SigningPublicKey> keys;
  if (!LoadTrustedKeys(keyFile, keys)) return false;
  check = CheckSignatureOfFile(path, keys);
  if (check.verdict == SignatureVerdict::Good) return true;
  std::fprintf(stderr, "%s: %s is refused: %s\n", ProgramName(), TerminalText(path, false).c_str(),
               check.reason.c_str());
  return false;
}

}  // namespace

std::string TrustedKeysPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/varkstone/trusted.pub";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/varkstone/trusted.pub";
}

int VerifyArchive(const char* path, const char* keyFile) {
  SignatureCheck check;
  if (!Check(path, keyFile, check)) return kSignatureRefused;
  std::printf("%s: signed by key %s", TerminalText(path, false).c_str(), check.keyId.c_str());
  if (!check.keyComment.empty()) std::printf(" (%s)", TerminalText(check.keyComment.c_str(), false).c_str());
  std::printf("\nTrusted comment: %s\n", TerminalText(check.trustedComment.c_str(), false).c_str());
  return 0;
}

bool RequireSignature(const char* path, const char* keyFile) {
  SignatureCheck check;
  return Check(path, keyFile, check);
}

void PrintSignatureClaim(const char* path) {
  const win::HFILE file = win::_lopen(path, win::OF_READ);
  if (file == win::HFILE_ERROR) return;
  SignatureClaim claim;
  std::string problem;
  const bool read = ReadSignatureClaim(file, claim, problem) == Ok;
  win::_lclose(file);
  if (!read) return;
  // An unsigned archive's --info stays as it always was.
  if (!claim.present) return;
  if (!claim.intact) {
    std::printf("Signature: a damaged signature record\n");
  } else {
    std::printf("Signature: claims key %s; only a claim until checked with a key you trust "
                "(varkstone-stub --verify --key KEY.pub ARCHIVE, with a stub you trust)\n",
                KeyIdText(claim.record.keyId).c_str());
  }
}

}  // namespace command_line
