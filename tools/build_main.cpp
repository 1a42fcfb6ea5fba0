// varkstone-build: makes a self-decrypting archive from a copy of the stub and one file.
//
// The stub is read whole and its configuration filled in before anything is written;
// the archive is written to a temporary file beside the output and renamed into
// place only when complete, so a failed or interrupted build leaves nothing behind.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "archive/entry_name.h"
#include "platform/host/console.h"
#include "platform/host/password_input.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/unfinished_files.h"
#include "resources/config_slot.h"
#include "shell/stub_config.h"
#include "tools/archive_writer.h"
#include "tools/build_progress.h"
#include "tools/config_writer.h"
#include "tools/stub_image.h"

namespace {

constexpr const char* kProgram = "varkstone-build";
constexpr int kFailure = 1;
constexpr int kUsageError = 64;
constexpr std::size_t kMaxPassword = 31;  // the stub's password box keeps no more
constexpr std::size_t kMaxNameBytes = 254;

using Bytes = std::vector<std::uint8_t>;

struct Options {
  const char* stub = nullptr;
  const char* system = nullptr;  // --for: the stub built for that system
  const char* output = nullptr;
  const char* file = nullptr;
  const char* passwordFile = nullptr;
  const char* messageFile = nullptr;
  std::optional<std::string> name;  // FILE's base name unless given
  EntryOptions entry;
  ConfigChanges config;
  std::vector<std::string> flagOptions;  // the individual flag options given, to find conflicts
  bool quiet = false;                    // no summary line, no progress
};

// The options that each change one flag of the configuration.
struct FlagOption {
  const char* option;
  StubFlags bit;
  bool set;
};
constexpr FlagOption kFlagOptions[] = {
    {"--default-to-temp", DefaultToTemp, true},   {"--no-overwrite-prompt", NoOverwritePrompt, true},
    {"--fixed-destination", FixedDestination, true}, {"--show-contents", ShowContents, true},
    {"--hide-contents", ShowContents, false},     {"--run-command", RunCommand, true},
    {"--no-run-command", RunCommand, false},      {"--auto-start", AutoStart, true},
};

// The stubs that --for chooses from, each with its file's name beside the builder. The
// stub built for the builder's own system is plain varkstone-stub.
struct StubFor {
  const char* system;
  const char* file;
};
constexpr StubFor kStubsFor[] = {
    {"linux-x86_64", "varkstone-stub-x86_64"},
    {"linux-aarch64", "varkstone-stub-aarch64"},
};
#if defined(__aarch64__)
constexpr const char* kOwnSystem = "linux-aarch64";
#else
constexpr const char* kOwnSystem = "linux-x86_64";
#endif
constexpr const char* kOwnStub = "varkstone-stub";

// The file name of the stub for system; empty for a system --for does not know.
std::string StubFileFor(const std::string& system) {
  if (system == kOwnSystem) return kOwnStub;
  for (const StubFor& stub : kStubsFor) {
    if (system == stub.system) return stub.file;
  }
  return "";
}

std::string KnownSystems() {
  std::string list;
  for (const StubFor& stub : kStubsFor) list += (list.empty() ? "" : ", ") + std::string(stub.system);
  return list;
}

// --- Messages ---------------------------------------------------------------------

void PrintStubsPresent();

bool Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return false;
}

void PrintUsage(std::FILE* to) {
  std::fprintf(to, "usage: %s [options] -o OUTPUT FILE\n", kProgram);
}

void PrintHelp() {
  PrintUsage(stdout);
  std::printf(
      "\nMakes OUTPUT, a self-decrypting archive that holds FILE: a copy of the stub\n"
      "program with FILE appended, compressed and encrypted with a password.\n\n"
      "  -o, --output OUTPUT    the archive to write (a regular file, replaced if it exists)\n"
      "  --stub PATH            the stub to copy (default: varkstone-stub beside this program,\n"
      "                         else the one installed with it)\n"
      "  --for SYSTEM           the stub built for SYSTEM instead (linux-x86_64,\n"
      "                         linux-aarch64); the stubs present are listed below\n"
      "  --name NAME            the name the file is extracted under (default: FILE's base\n"
      "                         name); a plain relative name of at most 254 bytes\n"
      "  --password-file PATH   the password is the first line of PATH; otherwise it comes\n"
      "                         from the environment variable VARKSTONE_PASSWORD, or is asked\n"
      "                         twice on the terminal. At most 31 bytes, not empty, no\n"
      "                         zero byte\n"
      "  --no-compress          store FILE without compressing it\n"
      "  --no-encrypt           store FILE without encryption (no password is asked)\n"
      "  --cipher-kind N        the cipher kind recorded in the entry, 1 to 255 (default 2)\n"
      "  --key-bits N           the key length recorded in the entry (default 40); the key\n"
      "                         always has 40 effective bits\n"
      "  --level N              zlib compression level, 0 to 9 (default 8)\n"
      "  --threads N            compress on N threads, 1 to 1024 (default: every core);\n"
      "                         the archive is the same for any N\n"
      "  -q, --quiet            no progress line and no summary line on stderr\n\n"
      "The configuration the archive shows; whatever is not given stays as the stub has it:\n"
      "  --title TEXT           the main dialog's caption\n"
      "  --message TEXT         the text the main dialog shows\n"
      "  --message-file PATH    the message is PATH's bytes, unchanged (CR LF line breaks\n"
      "                         are kept); no zero byte\n"
      "  --command TEXT         the command line started after a good extraction; without\n"
      "                         it (or --run-command) the archive starts no command\n"
      "  --default-to-temp      the destination starts as TEMP, not the current directory\n"
      "  --no-overwrite-prompt  replace an existing file without asking\n"
      "  --fixed-destination    the destination cannot be changed (no Browse)\n"
      "  --show-contents, --hide-contents    the Contents button, or none\n"
      "  --run-command, --no-run-command     start the command after extracting, or not\n"
      "  --auto-start           extraction starts without pressing Start\n"
      "  --flags N              the whole flag word instead, decimal or 0x hex, 0 to 65535\n"
      "                         (1 default to TEMP, 2 no overwrite prompt, 4 fixed destination,\n"
      "                         8 Contents, 0x10 run command, 0x20 auto start); not with the\n"
      "                         options above\n"
      "Title, message and command together take at most 8175 bytes.\n\n"
      "  -h, --help, --version\n\n"
      "FILE must be smaller than 4 GiB. The output is given execute permission.\n");
  PrintStubsPresent();
}

bool UsageError(const std::string& message) { return Fail(message + " (see --help)"); }

// --- Options ----------------------------------------------------------------------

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
  return argv[++i];
}

bool NumberOption(int argc, char** argv, int& i, long low, long high, long& value) {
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
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const std::string allowed = hex ? "0123456789abcdef" : "0123456789";
  if (digits.empty()) return false;
  unsigned long word = 0;
  for (char digit : digits) {
    const std::size_t digitValue = allowed.find(static_cast<char>(std::tolower(static_cast<unsigned char>(digit))));
    if (digitValue == std::string::npos) return false;
    word = word * allowed.size() + digitValue;
    if (word > 0xFFFF) return false;
  }
  value = static_cast<std::uint16_t>(word);
  return true;
}

enum class Parsed { Run, Exit, Error };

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
  return "";
}

// An archive starts a command only when its maker asks for one. Without --command,
// --run-command or a --flags word with RunCommand, the stub's own command (the shipped
// stub's is setup.exe, which would start whatever of that name the destination or PATH
// holds) and the flag are dropped. A command given is started unless the flags are
// given too; an empty one is nothing to start.
void ChooseCommand(ConfigChanges& config) {
  const bool runAsked = (config.setFlags & RunCommand) || (config.flags && (*config.flags & RunCommand));
  const bool flagGiven = config.flags || ((config.setFlags | config.clearFlags) & RunCommand);
  if (!config.command && !runAsked) {
    config.command = "";
    config.clearFlags |= RunCommand;
  } else if (config.command && !flagGiven) {
    (config.command->empty() ? config.clearFlags : config.setFlags) |= RunCommand;
  }
}

Parsed ParseOption(int argc, char** argv, int& i, Options& options, bool& encrypt) {
  if (const std::optional<Parsed> config = ParseConfigOption(argc, argv, i, options)) return *config;
  const std::string option = argv[i];
  long number = 0;
  if (option == "--help" || option == "-h") return PrintHelp(), Parsed::Exit;
  if (option == "--version") return std::printf("%s %s\n", kProgram, VARKSTONE_VERSION), Parsed::Exit;
  if (option == "--no-compress") return options.entry.compress = false, Parsed::Run;
  if (option == "--no-encrypt") return encrypt = false, Parsed::Run;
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
    if (!NumberOption(argc, argv, i, 1, 255, number)) return Parsed::Error;
    options.entry.cipherKind = static_cast<std::uint8_t>(number);
    return Parsed::Run;
  }
  if (option == "--key-bits") {
    if (!NumberOption(argc, argv, i, 1, 65535, number)) return Parsed::Error;
    options.entry.keyBits = static_cast<std::uint16_t>(number);
    return Parsed::Run;
  }
  if (option == "--level") {
    if (!NumberOption(argc, argv, i, 0, 9, number)) return Parsed::Error;
    options.entry.level = static_cast<int>(number);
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

Parsed ParseOptions(int argc, char** argv, Options& options) {
  bool encrypt = true;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      const Parsed parsed = ParseOption(argc, argv, i, options, encrypt);
      if (parsed != Parsed::Run) return parsed;
    } else if (options.file != nullptr) {
      UsageError(std::string("one FILE at a time: ") + argv[i]);
      return Parsed::Error;
    } else {
      options.file = argv[i];
    }
  }
  if (options.output == nullptr || options.file == nullptr) {
    UsageError(options.file == nullptr ? "no FILE given" : "no OUTPUT given (-o OUTPUT)");
    return Parsed::Error;
  }
  if (!encrypt) options.entry.cipherKind = 0;
  if (options.system != nullptr && (options.stub != nullptr || StubFileFor(options.system).empty())) {
    UsageError(options.stub != nullptr ? "--stub and --for do not go together"
                                       : "--for takes " + KnownSystems() + ", not \"" + options.system + "\"");
    return Parsed::Error;
  }
  if (!encrypt && options.passwordFile != nullptr) {
    UsageError("--password-file and --no-encrypt do not go together");
    return Parsed::Error;
  }
  if (const std::string conflict = ConfigConflict(options); !conflict.empty()) {
    UsageError(conflict);
    return Parsed::Error;
  }
  ChooseCommand(options.config);
  return Parsed::Run;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The stub of that file name beside the builder (the build tree, or a copy of both),
// else in the install's own place for stubs, found from the builder's real location so
// that a moved prefix still works. When neither is there, the one beside is named, so
// the message says where.
std::string DefaultStub(const std::string& file = kOwnStub) {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return file;
  const std::string directory = DirectoryOf(std::string(self, static_cast<std::size_t>(length)));
  const std::string beside = directory + "/" + file;
#ifdef VARKSTONE_INSTALLED_STUB_DIR
  const std::string installed = directory + "/" VARKSTONE_INSTALLED_STUB_DIR "/" + file;
  if (::access(beside.c_str(), F_OK) != 0 && ::access(installed.c_str(), F_OK) == 0) return installed;
#endif
  return beside;
}

void PrintStubsPresent() {
  std::printf("\nStubs present for --for:");
  bool any = false;
  for (const StubFor& stub : kStubsFor) {
    const std::string path = DefaultStub(StubFileFor(stub.system));
    if (::access(path.c_str(), F_OK) != 0) continue;
    std::printf("\n  %-22s %s", stub.system, path.c_str());
    any = true;
  }
  std::printf("%s\n", any ? "" : " none");
}

std::string StubPath(const Options& options) {
  if (options.stub != nullptr) return options.stub;
  return DefaultStub(options.system != nullptr ? StubFileFor(options.system) : kOwnStub);
}

bool CheckName(Options& options) {
  const std::string name = options.name.value_or(BaseName(options.file));
  if (const char* problem = EntryNameProblem(name.c_str())) {
    return Fail("cannot store the file as \"" + name + "\": " + problem);
  }
  if (name.size() > kMaxNameBytes) return Fail("the entry name is longer than 254 bytes");
  options.entry.name = name;
  return true;
}

// A password that no one could type into the archive's password box, which keeps 31
// bytes and ends the password at a zero byte, would make an archive that nothing opens.
std::string PasswordProblem(const std::string& password) {
  if (password.empty()) return "the password is empty";
  if (password.find('\0') != std::string::npos) {
    return "the password contains a zero byte, where the archive's password box would end it";
  }
  if (password.size() > kMaxPassword) {
    return "the password is longer than 31 bytes, more than the archive's password box takes";
  }
  return "";
}

bool TakePassword(Options& options) {
  if (options.entry.cipherKind == 0) return true;
  std::string error;
  if (!host::ObtainPassword({options.passwordFile, true, PasswordProblem}, options.entry.password, error)) {
    return Fail(error);
  }
  return true;
}

// --- Files ------------------------------------------------------------------------

// The temporary output, removed on every way out but success, a signal included.
char temporaryPath[4096] = "";

void RemoveTemporary() {
  if (temporaryPath[0] != '\0') ::unlink(temporaryPath);
  temporaryPath[0] = '\0';
}

extern "C" void OnSignal(int signal) {
  if (temporaryPath[0] != '\0') ::unlink(temporaryPath);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void RemoveOnSignals() { win::CatchEndingSignals(OnSignal); }

bool WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(descriptor, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

long ReadSome(int descriptor, std::uint8_t* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(descriptor, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

// Opens path for reading only when it is a regular file: a FIFO would block the
// open, and a device may never end. -1 with problem saying why otherwise.
int OpenRegularFile(const std::string& what, const char* path, std::string& problem) {
  std::string reason;
  const int in = host::OpenRegularFile(path, reason);
  if (in < 0) problem = "cannot read " + what + " " + path + " (" + reason + ")";
  return in;
}

// Reads a regular file into bytes, at most limit of them; false, with problem, when
// it cannot be read. A file longer than limit leaves limit + 1 bytes, so the caller
// can tell.
bool ReadWhole(const std::string& what, const char* path, std::size_t limit, Bytes& bytes, std::string& problem) {
  const int in = OpenRegularFile(what, path, problem);
  if (in < 0) return false;
  std::uint8_t buffer[65536];
  long n = 0;
  while (bytes.size() <= limit && (n = ReadSome(in, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  if (n < 0) problem = "cannot read " + what + " " + path + " (" + host::LastSystemReason() + ")";
  ::close(in);
  if (bytes.size() > limit) bytes.resize(limit + 1);
  return n >= 0;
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
  if (!IsProgramImage(stub)) return Fail("the stub " + path + " is not a program (no ELF header); is it a varkstone-stub?");
  // An archive given as the stub would carry its old entry inside the new archive, and
  // a stored stub's slot beside its own: the new entry goes after the bare image.
  if (const std::size_t bare = BareImageSize(stub); bare < stub.size()) {
    std::fprintf(stderr, "%s: the stub %s already carries an archive; the new archive is made from its bare image (%zu bytes)\n",
                 kProgram, path.c_str(), bare);
    stub.resize(bare);
  }
  problem = ConfigureStub(stub, options.config);
  return problem.empty() || Fail(problem);
}

bool FillRandom(std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::getrandom(bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool OpenContent(const char* path, int& descriptor, std::uint32_t& size) {
  std::string problem;
  descriptor = OpenRegularFile("the file", path, problem);
  if (descriptor < 0) return Fail(problem);
  struct stat status {};
  ::fstat(descriptor, &status);
  if (status.st_size > 0xFFFFFFFFll) {
    ::close(descriptor);
    return Fail(std::string(path) + " is 4 GiB or larger; an archive holds files smaller than 4 GiB");
  }
  size = static_cast<std::uint32_t>(status.st_size);
  return true;
}

bool WriteArchive(const Options& options, const Bytes& stub, int content, std::uint32_t size, int output,
                  BuildFigures& figures) {
  if (!WriteAll(output, stub.data(), stub.size())) return Fail("cannot write the output: " + std::string(std::strerror(errno)));
  BuildProgress progress(size, !options.quiet && host::ErrorIsTerminal(), host::ErrorColumns());
  const std::string problem = WriteEntry(
      options.entry, size, [&](std::uint8_t* buffer, std::size_t n) { return ReadSome(content, buffer, n); },
      [&](const std::uint8_t* bytes, std::size_t n) { return WriteAll(output, bytes, n); }, FillRandom,
      [&](std::uint64_t done) { progress.Update(done); });
  progress.Finish();
  if (!problem.empty()) return Fail(problem + (problem == "cannot read the file" ? std::string(" ") + options.file : ""));
  // The stub finds its records with 32-bit seeks, whose positions stop at 2 GiB.
  if (::lseek(output, 0, SEEK_CUR) > 0x7FFFFFFF) return Fail("the archive would be larger than 2 GiB");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(output, 0777 & ~mask) != 0 || ::fsync(output) != 0) {
    return Fail("cannot complete the output: " + std::string(std::strerror(errno)));
  }
  figures = BuildFigures{size, static_cast<std::uint64_t>(::lseek(output, 0, SEEK_CUR)), progress.ElapsedMs()};
  return true;
}

// Only a regular file is replaced: renaming over a device or FIFO (as root, -o
// /dev/null) would put the archive in the system's place. Renaming the finished
// archive over FILE or the stub would lose it.
bool CheckOutput(const Options& options) {
  struct stat output {};
  if (::stat(options.output, &output) != 0) return true;
  if (!S_ISREG(output.st_mode)) {
    return Fail(std::string("the output ") + options.output +
                " is not a regular file; only a regular file is replaced");
  }
  const std::string stub = StubPath(options);
  for (const std::string& input : {std::string(options.file), stub}) {
    struct stat status {};
    if (::stat(input.c_str(), &status) == 0 && status.st_dev == output.st_dev && status.st_ino == output.st_ino) {
      return Fail(std::string("the output ") + options.output + " is " + input + ", which it would replace");
    }
  }
  return true;
}

bool Build(const Options& options, const Bytes& stub) {
  int content = -1;
  std::uint32_t size = 0;
  if (!OpenContent(options.file, content, size)) return false;

  const std::string output = options.output;
  std::snprintf(temporaryPath, sizeof temporaryPath, "%s/.%s.XXXXXX", DirectoryOf(output).c_str(),
                BaseName(output).c_str());
  RemoveOnSignals();
  const int descriptor = ::mkstemp(temporaryPath);
  if (descriptor < 0) {
    temporaryPath[0] = '\0';
    ::close(content);
    return Fail("cannot write " + output + ": " + std::strerror(errno));
  }
  BuildFigures figures;
  bool built = WriteArchive(options, stub, content, size, descriptor, figures);
  ::close(content);
  if (::close(descriptor) != 0 && built) built = Fail("cannot complete the output: " + std::string(std::strerror(errno)));
  if (built && ::rename(temporaryPath, output.c_str()) != 0) {
    built = Fail("cannot write " + output + ": " + std::strerror(errno));
  }
  if (built) temporaryPath[0] = '\0';
  RemoveTemporary();
  if (built && !options.quiet) std::fprintf(stderr, "%s\n", FormatBuildSummary(output, figures).c_str());
  return built;
}

}  // namespace

int main(int argc, char** argv) {
  host::AdoptPasswordVariable();
  Options options;
  switch (ParseOptions(argc, argv, options)) {
    case Parsed::Exit: return 0;
    case Parsed::Error: return kUsageError;
    case Parsed::Run: break;
  }
  Bytes stub;
  if (!CheckName(options) || !CheckOutput(options) || !PrepareStub(options, stub) || !TakePassword(options)) {
    return kFailure;
  }
  const bool built = Build(options, stub);
  host::ForgetSecret(options.entry.password);
  return built ? 0 : kFailure;
}
