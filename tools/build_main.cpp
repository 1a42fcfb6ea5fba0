// varkstone-build: makes a self-decrypting archive from a copy of the stub and one file.
//
// The stub is read whole and its configuration filled in before anything is written;
// the archive is written to a temporary file beside the output and renamed into
// place only when complete, so a failed or interrupted build leaves nothing behind.
#include "entry/stub_output.h"
#include "entry/stub_signature.h"
#include "platform/host/password_input.h"
#include "platform/kernel/secrets.h"
#include "tools/build_inputs.h"
#include "tools/build_options.h"
#include "tools/build_output.h"
#include "tools/build_run.h"
#include "tools/signing.h"

namespace {

constexpr int kFailure = 1;
constexpr int kUsageError = 64;

}  // namespace

int main(int argc, char** argv) {
  using namespace build;
  host::AdoptPasswordVariable();
  Options options;
  switch (ParseOptions(argc, argv, options)) {
    case Parsed::Exit: return 0;
    case Parsed::Error: return kUsageError;
    case Parsed::Run: break;
  }
  if (options.signing.newKey != nullptr) return MakeNewKey(options.signing) ? 0 : kFailure;
  if (options.signing.verify != nullptr) {
    command_line::NameProgram(argv[0]);
    return command_line::VerifyArchive(options.signing.verify, options.signing.publicKey);
  }
  Bytes stub;
  if (!CheckName(options) || !CheckOutput(options) || !PrepareStub(options, stub) ||
      !TakeSigningKey(options.signing, options.output) || !TakePassword(options)) {
    return kFailure;
  }
  const bool built = Build(options, stub);
  win::WipeSecret(options.entry.password);
  if (built && !options.quiet && options.entry.cipherKind != 0 && !options.strong) NoteLegacyEncryption(options.output);
  return built ? 0 : kFailure;
}
