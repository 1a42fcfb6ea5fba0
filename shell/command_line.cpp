// The stub's command line.
//
//   varkstone-stub --list  [ARCHIVE]   one line per entry, as the contents list shows it
//   varkstone-stub --check [ARCHIVE]   read the whole content through the pipeline, write nothing
//   varkstone-stub --info  [ARCHIVE]   the configuration the builder stored: flags, title, command, message
//
// ARCHIVE defaults to the program's own file, so an archive can check itself. Every
// failure prints the same message that the dialogs would show for its status.
#include "shell/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/check.h"
#include "archive/walk.h"
#include "platform/host/console.h"
#include "platform/host/password_input.h"
#include "platform/kernel/module.h"
#include "platform/kernel/strings.h"
#include "shell/contents_line.h"
#include "shell/status_message.h"
#include "shell/stub_config.h"

namespace {

constexpr int kUsageError = 64;
constexpr int kNoPassword = 1;
constexpr std::size_t kPasswordCapacity = 31;  // what the password box keeps of a longer text
constexpr const char* kProgram = "varkstone-stub";

enum class Mode { None, List, Check, Info, Help, Version };

struct Options {
  Mode mode = Mode::None;
  const char* archive = nullptr;
  const char* passwordFile = nullptr;
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: %s --list [ARCHIVE]\n"
               "       %s --check [--password-file PATH] [ARCHIVE]\n"
               "       %s --info [ARCHIVE]\n",
               kProgram, kProgram, kProgram);
}

void PrintHelp() {
  std::printf("Varkstone self-decrypting archive.\n\n");
  PrintUsage(stdout);
  std::printf(
      "\n"
      "  --list                 print the archive's entry: its name and size in Kb\n"
      "  --check                read the whole entry, decrypting and inflating it, and\n"
      "                         verify it without writing anything\n"
      "  --info                 print the archive's configuration: its flags, title,\n"
      "                         command line and message\n"
      "  --password-file PATH   the password is the first line of PATH; otherwise it\n"
      "                         comes from VARKSTONE_PASSWORD or a prompt on the terminal\n"
      "  --help, --version\n\n"
      "ARCHIVE defaults to this program's own file. The exit code is 0 on success,\n"
      "otherwise the status (86: wrong password, 126: no archive, 38: damaged).\n");
}

bool UsageError(const char* problem, const char* argument) {
  std::fprintf(stderr, "%s: %s%s (see --help)\n", kProgram, problem, argument);
  return false;
}

bool SetMode(Options& options, Mode mode, const char* argument) {
  if (options.mode != Mode::None) return UsageError("only one of --list, --check and --info: ", argument);
  options.mode = mode;
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--list") == 0) {
      if (!SetMode(options, Mode::List, argument)) return false;
    } else if (std::strcmp(argument, "--check") == 0) {
      if (!SetMode(options, Mode::Check, argument)) return false;
    } else if (std::strcmp(argument, "--info") == 0) {
      if (!SetMode(options, Mode::Info, argument)) return false;
    } else if (std::strcmp(argument, "--help") == 0) {
      options.mode = Mode::Help;
      return true;
    } else if (std::strcmp(argument, "--version") == 0) {
      options.mode = Mode::Version;
      return true;
    } else if (std::strcmp(argument, "--password-file") == 0) {
      if (++i == argc) return UsageError("--password-file needs a path", "");
      options.passwordFile = argv[i];
    } else if (argument[0] == '-' && argument[1] != '\0') {
      return UsageError("unknown option: ", argument);
    } else if (options.archive != nullptr) {
      return UsageError("one archive at a time: ", argument);
    } else {
      options.archive = argument;
    }
  }
  if (options.passwordFile != nullptr && options.mode != Mode::Check) {
    return UsageError("--password-file goes with --check", "");
  }
  return true;
}

// The final status as the user learns of it: the message the dialogs would show.
int ReportFailure(StatusCode status) {
  char text[1024] = "";
  const StatusMessage message = MessageForStatus(status);
  if (message.textId != kNoMessage) {
    win::LoadString(win::ProgramInstance(), message.textId, text, sizeof text);
    std::fprintf(stderr, "%s: %s\n", kProgram, text);
  }
  return status & 0xFF;
}

StatusCode PrintEntry(win::HFILE, const EntryHeader& header, const char* name, void*) {
  char line[kContentsLineSize];
  FormatContentsLine(name, header.fileSize, line);
  std::printf("%s\n", line);
  return Ok;
}

struct EntrySeen {
  EntryHeader header;
  std::string name;
};

// The header is needed for the password question (only encrypted entries ask) and
// for the report, so the check walks twice, as the extraction does.
StatusCode RememberEntry(win::HFILE, const EntryHeader& header, const char* name, void* context) {
  auto& seen = *static_cast<EntrySeen*>(context);
  seen.header = header;
  seen.name = name;
  return Ok;
}

int Check(const Options& options) {
  EntrySeen entry;
  if (StatusCode status = WalkArchive(RememberEntry, &entry)) return ReportFailure(status);

  std::string password;
  if (CipherKindOf(entry.header) != 0) {
    std::string error;
    if (!host::ObtainPassword({options.passwordFile, false}, password, error)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return kNoPassword;
    }
    if (password.size() > kPasswordCapacity) password.resize(kPasswordCapacity);
  }
  const StatusCode status = WalkArchive(CheckEntry, password.data());
  host::ForgetSecret(password);
  if (status != Ok) return ReportFailure(status);
  std::printf("%s: OK, %u bytes intact\n", entry.name.c_str(), static_cast<unsigned>(entry.header.fileSize));
  return 0;
}

// A text from the archive as it is, line breaks included, except for the control
// characters that would act on the terminal instead of showing (an escape sequence in
// a hostile archive's message could rewrite what the screen says): those are shown
// as \xNN. A CR shows as itself only as part of a CR LF line break.
void PrintText(const char* text) {
  for (const char* at = text; *at != '\0'; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    const bool lineBreak = c == '\n' || (c == '\r' && at[1] == '\n');
    if ((c < 0x20 && c != '\t' && !lineBreak) || c == 0x7F) {
      std::printf("\\x%02X", c);
    } else {
      std::putchar(c);
    }
  }
}

void PrintFlags(StubFlags stored) {
  std::printf("Flags:   0x%04X", stored);
  if ((stored & kMeaningfulStubFlags) == 0) std::printf(" (none)");
  for (const StubFlagName& flag : kStubFlagNames) {
    if (stored & flag.bit) std::printf(" %s", flag.name);
  }
  if (const StubFlags ignored = stored & ~kMeaningfulStubFlags) std::printf("; 0x%04X ignored", ignored);
  std::printf("\n");
}

// The configuration as the dialogs would use it, read from the file as the builder
// left it.
int Info() {
  StubConfigCopy copy;
  if (StatusCode status = ReadProgramFileConfig(copy)) return ReportFailure(status);
  PrintFlags(copy.config.storedFlags);
  std::printf("Title:   ");
  PrintText(copy.config.title);
  std::printf("\nCommand: ");
  PrintText(copy.config.command);
  std::printf("\nMessage:\n");
  PrintText(copy.config.message);
  std::printf("\n");
  return 0;
}

}  // namespace

int RunStubCommandLine(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return kUsageError;
  if (options.archive != nullptr) win::SetModuleFileNameOverride(options.archive);
  switch (options.mode) {
    case Mode::Help: PrintHelp(); return 0;
    case Mode::Version: std::printf("%s %s\n", kProgram, VARKSTONE_VERSION); return 0;
    case Mode::List: {
      const StatusCode status = WalkArchive(PrintEntry, nullptr);
      return status == Ok ? 0 : ReportFailure(status);
    }
    case Mode::Check: return Check(options);
    case Mode::Info: return Info();
    case Mode::None: break;
  }
  if (options.archive != nullptr) {
    UsageError("say what to do with ", options.archive);
    return kUsageError;
  }
  std::fprintf(stderr, "%s: no display is available for the dialogs; use --list, --check or --info (see --help)\n",
               kProgram);
  return 1;
}
