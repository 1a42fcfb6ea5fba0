// Reading the stub's command-line options, and the help that describes them.
#include "entry/stub_options.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "entry/stub_output.h"

namespace command_line {
namespace {

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: %s --list [--long] [--quiet] [ARCHIVE] [NAME...]\n"
               "       %s --check [--password-file PATH | --key HEX | --key-file PATH]\n"
               "                      [--require-encryption] [--quiet] [ARCHIVE]\n"
               "       %s --info [ARCHIVE]\n"
               "       %s --verify [--key KEY.pub] ARCHIVE\n"
               "       %s --target DIR | --extract [--password-file PATH | --key HEX | --key-file PATH]\n"
               "                      [--require-encryption] [--yes | --no-overwrite] [--exec | --noexec]\n"
               "                      [--quiet] [--same-owner] [--keep] [ARCHIVE] [NAME...]\n",
               ProgramName(), ProgramName(), ProgramName(), ProgramName(), ProgramName());
}

// The value of an option given as OPTION=VALUE, or null when argument is not that option so.
const char* InlineValue(const char* argument, const char* option) {
  const std::size_t length = std::strlen(option);
  // The '=' must follow the name directly, which keeps options with a common prefix apart: for
  // --key, "--key=0A" gives "0A", while "--key-file=k" has '-' in that place and gives null.
  return std::strncmp(argument, option, length) == 0 && argument[length] == '=' ? argument + length + 1 : nullptr;
}

// The value of an option given as OPTION VALUE or OPTION=VALUE; null, once said, when
// it has none.
const char* OptionValue(int argc, char** argv, int& i, const char* option, const char* missing) {
  const char* value = InlineValue(argv[i], option);
  // Stepping i past the value keeps ParseOptions from reading it again as an option or an archive.
  // The next argument is taken whatever it looks like, even with a leading dash. "--target=" never
  // gets here: its inline value is empty but not null, so it ends as a usage error instead of
  // swallowing the next argument.
  if (value == nullptr && i + 1 < argc) value = argv[++i];
  if (value == nullptr || value[0] == '\0') UsageError(missing, "");
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool SetMode(Options& options, Mode mode, const char* argument) {
  if (options.mode != Mode::None) {
    return UsageError("only one of --list, --check, --info, --verify, --target and --extract: ", argument);
  }
  options.mode = mode;
  return true;
}

// Unlike SetMode, lets the same choice be repeated: "--yes --yes" passes, "--yes --no-overwrite"
// does not.
bool SetChoice(Choice& choice, Choice value, const char* pair, const char* argument) {
  if (choice != Choice::Default && choice != value) return UsageError(pair, argument);
  choice = value;
  return true;
}

// The options that only extracting knows; 1 when argument was one of them, 0 when it
// was not, -1 on a usage error.
int ParseExtractOption(int argc, char** argv, int& i, Options& options) {
  const char* argument = argv[i];
  bool good = true;
  if (std::strcmp(argument, "--target") == 0 || InlineValue(argument, "--target") != nullptr) {
    options.target = OptionValue(argc, argv, i, "--target", "--target needs a directory");
    if (options.target == nullptr) return -1;
    good = SetMode(options, Mode::Extract, "--target");
  } else if (std::strcmp(argument, "--extract") == 0) {
    good = SetMode(options, Mode::Extract, argument);
  } else if (std::strcmp(argument, "--yes") == 0) {
    good = SetChoice(options.overwrite, Choice::Yes, "only one of --yes and --no-overwrite: ", argument);
  } else if (std::strcmp(argument, "--no-overwrite") == 0) {
    good = SetChoice(options.overwrite, Choice::No, "only one of --yes and --no-overwrite: ", argument);
  } else if (std::strcmp(argument, "--exec") == 0) {
    good = SetChoice(options.exec, Choice::Yes, "only one of --exec and --noexec: ", argument);
  } else if (std::strcmp(argument, "--noexec") == 0) {
    good = SetChoice(options.exec, Choice::No, "only one of --exec and --noexec: ", argument);
  } else if (std::strcmp(argument, "--quiet") == 0) {
    options.quiet = true;
  } else if (std::strcmp(argument, "--keep") == 0) {
    options.keep = true;
  } else if (std::strcmp(argument, "--same-owner") == 0) {
    options.sameOwner = true;
  } else {
    return 0;
  }
  return good ? 1 : -1;
}

// --key and --key-file; 1 when argument was one of them, 0 when it was not, -1 on a usage error.
int ParseKeyOption(int argc, char** argv, int& i, Options& options) {
  const char* argument = argv[i];
  if (std::strcmp(argument, "--key") == 0 || InlineValue(argument, "--key") != nullptr) {
    // Only the pointer is kept here; the digits are checked in CheckCombination, once all
    // arguments are read. When the option is repeated, the last value stands.
    options.key = OptionValue(argc, argv, i, "--key", "--key needs 16 hex digits");
    return options.key != nullptr ? 1 : -1;
  }
  if (std::strcmp(argument, "--key-file") == 0 || InlineValue(argument, "--key-file") != nullptr) {
    options.keyFile = OptionValue(argc, argv, i, "--key-file", "--key-file needs a path");
    return options.keyFile != nullptr ? 1 : -1;
  }
  return 0;
}

bool CheckCombination(const Options& options) {
  const bool extractOnly = options.overwrite != Choice::Default || options.exec != Choice::Default;
  if (extractOnly && options.mode != Mode::Extract) {
    return UsageError("--yes, --no-overwrite, --exec and --noexec go with --target or --extract", "");
  }
  if (options.quiet && options.mode != Mode::Extract && options.mode != Mode::Check && options.mode != Mode::List) {
    return UsageError("--quiet goes with --check, --list, --target or --extract", "");
  }
  if (options.keep && (options.mode != Mode::Extract || options.target != nullptr)) {
    return UsageError("--keep goes with --extract (an installer's own directory; DIR of --target always stays)", "");
  }
  if (options.sameOwner && options.mode != Mode::Extract) {
    return UsageError("--same-owner goes with --target or --extract", "");
  }
  if (options.longListing && options.mode != Mode::List) return UsageError("--long goes with --list", "");
  if (options.passwordFile != nullptr && options.mode != Mode::Check && options.mode != Mode::Extract) {
    return UsageError("--password-file goes with --check, --target or --extract", "");
  }
  if (options.requireEncryption && options.mode != Mode::Check && options.mode != Mode::Extract) {
    return UsageError("--require-encryption goes with --check, --target or --extract", "");
  }
  if (KeyGiven(options) && options.mode != Mode::Check && options.mode != Mode::Extract) {
    return UsageError("--key and --key-file go with --check, --target or --extract", "");
  }
  const int secrets = (options.key != nullptr) + (options.keyFile != nullptr) + (options.passwordFile != nullptr);
  if (secrets > 1) {
    return UsageError("only one of --password-file, --key and --key-file", "");
  }
  std::uint8_t key[8];
  if (options.key != nullptr && !ParseKey(options.key, key)) {
    return UsageError("--key needs 16 hex digits: ", options.key);
  }
  return true;
}

}  // namespace

// Tells only that an option was given, not that its key is valid.
bool KeyGiven(const Options& options) { return options.key != nullptr || options.keyFile != nullptr; }

// On failure key may already be partly written, so callers must not use it after false.
bool ParseKey(const std::string& text, std::uint8_t key[8]) {
  if (text.size() != 16) return false;
  for (int i = 0; i < 16; ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    const char* digits = "0123456789abcdef";
    const char* at = std::strchr(digits, c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    // strchr also finds the terminating zero of digits, so a zero byte inside text would pass as
    // digit 16 without the first test.
    if (c == '\0' || at == nullptr) return false;
    const int digit = static_cast<int>(at - digits);
    // The even digit sets the whole byte and the odd one fills its low half, so key needs no
    // clearing beforehand: "A7" gives 0xA0, then 0xA7.
    key[i / 2] = static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : key[i / 2] | digit);
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--list") == 0) {
      if (!SetMode(options, Mode::List, argument)) return false;
    } else if (std::strcmp(argument, "--long") == 0) {
      options.longListing = true;
    } else if (std::strcmp(argument, "--check") == 0) {
      if (!SetMode(options, Mode::Check, argument)) return false;
    } else if (std::strcmp(argument, "--info") == 0) {
      if (!SetMode(options, Mode::Info, argument)) return false;
    } else if (std::strcmp(argument, "--verify") == 0) {
      if (!SetMode(options, Mode::Verify, argument)) return false;
    } else if (std::strcmp(argument, "--require-signature") == 0 || InlineValue(argument, "--require-signature")) {
      options.requireSignature = true;
      options.signerKey = InlineValue(argument, "--require-signature");
      if (options.signerKey != nullptr && options.signerKey[0] == '\0') {
        return UsageError("--require-signature=KEY.pub needs a path", "");
      }
    } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      options.mode = Mode::Help;
      return true;
    } else if (std::strcmp(argument, "--version") == 0) {
      options.mode = Mode::Version;
      return true;
    } else if (std::strcmp(argument, "--require-encryption") == 0) {
      options.requireEncryption = true;
    } else if (std::strcmp(argument, "--password-file") == 0 || InlineValue(argument, "--password-file") != nullptr) {
      options.passwordFile = OptionValue(argc, argv, i, "--password-file", "--password-file needs a path");
      if (options.passwordFile == nullptr) return false;
    } else if (const int extract = ParseExtractOption(argc, argv, i, options)) {
      if (extract < 0) return false;
    } else if (const int key = ParseKeyOption(argc, argv, i, options)) {
      if (key < 0) return false;
    } else if (argument[0] == '-' && argument[1] != '\0') {
      return UsageError("unknown option: ", argument);
    } else {
      options.names.push_back(argument);
    }
  }
  // --keep alone runs an installer as the dialogs would, keeping its directory.
  if (options.keep && options.mode == Mode::None) options.mode = Mode::Extract;
  // With --verify, --key names the signer's public key, not a key that varkstone-recover found.
  if (options.mode == Mode::Verify && options.key != nullptr) {
    if (options.requireSignature && options.signerKey != nullptr) return UsageError("one public key at a time: ", options.key);
    options.signerKey = options.key;
    options.key = nullptr;
  }
  if (options.mode == Mode::Verify && options.keyFile != nullptr) {
    return UsageError("--verify takes the public key with --key KEY.pub, not --key-file", "");
  }
  return CheckCombination(options);
}

bool TakesNames(const Options& options) { return options.mode == Mode::List || options.mode == Mode::Extract; }

bool SeparateArchive(Options& options, bool firstIsArchive) {
  if (firstIsArchive && !options.names.empty()) {
    options.archive = options.names.front();
    options.names.erase(options.names.begin());
  }
  if (options.names.empty() || TakesNames(options)) return true;
  return UsageError("one archive at a time: ", options.names.front());
}

void PrintHelp() {
  std::printf("Varkstone self-decrypting archive.\n\n");
  PrintUsage(stdout);
  std::printf(
      "\n"
      "  --list                 print the archive's entries, one a line: name and size\n"
      "                         in B, KiB, MiB or GiB (a directory as NAME/)\n"
      "  --long                 with --list: size in bytes, mode, time (UTC) and name\n"
      "  --check                read every entry whole, decrypting and inflating it, and\n"
      "                         verify it without writing anything; every damaged file\n"
      "                         is named\n"
      "  --info                 print the archive's configuration: its flags, title,\n"
      "                         command line and message (and how many entries and\n"
      "                         bytes an archive of many holds)\n"
      "  --verify               check the archive's signature against --key KEY.pub (a\n"
      "                         public key in minisign's format), or else against every\n"
      "                         key of ~/.config/varkstone/trusted.pub: says the signer's\n"
      "                         key id and comment and exits 0, or says why it refuses\n"
      "                         and exits 1. Run it from a stub you trust: an archive\n"
      "                         that checks itself proves nothing\n"
      "  --require-signature[=KEY.pub]  refuse an archive that is not signed by KEY.pub\n"
      "                         (or a trusted key) before anything is asked or made\n"
      "  --target DIR           extract into DIR, creating it and its parents (also\n"
      "                         --target=DIR)\n"
      "  --extract              extract into the configured destination: the current\n"
      "                         directory, or TEMP when the archive says so; an\n"
      "                         installer extracts into a new private directory under\n"
      "                         TEMP, runs its command there, waits for it, exits with\n"
      "                         its status and removes the directory\n"
      "  --keep                 an installer's directory stays afterwards, and is named\n"
      "                         (alone: the dialogs, or --extract --keep without them)\n"
      "  --password-file PATH   the password is the first line of PATH (a regular file;\n"
      "                         also --password-file=PATH); otherwise it comes from\n"
      "                         VARKSTONE_PASSWORD or a prompt on the terminal (a wrong\n"
      "                         one typed there is asked for again, 3 times in all)\n"
      "  --key HEX              decrypt with the 16-hex-digit key that varkstone-recover\n"
      "                         printed, instead of a password (legacy archives only)\n"
      "  --key-file PATH        the same key, as the first line of PATH\n"
      "  --require-encryption   refuse an archive that is not encrypted before any of it\n"
      "                         is read or anything is made (status 4)\n"
      "  --yes                  replace an existing file without asking (in a tree, a\n"
      "                         read-only one too)\n"
      "  --no-overwrite         keep an existing file: a tree goes on with the next\n"
      "                         file, a single entry ends with status 125 (without\n"
      "                         either, the terminal asks, in a tree with answers for\n"
      "                         all the rest: A or all, N or none; with no terminal\n"
      "                         the file is kept)\n"
      "  --exec, --noexec       run the archive's command after extracting, wait for it\n"
      "                         and exit with its status; or never start it. By default\n"
      "                         it is started as the archive says, only on a terminal,\n"
      "                         and left to run.\n"
      "                         \"Starting: COMMAND\" says when it starts; it does not\n"
      "                         see VARKSTONE_PASSWORD\n"
      "  --quiet                no message on success, and no progress line (which\n"
      "                         otherwise shows on stderr when it is a terminal); with\n"
      "                         --check or --list, only problems and the exit code\n"
      "  --same-owner           run as root, give a tree's files, directories and links\n"
      "                         the owners the archive records (otherwise they belong\n"
      "                         to the user who extracts them)\n"
      "  -h, --help, --version\n\n"
      "NAME takes only the entries of that name, or matching that shell-style pattern\n"
      "(*, ?, [...], none of them matching a /); a directory takes what is below it.\n"
      "ARCHIVE defaults to this program's own file, which takes an argument for a\n"
      "NAME unless it names another archive. The exit code, here and after the\n"
      "dialogs alike, is 0 only for an extraction that completed, otherwise the\n"
      "status (86: wrong password, 126: no archive, 38: damaged, 127: a file or a\n"
      "name that cannot be made, 124: the command could not start, 125: a file kept,\n"
      "Ctrl-C, or Cancel or Close in the dialogs), 1 without a password, 2 for a NAME\n"
      "that took no entry, 4 for an archive that --require-encryption refused, 64 for\n"
      "a usage error. An archive that is not encrypted says so. Ctrl-C during the\n"
      "copy deletes what was written so far.\n");
}

}  // namespace command_line
