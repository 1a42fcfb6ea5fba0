// Reading varkstone-build's options.
#include "tools/build_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "shell/stub_config.h"
#include "tools/build_output.h"
#include "tools/build_stubs.h"
#include "tools/build_tree.h"

namespace build {
namespace {

// The options that each change one flag of the configuration.
struct FlagOption {
  const char* option;
  StubFlags bit;
  bool set;
};
// Options that share a bit are opposites, one setting it and the other clearing it. Bits no option
// mentions end up in neither setFlags nor clearFlags.
constexpr FlagOption kFlagOptions[] = {
    {"--default-to-temp", DefaultToTemp, true},   {"--no-overwrite-prompt", NoOverwritePrompt, true},
    {"--fixed-destination", FixedDestination, true}, {"--show-contents", ShowContents, true},
    {"--hide-contents", ShowContents, false},     {"--run-command", RunCommand, true},
    {"--no-run-command", RunCommand, false},      {"--auto-start", AutoStart, true},
};

// The whole text must be a number: "" fails because end never moves, "12k" because end stops at
// the k. errno is zeroed first since strtol sets it on overflow but never resets it. value is
// overwritten even when the result is false.
bool ParseNumber(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// The option's value: the next argument, which must exist.
const char* ValueOf(int argc, char** argv, int& i) {
  if (i + 1 >= argc) {
    UsageError(std::string(argv[i]) + " needs a value");
    return nullptr;
  }
  // Moving i onto the value makes the loop in ParseOptions step past it. The value is taken
  // whatever it looks like, so "-o --quiet" names an output called --quiet.
  return argv[++i];
}

bool NumberOption(int argc, char** argv, int& i, long low, long high, long& value) {
  // Kept before ValueOf moves i, so that the message below names the option and not its value.
  const char* option = argv[i];
  const char* text = ValueOf(argc, argv, i);
  if (text == nullptr) return false;
  if (ParseNumber(text, low, high, value)) return true;
  return UsageError(std::string(option) + " takes a number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not \"" + text + "\"");
}

// The flag word: decimal digits, or 0x and hexadecimal digits; 0 to 65535. No sign,
// no blanks and no octal, so that "010" is ten, as it reads.
bool ParseFlagWord(const std::string& text, std::uint16_t& value) {
  // A bare "0x" is too short to count as hexadecimal; it is then read as decimal and refused at
  // the x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const std::string allowed = hex ? "0123456789abcdef" : "0123456789";
  if (digits.empty()) return false;
  unsigned long word = 0;
  for (char digit : digits) {
    // A digit's place in allowed is its value, and the length of allowed is the base. "0x1F" gives
    // 1, then 1 * 16 + 15 = 31.
    const std::size_t digitValue = allowed.find(static_cast<char>(std::tolower(static_cast<unsigned char>(digit))));
    if (digitValue == std::string::npos) return false;
    word = word * allowed.size() + digitValue;
    // Checked after each digit, so word stays small enough never to wrap, however long the text
    // is.
    if (word > 0xFFFF) return false;
  }
  value = static_cast<std::uint16_t>(word);
  return true;
}

// One of the configuration's options; nothing when the option is not one of them.
std::optional<Parsed> ParseConfigOption(int argc, char** argv, int& i, Options& options) {
  const std::string option = argv[i];
  for (const FlagOption& flag : kFlagOptions) {
    if (option != flag.option) continue;
    (flag.set ? options.config.setFlags : options.config.clearFlags) |= flag.bit;
    options.flagOptions.push_back(option);
    return Parsed::Run;
  }
  std::optional<std::string>* text = option == "--title"     ? &options.config.title
                                     : option == "--message" ? &options.config.message
                                     : option == "--command" ? &options.config.command
                                                             : nullptr;
  if (option == "--keep") {
    options.config.setInstaller |= KeepByDefault;
    return Parsed::Run;
  }
  if (option == "--installer") {
    const char* command = ValueOf(argc, argv, i);
    if (command == nullptr) return Parsed::Error;
    options.installer = command;
    return Parsed::Run;
  }
  if (text == nullptr && option != "--message-file" && option != "--flags") return std::nullopt;
  const char* value = ValueOf(argc, argv, i);
  if (value == nullptr) return Parsed::Error;
  if (text != nullptr) {
    *text = value;
  } else if (option == "--message-file") {
    options.messageFile = value;
  } else {
    std::uint16_t word = 0;
    if (!ParseFlagWord(value, word)) {
      UsageError(std::string("--flags takes a number from 0 to 65535, in decimal or 0x hex, not \"") + value + "\"");
      return Parsed::Error;
    }
    options.config.flags = word;
  }
  return Parsed::Run;
}

// What --installer and --keep do not go with; an empty text when nothing. The installer
// runs its own command, in its own directory: none other is started.
template <typename Asked>
std::string InstallerConflict(const Options& options, const Asked& given) {
  if ((options.config.setInstaller & KeepByDefault) && options.installer == nullptr) return "--keep goes with --installer";
  if (options.installer == nullptr) return "";
  if (options.installer[0] == '\0') return "--installer needs a command";
  if (options.config.command) return "--installer names the command; it does not go with --command";
  for (const char* other : {"--run-command", "--no-run-command", "--default-to-temp", "--fixed-destination"}) {
    if (given(other)) return std::string("--installer runs its command in a directory of its own; it does not go with ") + other;
  }
  if (options.config.flags && (*options.config.flags & RunCommand)) {
    return "--installer runs its command itself; the --flags word must not have RunCommand (0x0010)";
  }
  return "";
}

// Options that contradict each other; an empty text when there are none.
std::string ConfigConflict(const Options& options) {
  const auto given = [&](const char* option) {
    return std::find(options.flagOptions.begin(), options.flagOptions.end(), option) != options.flagOptions.end();
  };
  if (options.config.flags && !options.flagOptions.empty()) {
    return "--flags sets every flag; it does not go with " + options.flagOptions.front();
  }
  if (given("--show-contents") && given("--hide-contents")) return "--show-contents and --hide-contents contradict";
  if (given("--run-command") && given("--no-run-command")) return "--run-command and --no-run-command contradict";
  if (options.config.message && options.messageFile != nullptr) return "--message and --message-file do not go together";
  return InstallerConflict(options, given);
}

// An archive starts a command only when its maker asks for one. Without --command,
// --run-command or a --flags word with RunCommand, the stub's own command (the shipped
// stub's is setup.exe, which would start whatever of that name the destination or PATH
// holds) and the flag are dropped. A command given is started unless the flags are
// given too; an empty one is nothing to start.
void ChooseCommand(ConfigChanges& config) {
  // runAsked means the flag was requested on; flagGiven means it was mentioned either way. With
  // --no-run-command the first is false and the second true.
  const bool runAsked = (config.setFlags & RunCommand) || (config.flags && (*config.flags & RunCommand));
  const bool flagGiven = config.flags || ((config.setFlags | config.clearFlags) & RunCommand);
  // With --run-command alone neither branch applies, and the command stays unset, which leaves the
  // stub's own. With --command and --no-run-command neither applies either: the command is stored
  // and its flag cleared.
  if (!config.command && !runAsked) {
    config.command = "";
    config.clearFlags |= RunCommand;
  } else if (config.command && !flagGiven) {
    (config.command->empty() ? config.clearFlags : config.setFlags) |= RunCommand;
  }
}

// What the options given say beyond their values: which ones came, to find conflicts.
struct Given {
  bool encrypt = true;
  bool strong = false;                   // --strong, which is also the default
  bool legacy = false;                   // --legacy
  const char* legacyOption = nullptr;    // --cipher-kind or --key-bits, which only a legacy entry records
  const char* strongOption = nullptr;    // --kdf-memory or --kdf-passes, which only a strong archive uses
};

// --strong, --legacy and the strong limits; nothing when the option is none of them. The
// limits start at libsodium's interactive ones and end where a reader's do.
std::optional<Parsed> ParseStrongOption(int argc, char** argv, int& i, Options& options, Given& given) {
  const std::string option = argv[i];
  long number = 0;
  if (option == "--strong") return given.strong = true, Parsed::Run;
  if (option == "--legacy") return given.legacy = true, Parsed::Run;
  if (option == "--kdf-memory") {
    if (!NumberOption(argc, argv, i, kInteractiveArgon2idLimits.memoryKiB / kKiBPerMiB,
                      kMostArgon2idMemoryKiB / kKiBPerMiB, number)) {
      return Parsed::Error;
    }
    options.kdfLimits.memoryKiB = static_cast<std::uint32_t>(number) * kKiBPerMiB;
  } else if (option == "--kdf-passes") {
    if (!NumberOption(argc, argv, i, kInteractiveArgon2idLimits.passes, kMostArgon2idPasses, number)) {
      return Parsed::Error;
    }
    options.kdfLimits.passes = static_cast<std::uint32_t>(number);
  } else {
    return std::nullopt;
  }
  if (given.strongOption == nullptr) given.strongOption = argv[i - 1];  // the option, before its value
  return Parsed::Run;
}

// What the encryption options do not go with; an empty text when nothing. A new archive
// is strong unless --legacy or --no-encrypt says otherwise; each choice excludes the
// others, and the options of one format name the choice they belong to.
std::string EncryptionConflict(const Options& options, const Given& given) {
  const std::string system = options.system != nullptr ? options.system : "";
  if (given.legacy && given.strong) return "--legacy and --strong do not go together";
  if (given.legacy && !given.encrypt) return "--legacy and --no-encrypt do not go together";
  if (given.strong && !given.encrypt) return "--strong and --no-encrypt do not go together";
  if (given.strongOption != nullptr && !options.strong) {
    return std::string(given.strongOption) + " is for strong archives; it does not go with " +
           (given.legacy ? "--legacy" : "--no-encrypt");
  }
  if (given.legacyOption != nullptr && !given.legacy) {
    return std::string(given.legacyOption) + " is for legacy archives: it needs --legacy" +
           (given.encrypt ? "" : ", which does not go with --no-encrypt");
  }
  return "";
}

// --new-key, --sign and their companions; nothing when the option is none of them.
std::optional<Parsed> ParseSigningOption(int argc, char** argv, int& i, SigningOptions& signing) {
  const std::string option = argv[i];
  if (option == "--no-key-password") return signing.noKeyPassword = true, Parsed::Run;
  if (option == "--detached") return signing.detached = true, Parsed::Run;
  const char** path = option == "--new-key"             ? &signing.newKey
                      : option == "--verify"            ? &signing.verify
                      : option == "--key"               ? &signing.publicKey
                      : option == "--sign"              ? &signing.signKey
                      : option == "--key-password-file" ? &signing.keyPasswordFile
                                                        : nullptr;
  if (path == nullptr) return std::nullopt;
  return (*path = ValueOf(argc, argv, i)) ? Parsed::Run : Parsed::Error;
}

// What the signing options do not go with; an empty text when nothing.
std::string SigningConflict(const Options& options) {
  const SigningOptions& signing = options.signing;
  if (signing.verify != nullptr &&
      (signing.newKey != nullptr || signing.signKey != nullptr || options.file != nullptr || options.output != nullptr)) {
    return "--verify checks an archive and does nothing else";
  }
  if (signing.publicKey != nullptr && signing.verify == nullptr) return "--key goes with --verify";
  if (signing.newKey != nullptr) {
    if (signing.signKey != nullptr || options.file != nullptr || options.output != nullptr) {
      return "--new-key makes a key and nothing else; sign with --sign KEYFILE afterwards";
    }
    if (signing.noKeyPassword && signing.keyPasswordFile != nullptr) {
      return "--no-key-password and --key-password-file do not go together";
    }
  } else if (signing.noKeyPassword) {
    return "--no-key-password goes with --new-key";
  }
  if (signing.detached && signing.signKey == nullptr) return "--detached goes with --sign";
  if (signing.keyPasswordFile != nullptr && signing.signKey == nullptr && signing.newKey == nullptr) {
    return "--key-password-file goes with --sign or --new-key";
  }
  return "";
}

Parsed ParseOption(int argc, char** argv, int& i, Options& options, Given& given) {
  if (const std::optional<Parsed> signing = ParseSigningOption(argc, argv, i, options.signing)) return *signing;
  if (const std::optional<Parsed> config = ParseConfigOption(argc, argv, i, options)) return *config;
  if (const std::optional<Parsed> strong = ParseStrongOption(argc, argv, i, options, given)) return *strong;
  const std::string option = argv[i];
  long number = 0;
  if (option == "--help" || option == "-h") return PrintHelp(), Parsed::Exit;
  if (option == "--version") return std::printf("%s %s\n", kProgram, VARKSTONE_VERSION), Parsed::Exit;
  if (option == "--no-compress") return options.entry.compress = false, Parsed::Run;
  if (option == "--no-encrypt") return given.encrypt = false, Parsed::Run;
  if (option == "--follow-links") return options.followLinks = true, Parsed::Run;
  if (option == "--quiet" || option == "-q") return options.quiet = true, Parsed::Run;
  const char** path = option == "-o" || option == "--output" ? &options.output
                      : option == "--stub"                   ? &options.stub
                      : option == "--password-file"          ? &options.passwordFile
                      : option == "--for"                    ? &options.system
                                                             : nullptr;
  if (path != nullptr) return (*path = ValueOf(argc, argv, i)) ? Parsed::Run : Parsed::Error;
  if (option == "--name") {
    const char* name = ValueOf(argc, argv, i);
    if (name == nullptr) return Parsed::Error;
    options.name = name;
    return Parsed::Run;
  }
  if (option == "--cipher-kind") {
    if (given.legacyOption == nullptr) given.legacyOption = argv[i];
    if (!NumberOption(argc, argv, i, 1, 255, number)) return Parsed::Error;
    options.entry.cipherKind = static_cast<std::uint8_t>(number);
    return Parsed::Run;
  }
  if (option == "--key-bits") {
    if (given.legacyOption == nullptr) given.legacyOption = argv[i];
    if (!NumberOption(argc, argv, i, 1, 65535, number)) return Parsed::Error;
    options.entry.keyBits = static_cast<std::uint16_t>(number);
    return Parsed::Run;
  }
  if (option == "--level") {
    // Held to its compression's range once that is chosen.
    if (!NumberOption(argc, argv, i, 0, std::max(9, kHighestZstdLevel), number)) return Parsed::Error;
    options.level = number;
    return Parsed::Run;
  }
  if (option == "--compress") {
    const char* value = ValueOf(argc, argv, i);
    if (value == nullptr) return Parsed::Error;
    if (std::string(value) != "zlib" && std::string(value) != "zstd") {
      UsageError(std::string("--compress takes zlib or zstd, not \"") + value + "\"");
      return Parsed::Error;
    }
    options.compression = value;
    return Parsed::Run;
  }
  if (option == "--threads") {
    if (!NumberOption(argc, argv, i, 1, 1024, number)) return Parsed::Error;
    options.entry.threads = static_cast<unsigned>(number);
    return Parsed::Run;
  }
  UsageError("unknown option: " + option);
  return Parsed::Error;
}

// zlib or zstd, and the level within its range. A tree or a strong archive is zstd unless
// --compress says zlib; the base layout (one entry) and a DES-encrypted tree (whose key
// search knows zlib alone) are zlib, and so is an archive for the Windows stub, once the
// stub is read (ChooseCompressionForStub).
std::string ChooseCompression(Options& options) {
  if (options.compression != nullptr && !options.entry.compress) return "--compress and --no-compress do not go together";
  const bool tree = MakesTree(options);
  const bool legacy = options.entry.cipherKind != 0 && !options.strong;
  const bool zstdAsked = options.compression != nullptr && std::string(options.compression) == "zstd";
  if (zstdAsked && legacy) return "--compress zstd does not go with --legacy, whose archives keep zlib";
  if (zstdAsked && !tree) {
    return "--compress zstd is for strong archives and trees; one FILE with --no-encrypt is a single entry, which keeps zlib";
  }
  // Level 0 is zlib's alone (stored blocks): asked for without --compress, it picks zlib.
  const bool zlibLevel = options.level && *options.level == 0;
  const bool zstd = options.entry.compress && tree && !legacy && (options.compression == nullptr ? !zlibLevel : zstdAsked);
  options.entry.zstd = zstd;
  if (zstd) {
    options.entry.level = kDefaultZstdLevel;
    if (options.level && (*options.level < kLowestZstdLevel || *options.level > kHighestZstdLevel)) {
      return "--level takes a number from " + std::to_string(kLowestZstdLevel) + " to " +
             std::to_string(kHighestZstdLevel) + " with zstd, not " + std::to_string(*options.level);
    }
  } else if (options.level && *options.level > 9) {
    return "--level takes a number from 0 to 9 with zlib, not " + std::to_string(*options.level);
  }
  if (options.level) options.entry.level = static_cast<int>(*options.level);
  return "";
}

}  // namespace

bool ChooseCompressionForStub(Options& options, bool windowsStub) {
  if (!windowsStub || !options.entry.zstd) return true;
  if (options.compression != nullptr) {
    return UsageError("--compress zstd does not go with a Windows stub, which reads zlib alone");
  }
  options.entry.zstd = false;
  options.entry.level = options.level ? static_cast<int>(*options.level) : EntryOptions{}.level;
  if (options.level && *options.level > 9) {
    return UsageError("--level takes a number from 0 to 9 with zlib, which the Windows stub reads, not " +
                      std::to_string(*options.level));
  }
  if (!options.quiet) Say("compressed with zlib, as the Windows stub reads no zstd");
  return true;
}

Parsed ParseOptions(int argc, char** argv, Options& options) {
  Given given;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      const Parsed parsed = ParseOption(argc, argv, i, options, given);
      if (parsed != Parsed::Run) return parsed;
    } else {
      if (options.file == nullptr) options.file = argv[i];
      options.paths.emplace_back(argv[i]);
    }
  }
  if (const std::string conflict = SigningConflict(options); !conflict.empty()) {
    UsageError(conflict);
    return Parsed::Error;
  }
  if (options.signing.newKey != nullptr || options.signing.verify != nullptr) return Parsed::Run;
  if (options.output == nullptr || options.file == nullptr) {
    UsageError(options.file == nullptr ? "no FILE given" : "no OUTPUT given (-o OUTPUT)");
    return Parsed::Error;
  }
  if (options.name && options.paths.size() > 1) {
    UsageError("--name goes with one FILE; the entries of several are named after their paths");
    return Parsed::Error;
  }
  // A directory's entries are named after their paths, so a --name would go unused.
  if (struct stat status {}; options.name && ::stat(options.file, &status) == 0 && S_ISDIR(status.st_mode)) {
    UsageError(std::string("--name goes with one FILE; ") + options.file + " is a directory, whose entries are named after their paths");
    return Parsed::Error;
  }
  if (!given.encrypt) options.entry.cipherKind = 0;
  options.strong = given.encrypt && !given.legacy;
  if (options.system != nullptr && (options.stub != nullptr || StubFileFor(options.system).empty())) {
    UsageError(options.stub != nullptr ? "--stub and --for do not go together"
                                       : "--for takes " + KnownSystems() + ", not \"" + options.system + "\"");
    return Parsed::Error;
  }
  if (!given.encrypt && options.passwordFile != nullptr) {
    UsageError("--password-file and --no-encrypt do not go together");
    return Parsed::Error;
  }
  if (const std::string conflict = EncryptionConflict(options, given); !conflict.empty()) {
    UsageError(conflict);
    return Parsed::Error;
  }
  if (const std::string conflict = ConfigConflict(options); !conflict.empty()) {
    UsageError(conflict);
    return Parsed::Error;
  }
  if (const std::string conflict = ChooseCompression(options); !conflict.empty()) {
    UsageError(conflict);
    return Parsed::Error;
  }
  if (options.installer != nullptr) {
    // Stored with RunCommand clear: a reader that knows nothing of installers then only
    // extracts, and starts nothing in a place it did not make.
    options.config.command = options.installer;
    options.config.setInstaller |= RunAsInstaller;
    options.config.clearFlags |= RunCommand;
  } else {
    ChooseCommand(options.config);
  }
  return Parsed::Run;
}

}  // namespace build
