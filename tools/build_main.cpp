// varkstone-build: makes a self-decrypting archive from a copy of the stub and one file.
//
// The archive is written to a temporary file beside the output and renamed into
// place only when complete, so a failed or interrupted build leaves nothing behind.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "archive/entry_name.h"
#include "platform/host/console.h"
#include "platform/host/password_input.h"
#include "tools/archive_writer.h"

namespace {

constexpr const char* kProgram = "varkstone-build";
constexpr int kFailure = 1;
constexpr int kUsageError = 64;
constexpr std::size_t kMaxPassword = 31;  // the stub's password box keeps no more
constexpr std::size_t kMaxNameBytes = 254;

struct Options {
  const char* stub = nullptr;
  const char* output = nullptr;
  const char* file = nullptr;
  const char* passwordFile = nullptr;
  std::optional<std::string> name;  // FILE's base name unless given
  EntryOptions entry;
};

// --- Messages ---------------------------------------------------------------------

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
      "  -o, --output OUTPUT    the archive to write (replaced if it exists)\n"
      "  --stub PATH            the stub to copy (default: varkstone-stub beside this program)\n"
      "  --name NAME            the name the file is extracted under (default: FILE's base\n"
      "                         name); a plain relative name of at most 254 bytes\n"
      "  --password-file PATH   the password is the first line of PATH; otherwise it comes\n"
      "                         from the environment variable VARKSTONE_PASSWORD, or is asked\n"
      "                         twice on the terminal. At most 31 bytes, not empty\n"
      "  --no-compress          store FILE without compressing it\n"
      "  --no-encrypt           store FILE without encryption (no password is asked)\n"
      "  --cipher-kind N        the cipher kind recorded in the entry, 1 to 255 (default 2)\n"
      "  --key-bits N           the key length recorded in the entry (default 40); the key\n"
      "                         always has 40 effective bits\n"
      "  --level N              zlib compression level, 0 to 9 (default 9)\n"
      "  --help, --version\n\n"
      "FILE must be smaller than 4 GiB. The output is given execute permission.\n");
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

enum class Parsed { Run, Exit, Error };

Parsed ParseOption(int argc, char** argv, int& i, Options& options, bool& encrypt) {
  const std::string option = argv[i];
  long number = 0;
  if (option == "--help") return PrintHelp(), Parsed::Exit;
  if (option == "--version") return std::printf("%s %s\n", kProgram, VARKSTONE_VERSION), Parsed::Exit;
  if (option == "--no-compress") return options.entry.compress = false, Parsed::Run;
  if (option == "--no-encrypt") return encrypt = false, Parsed::Run;
  const char** path = option == "-o" || option == "--output" ? &options.output
                      : option == "--stub"                   ? &options.stub
                      : option == "--password-file"          ? &options.passwordFile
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
  if (!encrypt && options.passwordFile != nullptr) {
    UsageError("--password-file and --no-encrypt do not go together");
    return Parsed::Error;
  }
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

std::string DefaultStub() {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "varkstone-stub";
  return DirectoryOf(std::string(self, static_cast<std::size_t>(length))) + "/varkstone-stub";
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

bool TakePassword(Options& options) {
  if (options.entry.cipherKind == 0) return true;
  std::string error;
  if (!host::ObtainPassword({options.passwordFile, true}, options.entry.password, error)) return Fail(error);
  if (options.entry.password.empty()) return Fail("the password is empty");
  if (options.entry.password.size() > kMaxPassword) {
    return Fail("the password is longer than 31 bytes, more than the archive's password box takes");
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

void RemoveOnSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnSignal);
}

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

bool CopyStub(const std::string& stub, int output) {
  const int in = ::open(stub.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("cannot read the stub " + stub + ": " + std::strerror(errno));
  std::uint8_t buffer[65536];
  long n = 0;
  bool copied = true;
  while (copied && (n = ReadSome(in, buffer, sizeof buffer)) > 0) copied = WriteAll(output, buffer, static_cast<std::size_t>(n));
  ::close(in);
  if (n < 0) return Fail("cannot read the stub " + stub + ": " + std::strerror(errno));
  return copied || Fail("cannot write the output: " + std::string(std::strerror(errno)));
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
  descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return Fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return Fail(std::string(path) + " is not a regular file");
  }
  if (status.st_size > 0xFFFFFFFFll) {
    ::close(descriptor);
    return Fail(std::string(path) + " is 4 GiB or larger; an archive holds files smaller than 4 GiB");
  }
  size = static_cast<std::uint32_t>(status.st_size);
  return true;
}

bool WriteArchive(const Options& options, int content, std::uint32_t size, int output) {
  if (!CopyStub(options.stub != nullptr ? options.stub : DefaultStub(), output)) return false;
  const std::string problem = WriteEntry(
      options.entry, size, [&](std::uint8_t* buffer, std::size_t n) { return ReadSome(content, buffer, n); },
      [&](const std::uint8_t* bytes, std::size_t n) { return WriteAll(output, bytes, n); }, FillRandom);
  if (!problem.empty()) return Fail(problem + (problem == "cannot read the file" ? std::string(" ") + options.file : ""));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(output, 0777 & ~mask) != 0 || ::fsync(output) != 0) {
    return Fail("cannot complete the output: " + std::string(std::strerror(errno)));
  }
  return true;
}

bool Build(const Options& options) {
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
  bool built = WriteArchive(options, content, size, descriptor);
  ::close(content);
  if (::close(descriptor) != 0 && built) built = Fail("cannot complete the output: " + std::string(std::strerror(errno)));
  if (built && ::rename(temporaryPath, output.c_str()) != 0) {
    built = Fail("cannot write " + output + ": " + std::strerror(errno));
  }
  if (built) temporaryPath[0] = '\0';
  RemoveTemporary();
  return built;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  switch (ParseOptions(argc, argv, options)) {
    case Parsed::Exit: return 0;
    case Parsed::Error: return kUsageError;
    case Parsed::Run: break;
  }
  if (!CheckName(options) || !TakePassword(options)) return kFailure;
  const bool built = Build(options);
  host::ForgetSecret(options.entry.password);
  return built ? 0 : kFailure;
}
