// The secret an encrypted entry needs, from its source.
#include "entry/stub_password.h"

#include <cstdint>
#include <cstdio>

#include "archive/decrypt_layer.h"
#include "entry/stub_output.h"
#include "platform/host/interrupt.h"
#include "platform/host/password_input.h"
#include "platform/kernel/secrets.h"

namespace command_line {
namespace {

constexpr int kPasswordAttempts = 3;  // at a prompt; any other source has one

// A key given instead of a password, from --key or the first line of --key-file; the
// decrypting layer uses it in place of the password's digest.
bool TakeKey(const Options& options) {
  std::string text = options.key != nullptr ? options.key : "";
  std::string error;
  if (options.keyFile != nullptr && !host::ObtainPassword({options.keyFile, false, nullptr}, text, error)) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), error.c_str());
    return false;
  }
  std::uint8_t key[8];
  const bool good = ParseKey(text, key);
  win::WipeSecret(text);
  if (!good) {
    std::fprintf(stderr, "%s: %s does not hold a key of 16 hex digits\n", ProgramName(), options.keyFile);
    return false;
  }
  UseGivenKey(key);
  win::WipeSecret(key);
  return true;
}

bool PasswordFromPrompt(const Options& options) {
  return options.passwordFile == nullptr && !KeyGiven(options) && !host::PasswordVariableGiven();
}

}  // namespace

bool EncryptedAsRequired(const Options& options, const ArchiveSummary& archive) {
  if (!options.requireEncryption || archive.encrypted) return true;
  std::fprintf(stderr, "%s: the archive is not encrypted, and --require-encryption refuses it; nothing was %s\n",
               ProgramName(), options.mode == Mode::Check ? "checked" : "extracted");
  return false;
}

bool TakePassword(const Options& options, const ArchiveSummary& archive, std::string& password) {
  password.clear();
  if (!archive.encrypted) return true;
  if (KeyGiven(options) && archive.strong) {
    std::fprintf(stderr,
                 "%s: --key and --key-file apply to legacy archives only; this archive has strong encryption: "
                 "give its password\n",
                 ProgramName());
    return false;
  }
  if (KeyGiven(options)) return TakeKey(options);
  std::string error;
  if (!host::ObtainPassword({options.passwordFile, false, nullptr}, password, error)) {
    if (!host::InterruptArrived()) std::fprintf(stderr, "%s: %s\n", ProgramName(), error.c_str());
    return false;
  }
  if (password.size() > PasswordBytesKept(archive)) password.resize(PasswordBytesKept(archive));
  return true;
}

int ReportWrongKey() {
  std::fprintf(stderr, "%s: the key given is not this archive's key\n", ProgramName());
  return BadPassword & 0xFF;
}

int PasswordAttempts(const Options& options, bool encrypted) {
  return encrypted && PasswordFromPrompt(options) ? kPasswordAttempts : 1;
}

}  // namespace command_line
