// What goes into the archive, checked before anything is written.
#include "tools/build_inputs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "archive/entry_name.h"
#include "platform/host/password_input.h"
#include "resources/config_slot.h"
#include "shell/stub_config.h"
#include "tools/build_output.h"
#include "tools/build_tree.h"
#include "tools/build_stubs.h"
#include "tools/stub_image.h"

namespace build {
namespace {

constexpr std::size_t kMaxPassword = 31;  // the stub's password box keeps no more
constexpr std::size_t kMaxStrongPassword = 255;  // what it keeps for a strong archive
constexpr std::size_t kMaxNameBytes = 254;

// A password that no one could type into the archive's password box, which keeps 31
// bytes and ends the password at a zero byte, would make an archive that nothing opens.
std::string PasswordProblem(const std::string& password, std::size_t most) {
  if (password.empty()) return "the password is empty";
  if (password.find('\0') != std::string::npos) {
    return "the password contains a zero byte, where the archive's password box would end it";
  }
  if (password.size() > most) {
    return "the password is longer than " + std::to_string(most) + " bytes, more than the archive's password box takes";
  }
  return "";
}

bool LoadMessageFile(Options& options) {
  if (options.messageFile == nullptr) return true;
  const std::string path = options.messageFile;
  Bytes bytes;
  std::string problem;
  if (!ReadWhole("the message file", options.messageFile, resources::kConfigSlotCapacity, bytes, problem)) {
    return Fail(problem);
  }
  if (bytes.size() > resources::kConfigSlotCapacity) {
    return Fail("the message file " + path + " is larger than the stub's configuration slot (" +
                std::to_string(resources::kConfigSlotCapacity) + " bytes)");
  }
  if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end()) {
    return Fail("the message file " + path + " contains a zero byte, which would end the message there");
  }
  options.config.message = std::string(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

std::string StubPath(const Options& options) {
  if (options.stub != nullptr) return options.stub;
  return DefaultStub(options.system != nullptr ? StubFileFor(options.system) : kOwnStub);
}

bool CheckName(Options& options) {
  if (!IsOneFile(options)) return true;  // the collection checks every name of a tree
  const std::string name = options.name.value_or(BaseName(options.file));
  if (const char* problem = EntryNameProblem(name.c_str())) {
    return Fail("cannot store the file as \"" + name + "\": " + problem);
  }
  if (name.size() > kMaxNameBytes) return Fail("the entry name is longer than 254 bytes");
  options.entry.name = name;
  return true;
}

bool TakePassword(Options& options) {
  if (options.entry.cipherKind == 0) return true;
  std::string error;
  const std::size_t most = options.strong ? kMaxStrongPassword : kMaxPassword;
  const host::PasswordCheck check = [most](const std::string& password) { return PasswordProblem(password, most); };
  if (!host::ObtainPassword({options.passwordFile, true, check}, options.entry.password, error)) {
    return Fail(error);
  }
  return true;
}

// Windows runs a program by its name's extension: an archive for it without .exe would
// not start with a double click. Said, not refused: the maker may rename it later.
void WarnOfWindowsName(const Options& options, const Bytes& stub) {
  const std::string output = options.output;
  const std::string extension = output.size() >= 4 ? output.substr(output.size() - 4) : "";
  const bool exe = extension.size() == 4 && extension[0] == '.' && std::tolower(extension[1]) == 'e' &&
                   std::tolower(extension[2]) == 'x' && std::tolower(extension[3]) == 'e';
  if (IsWindowsImage(stub) && !exe) {
    Say("warning: " + output + " is an archive for Windows, which runs only programs named .exe");
  }
}

// The stub's bytes with the configuration that the options ask for.
bool PrepareStub(Options& options, Bytes& stub) {
  if (!LoadMessageFile(options)) return false;
  const std::string path = StubPath(options);
  if (options.system != nullptr && ::access(path.c_str(), F_OK) != 0) {
    return Fail(std::string("no stub for ") + options.system + " was built: " + path +
                " is missing (--help lists the stubs present)");
  }
  std::string problem;
  if (!ReadWhole("the stub", path.c_str(), SIZE_MAX - 1, stub, problem)) return Fail(problem);
  if (!IsProgramImage(stub)) {
    return Fail("the stub " + path + " is not a program (no ELF or PE header); is it a varkstone-stub?");
  }
  // The Windows stub makes no private directory and passes no signals: an installer
  // there would unpack into TEMP itself and leave it behind.
  if (IsWindowsImage(stub) && (options.config.setInstaller & RunAsInstaller)) {
    return Fail("--installer makes an archive for Linux; the Windows stub " + path +
                " cannot run an installer (make it with a Linux stub, or use --command)");
  }
  WarnOfWindowsName(options, stub);
  if (!ChooseCompressionForStub(options, IsWindowsImage(stub))) return false;
  // An archive given as the stub would carry its old entry inside the new archive, and
  // a stored stub's slot beside its own: the new entry goes after the bare image.
  if (const std::size_t bare = BareImageSize(stub); bare < stub.size()) {
    Say("the stub " + path + " already carries an archive; the new archive is made from its bare image (" +
        std::to_string(bare) + " bytes)");
    stub.resize(bare);
  }
  problem = ConfigureStub(stub, options.config);
  return problem.empty() || Fail(problem);
}

}  // namespace build
