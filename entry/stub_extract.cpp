// Extracting from the stub's command line.
#include "entry/stub_extract.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/archive_actions.h"
#include "archive/extract.h"
#include "archive/extraction_client.h"
#include "archive/walk.h"
#include "destination/directory.h"
#include "destination/progress_stack.h"
#include "destination/run_destination.h"
#include "entry/stub_entry.h"
#include "entry/stub_output.h"
#include "entry/stub_password.h"
#include "entry/stub_progress.h"
#include "platform/host/console.h"
#include "platform/host/interrupt.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/files.h"
#include "platform/kernel/module.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/strings.h"
#include "resources/ids.h"
#include "shell/command_start.h"
#include "shell/failure_reason.h"
#include "shell/installer.h"
#include "shell/messages.h"
#include "shell/shell_state.h"
#include "shell/stub_config.h"
#include "shell/terminal_text.h"

namespace command_line {
namespace {

// The overwrite question has no dialog to be asked in, so the command line
// answers it: as the options say, else on the terminal, else by keeping the file.
Choice theOverwriteChoice = Choice::Default;
bool theTerminalAttached = false;
// The configuration read from the archive's file, which the run acts on: a strong
// archive compares it with the one its catalogue authenticates.
const StubConfig* theConfig = nullptr;

bool DigestRunConfig(std::uint8_t digest[32]) {
  if (theConfig == nullptr) return false;
  DigestStubConfig(*theConfig, digest);
  return true;
}

OverwriteAnswer AnswerOf(host::Answer answer) {
  switch (answer) {
    case host::Answer::Yes: return OverwriteAnswer::Replace;
    case host::Answer::YesToAll: return OverwriteAnswer::ReplaceAll;
    case host::Answer::NoToAll: return OverwriteAnswer::KeepAll;
    default: return OverwriteAnswer::Keep;
  }
}

OverwriteAnswer DecideOverwrite(const char* name, bool forMany) {
  if (theOverwriteChoice != Choice::Default) {
    return theOverwriteChoice == Choice::Yes ? OverwriteAnswer::Replace : OverwriteAnswer::Keep;
  }
  if (ActiveFlags & NoOverwritePrompt) return OverwriteAnswer::Replace;
  // The name is the archive's, and the question goes to the terminal, where a tree's
  // progress line would otherwise run into it.
  const std::string shown = TerminalText(name, false);
  ClearProgressLine();
  if (theTerminalAttached) {
    char question[4 * kOutputPathSize + 200];
    FormatOverwriteQuestion(shown.c_str(), question, sizeof question);
    return AnswerOf(host::AskYesNo(question, forMany));
  }
  // Nobody to ask: each file kept is named, and the way to choose is said once.
  static bool told = false;
  std::fprintf(stderr, "%s: %s already exists and was kept%s\n", ProgramName(), shown.c_str(),
               told ? "" : "; use --yes to replace it or --no-overwrite to keep it");
  told = true;
  return OverwriteAnswer::Keep;
}

// Makes the destination the current directory, held for the run: DIR of --target, made
// with its parents when missing, or the directory the dialog would offer. A DIR too long
// for a path is refused whole, never cut to a shorter one.
// shown is where the files go as the success line names it: DIR of --target as given,
// the temporary directory when the archive defaults to it, else the current directory.
bool EnterDestination(const Options& options, const StubConfig& config, std::string& shown) {
  const StubFlags flags = config.flags;
  char path[kPathSize];
  // An installer without --target unpacks into a new directory of its own under TEMP.
  if (options.target == nullptr && IsInstaller(config)) {
    std::string why;
    if (EnterInstallerDirectory(why)) {
      shown = InstallerDirectory();
      return true;
    }
    std::fprintf(stderr, "%s: %s\n", ProgramName(), why.c_str());
    return false;
  }
  if (options.target != nullptr) {
    if (std::strlen(options.target) >= kPathSize) {
      ReportFailureAt(CreateFailed, "the directory's name is longer than " + std::to_string(kPathSize - 1) +
                                        " characters: " + options.target);
      return false;
    }
    std::strcpy(path, options.target);
    if (!MakeDestinationDirectories(path)) {
      EndDestinationRun(false);
      std::fprintf(stderr, "%s: cannot make the directory %s (%s)\n", ProgramName(), path,
                   WhyDirectoriesWereNotMade().c_str());
      return false;
    }
  } else {
    GetCurrentDirectoryPath(path);
    if (flags & DefaultToTemp) GetTempOrWindowsDirectory(path);
  }
  shown = options.target != nullptr ? options.target : (flags & DefaultToTemp) ? win::HostPath(path) : "./";
  std::uint16_t attributes = 0;
  const bool found = GetPathAttributes(path, attributes);
  if (found && (attributes & win::kAttributeDirectory) != 0 && ChangeToDirectory(path) && HoldDestination()) return true;
  const std::string reason = host::LastSystemReason();
  EndDestinationRun(false);
  // A TEMP that names no directory is the environment's fault, and said as such.
  const bool fromTemp = options.target == nullptr && (flags & DefaultToTemp);
  if (fromTemp && (!found || (attributes & win::kAttributeDirectory) == 0)) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), TempDirectoryProblem().c_str());
    return false;
  }
  // Only a file in the directory's place is what the program's own message says.
  const std::string where = std::string(path) + (fromTemp ? " (TEMP)" : "");
  if (!found) {
    std::fprintf(stderr, "%s: %s: the directory does not exist\n", ProgramName(), where.c_str());
  } else if ((attributes & win::kAttributeDirectory) == 0) {
    char text[1024] = "";
    win::LoadString(win::ProgramInstance(), kUnusableDirectoryString, text, sizeof text);
    std::fprintf(stderr, "%s: %s: %s\n", ProgramName(), where.c_str(), text);
  } else {
    std::fprintf(stderr, "%s: %s: the directory cannot be entered (%s)\n", ProgramName(), where.c_str(), reason.c_str());
  }
  return false;
}

// The extraction walk with the password taken; a wrong one typed at the prompt is
// asked for again. noPassword is set when a new one could not be had.
StatusCode ExtractWithPassword(const Options& options, const ArchiveSummary& archive, std::string& password,
                               bool& noPassword, TreeRunReport& report, TreeSelection& selection) {
  const int attempts = PasswordAttempts(options, archive.encrypted);
  StatusCode status = Ok;
  for (int attempt = 1;; ++attempt) {
    status = ExtractArchive(password.data(), report, &selection);
    win::WipeSecret(password);
    if (status != BadPassword || attempt == attempts) break;
    ReportFailure(status);
    if (!TakePassword(options, archive, password)) {
      noPassword = true;
      break;
    }
  }
  return status;
}

// What extraction asks of the command line: its own overwrite decision and progress
// line; the label and the destination as the dialogs have them.
bool theSameOwner = false;  // --same-owner

bool SameOwner() { return theSameOwner; }

const ExtractionClient kCommandLineExtraction = {DecideOverwrite, ShowDecryptingLabel, PushProgress,
                                                 PopProgress,     AdvanceWatched,      HeldDestination,
                                                 OpenDestinationDirectory, ShowCheckingPasswordWatched,
                                                 DigestRunConfig, SameOwner};

bool ShouldStartCommand(const Options& options, const StubConfig& config) {
  if (options.exec == Choice::No) return false;
  // An installer's command is what the archive is for: it runs wherever a person runs it.
  if (IsInstaller(config)) return true;
  if (!(config.flags & RunCommand)) return false;
  return options.exec == Choice::Yes || theTerminalAttached;
}

// At the end of an installer's run, however it ends: its private directory removed, or
// kept and named; what could not be removed said, and the status left as it was.
class InstallerDirectoryFinish {
 public:
  InstallerDirectoryFinish(InstallerFlags installer, bool quiet) : installer_(installer), quiet_(quiet) {}
  ~InstallerDirectoryFinish() {
    const InstallerDirectoryEnd end = FinishInstallerDirectory(installer_, extracted);
    if (end.kept && !quiet_) std::printf("%s\n", TerminalText(DescribeInstallerEnd(end), false).c_str());
    if (!end.kept && !end.problem.empty()) {
      std::fprintf(stderr, "%s: %s\n", ProgramName(), TerminalText(DescribeInstallerEnd(end), false).c_str());
    }
  }
  InstallerDirectoryFinish(const InstallerDirectoryFinish&) = delete;
  bool extracted = false;  // only what was extracted is kept
  InstallerDirectoryFinish& operator=(const InstallerDirectoryFinish&) = delete;

 private:
  InstallerFlags installer_;
  bool quiet_;
};

// Says what runs before its own output.
void AnnounceCommand(const char* command) {
  std::printf("Starting: %s\n", TerminalText(command, false).c_str());
  std::fflush(stdout);
}

// The program's state as the extraction finds it from the dialogs, filled from the
// command line instead: the configuration's flags, who answers, and how the copy is watched.
void ReadyForExtraction(const Options& options, const StubConfig& config) {
  InstanceHandle = win::ProgramInstance();
  ActiveFlags = config.flags;
  theConfig = &config;
  theTerminalAttached = host::HasTerminal();
  theOverwriteChoice = options.overwrite;
  theSameOwner = options.sameOwner;
  host::CatchInterrupts();
  WatchCopies(!options.quiet && host::ErrorIsTerminal(), host::ErrorColumns());
  SetExtractionClient(&kCommandLineExtraction);
}

// The symbolic links a host that makes none (Windows) left out, named on one line.
void ReportLinksLeftOut(const TreeRunReport& report) {
  if (report.linksLeftOut.empty()) return;
  std::fprintf(stderr, "%s: symbolic links are not made on this system; left out:", ProgramName());
  for (const std::string& link : report.linksLeftOut) std::fprintf(stderr, " %s", TerminalText(link, false).c_str());
  std::fprintf(stderr, "\n");
}

// "DIR/": where the files went, as the person named it, ending in a separator of the
// kind it uses (a backslash for a Windows path written with them).
std::string AsDirectory(std::string path) {
  const bool backslashes = path.find('\\') != std::string::npos && path.find('/') == std::string::npos;
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += backslashes ? '\\' : '/';
  return TerminalText(path, false);
}

// An extraction says where its files went: a single entry names its file; a tree says
// how many of its files are in place, whatever became of the rest, and how many stood
// there already and were kept: on success on the standard output, otherwise with the
// failure.
void ReportFilesExtracted(StatusCode status, const Options& options, const EntrySeen& entry,
                          const TreeRunReport& report, const std::string& destination) {
  ReportLinksLeftOut(report);
  const std::string kept =
      report.filesKept == 0 ? "" : "; " + FilesCounted(report.filesKept) + " kept as " + (report.filesKept == 1 ? "it was" : "they were");
  if (status == Ok) {
    if (!options.quiet) {
      const std::string what = entry.summary.tree ? FilesCounted(report.filesDone) : TerminalText(entry.name, false);
      std::printf("%s extracted into %s%s\n", what.c_str(), AsDirectory(destination).c_str(), kept.c_str());
    }
    return;
  }
  if (!entry.summary.tree) return;
  std::fprintf(stderr, "%s: %u of %s extracted", ProgramName(), static_cast<unsigned>(report.filesDone),
               FilesCounted(report.files).c_str());
  if (!report.entry.empty()) std::fprintf(stderr, "; stopped at %s", TerminalText(report.entry, false).c_str());
  if (!report.reason.empty()) std::fprintf(stderr, " (%s)", report.reason.c_str());
  std::fprintf(stderr, "%s\n", kept.c_str());
}

void AddSize(const ListedEntry& entry, void* total) { *static_cast<std::uint64_t*>(total) += entry.size; }

// The bytes the progress line runs over: the selection's files, or the whole archive's.
std::uint64_t SelectedSize(const Options& options, const ArchiveSummary& archive) {
  if (options.names.empty()) return archive.totalSize;
  TreeSelection counting(NamesOf(options.names));
  std::uint64_t total = 0;
  if (ListArchive(AddSize, &total, &counting) != Ok) return archive.totalSize;
  return total;
}

}  // namespace

int Extract(const Options& options) {
  // An archive that can never be extracted (its layout, a name, its configuration) is
  // refused before anything is asked or made, as --check refuses it.
  EntrySeen entry;
  if (StatusCode status = SeeEntry(entry)) return ReportUnseen(status, entry);
  if (!EncryptedAsRequired(options, entry.summary)) return kNotEncrypted;
  // A single entry is taken whole or not at all: a name must be its own.
  TreeSelection selection(NamesOf(options.names));
  if (!entry.summary.tree && !selection.Takes(entry.name)) {
    ReportUnmatched(selection);
    return kNameNotFound;
  }
  const StubConfig& config = entry.config.config;
  ReadyForExtraction(options, config);
  if (options.keep) AskToKeepInstallerDirectory();
  // Nothing was run with --noexec: the private directory stays for the person to use.
  if (options.exec == Choice::No) AskToKeepInstallerDirectory();
  InstallerDirectoryFinish finish(config.installer, options.quiet);
  // A password file named relative to where the program was started is read before
  // the destination becomes the current directory.
  std::string password;
  if (!TakePassword(options, entry.summary, password)) return host::InterruptArrived() ? Cancelled & 0xFF : kNoPassword;
  std::string destination;
  if (!EnterDestination(options, config, destination)) {
    win::WipeSecret(password);
    return CreateFailed & 0xFF;
  }
  bool noPassword = false;
  PushProgress(SelectedSize(options, entry.summary));
  TreeRunReport report;
  StatusCode status = ExtractWithPassword(options, entry.summary, password, noPassword, report, selection);
  PopProgress();
  EndProgressLine();
  finish.extracted = status == Ok;
  if (entry.summary.tree && status == CreateFailed && report.reason.empty() && !report.entry.empty()) {
    report.reason = WhatStandsAt(report.entry);
  }
  if (status != BadPassword) ReportFilesExtracted(status, options, entry, report, destination);
  // Named while the destination is still held; a tree's run has said it above.
  const std::string why = entry.summary.tree ? report.problem : FailureReason(status, "", report, false);
  // A run that extracted nothing takes back the directories it made.
  if (status != Ok) EndDestinationRun(false);
  // Ctrl-C stops whatever comes next as well: another prompt, or the command. A file
  // already in place stays there, and says so.
  const bool encrypted = entry.summary.encrypted;
  if (host::InterruptArrived()) return status == Ok ? ReportSuccess(options.quiet, encrypted) : Cancelled & 0xFF;
  if (noPassword) return kNoPassword;
  if (status == BadPassword && KeyGiven(options)) return ReportWrongKey();
  // --exec given waits for the command and ends with its status; started by default,
  // the command is left to run on its own. An installer always waits for its command.
  int commandStatus = 0;
  if (status == Ok && ShouldStartCommand(options, config)) {
    void (*announce)(const char*) = options.quiet ? nullptr : AnnounceCommand;
    status = IsInstaller(config)          ? RunInstallerCommand(config.command, commandStatus, announce)
             : options.exec == Choice::Yes ? RunCommandToEnd(config.command, commandStatus, announce)
                                           : StartCommand(config.command, announce);
  }
  EndDestinationRun(true);
  if (status != Ok) return ReportFailureWhy(status, why, encrypted);
  if (commandStatus != 0) {
    std::fprintf(stderr, "%s: the command %s exited with status %d\n", ProgramName(),
                 TerminalText(config.command, false).c_str(), commandStatus);
    return commandStatus;
  }
  // A name that took nothing is said after what the others took is in place.
  if (ReportUnmatched(selection)) return kNameNotFound;
  return ReportSuccess(options.quiet, encrypted);
}

void UseConfigForCheck(const StubConfig& config) {
  theConfig = &config;
  SetExtractionClient(&kCommandLineExtraction);
}

int ReportFailureWhy(StatusCode status, const std::string& why, bool encrypted) {
  if (why.empty()) return ReportFailure(status, encrypted);
  ReportFailureAt(status, TerminalText(why, false));
  return status & 0xFF;
}

}  // namespace command_line
