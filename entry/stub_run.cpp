// The stub's command line.
//
//   varkstone-stub --list  [ARCHIVE]   one line per entry, as the contents list shows it
//   varkstone-stub --check [ARCHIVE]   read the whole content through the pipeline, write nothing
//   varkstone-stub --info  [ARCHIVE]   the configuration the builder stored: flags, title, command, message
//   varkstone-stub --target DIR | --extract [ARCHIVE]   extract into DIR or the configured destination
//
// ARCHIVE defaults to the program's own file, so an archive can check itself. Every
// failure prints the same message that the dialogs would show for its status, and
// where a path or the system's reason says more, those too. Messages name the
// program as it was invoked: an archive's own name, usually.
#include "entry/stub_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "archive/check.h"
#include "archive/entry_name.h"
#include "archive/extract.h"
#include "archive/extraction_client.h"
#include "archive/walk.h"
#include "archive/decrypt_layer.h"
#include "destination/directory.h"
#include "destination/progress_stack.h"
#include "shell/progress.h"
#include "destination/run_destination.h"
#include "platform/host/console.h"
#include "platform/host/interrupt.h"
#include "platform/host/password_input.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/files.h"
#include "platform/kernel/module.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/strings.h"
#include "platform/user/window.h"
#include "shell/command_start.h"
#include "shell/contents_line.h"
#include "shell/messages.h"
#include "shell/progress_line.h"
#include "shell/shell_state.h"
#include "shell/status_message.h"
#include "shell/stub_config.h"
#include "shell/terminal_text.h"
#include "resources/ids.h"

namespace {

constexpr int kUsageError = 64;
constexpr int kNoPassword = 1;
constexpr std::size_t kPasswordCapacity = 31;  // what the password box keeps of a longer text

// The name the program was invoked by, for every message it prints.
std::string theProgram = "varkstone-stub";

constexpr int kPasswordAttempts = 3;  // at a prompt; any other source has one

enum class Mode { None, List, Check, Info, Extract, Help, Version };
enum class Choice { Default, Yes, No };  // an option given neither way, or one way

struct Options {
  Mode mode = Mode::None;
  const char* archive = nullptr;
  const char* passwordFile = nullptr;
  const char* key = nullptr;      // --key HEX: a key that varkstone-recover found, instead of a password
  const char* keyFile = nullptr;  // --key-file PATH: the same, the first line of PATH
  const char* target = nullptr;  // --target DIR; null with --extract
  Choice overwrite = Choice::Default;  // --yes, --no-overwrite
  Choice exec = Choice::Default;       // --exec, --noexec
  bool quiet = false;
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: %s --list [ARCHIVE]\n"
               "       %s --check [--password-file PATH | --key HEX | --key-file PATH] [ARCHIVE]\n"
               "       %s --info [ARCHIVE]\n"
               "       %s --target DIR | --extract [--password-file PATH | --key HEX | --key-file PATH]\n"
               "                      [--yes | --no-overwrite] [--exec | --noexec] [--quiet] [ARCHIVE]\n",
               theProgram.c_str(), theProgram.c_str(), theProgram.c_str(), theProgram.c_str());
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
      "  --target DIR           extract into DIR, creating it and its parents (also\n"
      "                         --target=DIR)\n"
      "  --extract              extract into the configured destination: the current\n"
      "                         directory, or TEMP when the archive says so\n"
      "  --password-file PATH   the password is the first line of PATH (a regular file;\n"
      "                         also --password-file=PATH); otherwise it comes from\n"
      "                         VARKSTONE_PASSWORD or a prompt on the terminal (a wrong\n"
      "                         one typed there is asked for again, 3 times in all)\n"
      "  --key HEX              decrypt with the 16-hex-digit key that varkstone-recover\n"
      "                         printed, instead of a password\n"
      "  --key-file PATH        the same key, as the first line of PATH\n"
      "  --yes                  replace an existing file without asking\n"
      "  --no-overwrite         keep an existing file; the run ends with status 125\n"
      "                         (without either, the terminal asks; with no terminal\n"
      "                         the file is kept and the run fails)\n"
      "  --exec, --noexec       start the archive's command after extracting, or never;\n"
      "                         by default as the archive says, and only on a terminal.\n"
      "                         \"Starting: COMMAND\" says when it starts; it does not\n"
      "                         see VARKSTONE_PASSWORD\n"
      "  --quiet                no message on success, and no progress line (which\n"
      "                         otherwise shows on stderr when it is a terminal)\n"
      "  -h, --help, --version\n\n"
      "ARCHIVE defaults to this program's own file. The exit code is 0 on success,\n"
      "otherwise the status (86: wrong password, 126: no archive, 38: damaged,\n"
      "124: the command could not start, 125: a file kept or Ctrl-C), 64 for a\n"
      "usage error. Ctrl-C during the copy deletes what was written so far.\n");
}

bool UsageError(const char* problem, const char* argument) {
  std::fprintf(stderr, "%s: %s%s (see --help)\n", theProgram.c_str(), problem, argument);
  return false;
}

// The value of an option given as OPTION=VALUE, or null when argument is not that option so.
const char* InlineValue(const char* argument, const char* option) {
  const std::size_t length = std::strlen(option);
  return std::strncmp(argument, option, length) == 0 && argument[length] == '=' ? argument + length + 1 : nullptr;
}

// The value of an option given as OPTION VALUE or OPTION=VALUE; null, once said, when
// it has none.
const char* OptionValue(int argc, char** argv, int& i, const char* option, const char* missing) {
  const char* value = InlineValue(argv[i], option);
  if (value == nullptr && i + 1 < argc) value = argv[++i];
  if (value == nullptr || value[0] == '\0') UsageError(missing, "");
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool SetMode(Options& options, Mode mode, const char* argument) {
  if (options.mode != Mode::None) {
    return UsageError("only one of --list, --check, --info, --target and --extract: ", argument);
  }
  options.mode = mode;
  return true;
}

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
  } else {
    return 0;
  }
  return good ? 1 : -1;
}

// --key and --key-file; 1 when argument was one of them, 0 when it was not, -1 on a usage error.
int ParseKeyOption(int argc, char** argv, int& i, Options& options) {
  const char* argument = argv[i];
  if (std::strcmp(argument, "--key") == 0 || InlineValue(argument, "--key") != nullptr) {
    options.key = OptionValue(argc, argv, i, "--key", "--key needs 16 hex digits");
    return options.key != nullptr ? 1 : -1;
  }
  if (std::strcmp(argument, "--key-file") == 0 || InlineValue(argument, "--key-file") != nullptr) {
    options.keyFile = OptionValue(argc, argv, i, "--key-file", "--key-file needs a path");
    return options.keyFile != nullptr ? 1 : -1;
  }
  return 0;
}

bool KeyGiven(const Options& options) { return options.key != nullptr || options.keyFile != nullptr; }

// The eight key bytes of 16 hex digits, and nothing else.
bool ParseKey(const std::string& text, std::uint8_t key[8]) {
  if (text.size() != 16) return false;
  for (int i = 0; i < 16; ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    const char* digits = "0123456789abcdef";
    const char* at = std::strchr(digits, c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    if (c == '\0' || at == nullptr) return false;
    const int digit = static_cast<int>(at - digits);
    key[i / 2] = static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : key[i / 2] | digit);
  }
  return true;
}

bool CheckCombination(const Options& options) {
  const bool extractOnly = options.overwrite != Choice::Default || options.exec != Choice::Default || options.quiet;
  if (extractOnly && options.mode != Mode::Extract) {
    return UsageError("--yes, --no-overwrite, --exec, --noexec and --quiet go with --target or --extract", "");
  }
  if (options.passwordFile != nullptr && options.mode != Mode::Check && options.mode != Mode::Extract) {
    return UsageError("--password-file goes with --check, --target or --extract", "");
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

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--list") == 0) {
      if (!SetMode(options, Mode::List, argument)) return false;
    } else if (std::strcmp(argument, "--check") == 0) {
      if (!SetMode(options, Mode::Check, argument)) return false;
    } else if (std::strcmp(argument, "--info") == 0) {
      if (!SetMode(options, Mode::Info, argument)) return false;
    } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      options.mode = Mode::Help;
      return true;
    } else if (std::strcmp(argument, "--version") == 0) {
      options.mode = Mode::Version;
      return true;
    } else if (std::strcmp(argument, "--password-file") == 0 || InlineValue(argument, "--password-file") != nullptr) {
      options.passwordFile = OptionValue(argc, argv, i, "--password-file", "--password-file needs a path");
      if (options.passwordFile == nullptr) return false;
    } else if (const int extract = ParseExtractOption(argc, argv, i, options)) {
      if (extract < 0) return false;
    } else if (const int key = ParseKeyOption(argc, argv, i, options)) {
      if (key < 0) return false;
    } else if (argument[0] == '-' && argument[1] != '\0') {
      return UsageError("unknown option: ", argument);
    } else if (options.archive != nullptr) {
      return UsageError("one archive at a time: ", argument);
    } else {
      options.archive = argument;
    }
  }
  return CheckCombination(options);
}

// The message the dialogs would show for a status; empty for none.
std::string StatusText(StatusCode status) {
  char text[1024] = "";
  const StatusMessage message = MessageForStatus(status);
  if (message.textId != kNoMessage) win::LoadString(win::ProgramInstance(), message.textId, text, sizeof text);
  return text;
}

// The final status as the user learns of it: the message the dialogs would show.
int ReportFailure(StatusCode status) {
  const std::string text = StatusText(status);
  if (!text.empty()) std::fprintf(stderr, "%s: %s\n", theProgram.c_str(), text.c_str());
  return status & 0xFF;
}

// The message, with what went wrong where; one line.
void ReportFailureAt(StatusCode status, const std::string& detail) {
  std::fprintf(stderr, "%s: %s (%s)\n", theProgram.c_str(), StatusText(status).c_str(), detail.c_str());
}

// An archive named on the command line must be a regular file that can be opened: a
// FIFO would block every mode in the open, and a device such as /dev/zero never ends.
// Its path and the system's reason say more than "corrupted" would.
bool ArchiveCanBeRead(const char* archive) {
  const std::string problem = host::RegularFileProblem(win::HostPath(archive).c_str());
  if (problem.empty()) return true;
  std::fprintf(stderr, "%s: cannot open %s (%s)\n", theProgram.c_str(), TerminalText(archive, false).c_str(),
               problem.c_str());
  return false;
}

void PrintText(const char* text, bool lineBreaks = true);

// A hostile archive's name may hold control characters, line breaks included: they are
// shown, not obeyed.
StatusCode PrintEntry(win::HFILE, const EntryHeader& header, const char* name, void*) {
  char line[kContentsLineSize];
  FormatContentsLine(name, header.fileSize, line);
  PrintText(line, false);
  std::printf("\n");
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

// A key given instead of a password, from --key or the first line of --key-file; the
// decrypting layer uses it in place of the password's digest.
bool TakeKey(const Options& options) {
  std::string text = options.key != nullptr ? options.key : "";
  std::string error;
  if (options.keyFile != nullptr && !host::ObtainPassword({options.keyFile, false, nullptr}, text, error)) {
    std::fprintf(stderr, "%s: %s\n", theProgram.c_str(), error.c_str());
    return false;
  }
  std::uint8_t key[8];
  const bool good = ParseKey(text, key);
  win::WipeSecret(text);
  if (!good) {
    std::fprintf(stderr, "%s: %s does not hold a key of 16 hex digits\n", theProgram.c_str(), options.keyFile);
    return false;
  }
  UseGivenKey(key);
  win::WipeSecret(key);
  return true;
}

// The password from its source, cut as the password box cuts it, or none for an
// unencrypted entry; false, once the reason is told, when there is none to be had.
bool TakePassword(const Options& options, bool encrypted, std::string& password) {
  password.clear();
  if (!encrypted) return true;
  if (KeyGiven(options)) return TakeKey(options);
  std::string error;
  if (!host::ObtainPassword({options.passwordFile, false, nullptr}, password, error)) {
    if (!host::InterruptArrived()) std::fprintf(stderr, "%s: %s\n", theProgram.c_str(), error.c_str());
    return false;
  }
  if (password.size() > kPasswordCapacity) password.resize(kPasswordCapacity);
  return true;
}

int Check(const Options& options) {
  EntrySeen entry;
  if (StatusCode status = WalkArchive(RememberEntry, &entry)) return ReportFailure(status);

  std::string password;
  if (!TakePassword(options, CipherKindOf(entry.header) != 0, password)) return kNoPassword;
  const StatusCode status = WalkArchive(CheckEntry, password.data());
  win::WipeSecret(password);
  if (status != Ok) return ReportFailure(status);
  PrintText(entry.name.c_str(), false);
  std::printf(": OK, %u bytes intact\n", static_cast<unsigned>(entry.header.fileSize));
  return 0;
}

// A text from the archive as it is, but for the control characters, which are shown
// as \xNN (terminal_text.h); line breaks only where the text may have them.
void PrintText(const char* text, bool lineBreaks) { std::fputs(TerminalText(text, lineBreaks).c_str(), stdout); }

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

// Extracting. The overwrite question has no dialog to be asked in, so the command line
// answers it: as the options say, else on the terminal, else by keeping the file.
Choice theOverwriteChoice = Choice::Default;
bool theTerminalAttached = false;

StatusCode DecideOverwrite(const char* name) {
  if (theOverwriteChoice != Choice::Default) return theOverwriteChoice == Choice::Yes ? Ok : Cancelled;
  if (ActiveFlags & NoOverwritePrompt) return Ok;
  // The name is the archive's, and the question goes to the terminal.
  const std::string shown = TerminalText(name, false);
  if (theTerminalAttached) {
    char question[4 * kOutputPathSize + 200];
    FormatOverwriteQuestion(shown.c_str(), question, sizeof question);
    return host::AskYesNo(question) == host::Answer::Yes ? Ok : Cancelled;
  }
  std::fprintf(stderr, "%s: %s already exists and was kept; use --yes to replace it or --no-overwrite to keep it\n",
               theProgram.c_str(), shown.c_str());
  return Cancelled;
}

bool IsDirectory(const char* path) {
  std::uint16_t attributes = 0;
  return GetPathAttributes(path, attributes) && (attributes & win::kAttributeDirectory) != 0;
}

// Makes the destination the current directory, held for the run: DIR of --target, made
// with its parents when missing, or the directory the dialog would offer. A DIR too long
// for a path is refused whole, never cut to a shorter one.
bool EnterDestination(const Options& options, StubFlags flags) {
  char path[kPathSize];
  if (options.target != nullptr) {
    if (std::strlen(options.target) >= kPathSize) {
      ReportFailureAt(CreateFailed, "the directory's name is longer than " + std::to_string(kPathSize - 1) +
                                        " characters: " + options.target);
      return false;
    }
    std::strcpy(path, options.target);
    if (!MakeDestinationDirectories(path)) {
      EndDestinationRun(false);
      std::fprintf(stderr, "%s: cannot make the directory %s (%s)\n", theProgram.c_str(), path,
                   WhyDirectoriesWereNotMade().c_str());
      return false;
    }
  } else {
    GetCurrentDirectoryPath(path);
    if (flags & DefaultToTemp) GetTempOrWindowsDirectory(path);
  }
  if (IsDirectory(path) && ChangeToDirectory(path) && HoldDestination()) return true;
  EndDestinationRun(false);
  char text[1024] = "";
  win::LoadString(win::ProgramInstance(), kUnusableDirectoryString, text, sizeof text);
  std::fprintf(stderr, "%s: %s: %s\n", theProgram.c_str(), path, text);
  return false;
}

bool PasswordFromPrompt(const Options& options) {
  return options.passwordFile == nullptr && !KeyGiven(options) && !host::PasswordVariableGiven();
}

// The extraction walk with the password taken; a wrong one typed at the prompt is
// asked for again. noPassword is set when a new one could not be had.
StatusCode ExtractWithPassword(const Options& options, bool encrypted, std::string& password, bool& noPassword) {
  const int attempts = encrypted && PasswordFromPrompt(options) ? kPasswordAttempts : 1;
  StatusCode status = Ok;
  for (int attempt = 1;; ++attempt) {
    status = WalkArchive(ExtractEntry, password.data());
    win::WipeSecret(password);
    if (status != BadPassword || attempt == attempts) break;
    ReportFailure(status);
    if (!TakePassword(options, encrypted, password)) {
      noPassword = true;
      break;
    }
  }
  return status;
}

// The copy as the command line watches it: Ctrl-C becomes a confirmed Cancel, and a
// terminal on stderr sees the progress line.
struct CopyWatch {
  bool showProgress = false;
  int columns = host::kDefaultColumns;
  bool started = false;
  std::chrono::steady_clock::time_point start;
  ProgressPacer pacer;
  bool lineShown = false;
  bool finishShown = false;
};
CopyWatch theCopyWatch;

// The archive's range is the bottom one; the entry being written adds its own done.
ProgressFigures FiguresOf(const ProgressStack& stack, std::uint64_t elapsedMs) {
  ProgressFigures figures;
  figures.total = stack.ranges[0].total;
  for (int level = 0; level < stack.count; ++level) figures.done += stack.ranges[level].done;
  if (figures.done > figures.total) figures.done = figures.total;
  figures.elapsedMs = elapsedMs;
  return figures;
}

void ShowProgress(const ProgressStack& stack) {
  CopyWatch& watch = theCopyWatch;
  const auto now = std::chrono::steady_clock::now();
  if (!watch.started) {
    watch.started = true;
    watch.start = now;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - watch.start).count();
  const ProgressFigures figures = FiguresOf(stack, static_cast<std::uint64_t>(elapsed));
  const bool finished = figures.done == figures.total;
  if (watch.finishShown || !watch.pacer.Due(static_cast<std::uint64_t>(elapsed), finished)) return;
  std::fprintf(stderr, "\r%s\x1b[K", FormatProgressLine(figures, watch.columns).c_str());
  std::fflush(stderr);
  watch.lineShown = true;
  watch.finishShown = finished;
}

void WatchCopy(const ProgressStack& stack) {
  if (host::InterruptArrived() && CancelRequested == 0) ++CancelRequested;
  if (theCopyWatch.showProgress && stack.count > 0) ShowProgress(stack);
}

StatusCode AdvanceWatched(std::uint32_t bytes) { return AdvanceProgressWatched(bytes, WatchCopy); }

// What extraction asks of the command line: its own overwrite decision and progress
// line; the label and the destination as the dialogs have them.
const ExtractionClient kCommandLineExtraction = {DecideOverwrite, ShowDecryptingLabel, PushProgress,
                                                 PopProgress,     AdvanceWatched,      HeldDestination,
                                                 OpenDestinationDirectory};

// The messages that follow start on a line of their own.
void EndProgressLine() {
  if (theCopyWatch.lineShown) std::fputc('\n', stderr);
  theCopyWatch.lineShown = false;
}

bool ShouldStartCommand(const Options& options, StubFlags flags) {
  if (options.exec == Choice::No || !(flags & RunCommand)) return false;
  return options.exec == Choice::Yes || theTerminalAttached;
}

// Says what runs before its own output.
void AnnounceCommand(const char* command) {
  std::printf("Starting: %s\n", TerminalText(command, false).c_str());
  std::fflush(stdout);
}

int ReportSuccess(const Options& options) {
  if (options.quiet) return 0;
  char text[1024] = "";
  win::LoadString(win::ProgramInstance(), MessageForStatus(Ok).textId, text, sizeof text);
  std::printf("%s\n", text);
  return 0;
}

int Extract(const Options& options) {
  EntrySeen entry;
  if (StatusCode status = WalkArchive(RememberEntry, &entry)) return ReportFailure(status);
  StubConfigCopy copy;
  if (StatusCode status = ReadProgramFileConfig(copy)) return ReportFailure(status);
  InstanceHandle = win::ProgramInstance();
  ActiveFlags = copy.config.flags;
  theTerminalAttached = host::HasTerminal();
  theOverwriteChoice = options.overwrite;
  host::CatchInterrupts();
  theCopyWatch.showProgress = !options.quiet && host::ErrorIsTerminal();
  theCopyWatch.columns = host::ErrorColumns();
  SetExtractionClient(&kCommandLineExtraction);

  // A name that can never be extracted is refused before anything is asked or made.
  if (EntryNameProblem(entry.name.c_str()) != nullptr) return ReportFailure(CreateFailed);
  // A password file named relative to where the program was started is read before
  // the destination becomes the current directory.
  const bool encrypted = CipherKindOf(entry.header) != 0;
  std::string password;
  if (!TakePassword(options, encrypted, password)) return host::InterruptArrived() ? Cancelled & 0xFF : kNoPassword;
  if (!EnterDestination(options, copy.config.flags)) {
    win::WipeSecret(password);
    return CreateFailed & 0xFF;
  }
  bool noPassword = false;
  PushProgress(entry.header.fileSize);
  StatusCode status = ExtractWithPassword(options, encrypted, password, noPassword);
  PopProgress();
  EndProgressLine();
  // A run that extracted nothing takes back the directories it made.
  if (status != Ok) EndDestinationRun(false);
  // Ctrl-C stops whatever comes next as well: another prompt, or the command. A file
  // already in place stays there, and says so.
  if (host::InterruptArrived()) return status == Ok ? ReportSuccess(options) : Cancelled & 0xFF;
  if (noPassword) return kNoPassword;
  if (status == Ok && ShouldStartCommand(options, copy.config.flags)) {
    status = StartCommand(copy.config.command, options.quiet ? nullptr : AnnounceCommand);
  }
  EndDestinationRun(true);
  return status == Ok ? ReportSuccess(options) : ReportFailure(status);
}

}  // namespace

std::string InvokedName(const char* argv0) {
  if (argv0 == nullptr || argv0[0] == '\0') return "varkstone-stub";
  const char* slash = std::strrchr(argv0, '/');
  return TerminalText(slash != nullptr && slash[1] != '\0' ? slash + 1 : argv0, false);
}

int RunStubCommandLine(int argc, char** argv) {
  theProgram = InvokedName(argc > 0 ? argv[0] : nullptr);
  Options options;
  if (!ParseOptions(argc, argv, options)) return kUsageError;
  if (options.archive != nullptr) win::SetModuleFileNameOverride(options.archive);
  const bool readsArchive = options.mode != Mode::Help && options.mode != Mode::Version && options.mode != Mode::None;
  if (readsArchive && options.archive != nullptr && !ArchiveCanBeRead(options.archive)) return BadArchive & 0xFF;
  switch (options.mode) {
    case Mode::Help: PrintHelp(); return 0;
    case Mode::Version: std::printf("%s %s\n", theProgram.c_str(), VARKSTONE_VERSION); return 0;
    case Mode::List: {
      const StatusCode status = WalkArchive(PrintEntry, nullptr);
      return status == Ok ? 0 : ReportFailure(status);
    }
    case Mode::Check: return Check(options);
    case Mode::Info: return Info();
    case Mode::Extract: return Extract(options);
    case Mode::None: break;
  }
  if (options.archive != nullptr) {
    UsageError("say what to do with ", options.archive);
    return kUsageError;
  }
  std::fprintf(stderr, "%s: no display is available for the dialogs; use --list, --check, --info, --target or --extract (see --help)\n",
               theProgram.c_str());
  return 1;
}
