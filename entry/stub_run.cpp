// The stub's command line.
//
//   varkstone-stub --list [--long] [ARCHIVE]   one line per entry, as the contents list shows it
//   varkstone-stub --check [ARCHIVE]   read the whole content through the pipeline, write nothing
//   varkstone-stub --info  [ARCHIVE]   the configuration the builder stored: flags, title, command, message
//   varkstone-stub --target DIR | --extract [ARCHIVE]   extract into DIR or the configured destination
//
// ARCHIVE defaults to the program's own file, so an archive can check itself. Every
// failure prints the same message that the dialogs would show for its status, and
// where a path or the system's reason says more, those too. Messages name the
// program as it was invoked: an archive's own name, usually.
#include "entry/stub_run.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/archive_actions.h"
#include "entry/stub_entry.h"
#include "entry/stub_extract.h"
#include "entry/stub_options.h"
#include "entry/stub_output.h"
#include "shell/failure_reason.h"
#include "entry/stub_password.h"
#include "entry/stub_signature.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/secrets.h"
#include "shell/stub_config.h"
#include "shell/terminal_text.h"

namespace command_line {
namespace {

constexpr int kUsageError = 64;

// An archive named on the command line must be a regular file that can be opened: a
// FIFO would block every mode in the open, and a device such as /dev/zero never ends.
// Its path and the system's reason say more than "corrupted" would.
bool ArchiveCanBeRead(const char* archive) {
  const std::string problem = host::RegularFileProblem(win::HostPath(archive).c_str());
  if (problem.empty()) return true;
  std::fprintf(stderr, "%s: cannot open %s (%s)\n", ProgramName(), TerminalText(archive, false).c_str(),
               problem.c_str());
  return false;
}

// The archive's file: the one named, or the program's own.
std::string ProgramFile() {
  char path[win::kPathSize];
  win::GetModuleFileName(win::ProgramInstance(), path, win::kPathSize);
  return path;
}

// --verify: an archive that checks itself is said to prove nothing.
int Verify(const Options& options) {
  if (options.archive == nullptr) {
    std::fprintf(stderr, "%s: note: an archive that checks itself proves nothing, since a forger replaces it "
                         "whole; check it with a varkstone-stub you trust\n", ProgramName());
  }
  return VerifyArchive(ProgramFile().c_str(), options.signerKey);
}

// Whether the file at path (null: the program's own) carries an archive, one refused
// for what it holds included: an archive's own program takes an argument for an entry's
// name unless it names another archive, as the bare stub takes its first for one.
bool CarriesAnArchive(const char* path) {
  if (path != nullptr && !host::RegularFileProblem(win::HostPath(path).c_str()).empty()) return false;
  win::SetModuleFileNameOverride(path);
  ArchiveSummary summary;
  std::string problem;
  const StatusCode status = SummarizeArchive(summary, &problem);
  win::SetModuleFileNameOverride(nullptr);
  return status == Ok || !problem.empty();
}

// A tree's check names every damaged file, one a line, then the first one's failure
// and how many of the files are intact.
int ReportTreeCheckFailure(StatusCode status, const TreeRunReport& report) {
  if (report.entry.empty()) return ReportFailureWhy(status, report.problem);
  for (const std::string& damaged : report.damaged) {
    std::fprintf(stderr, "%s: %s: damaged\n", ProgramName(), TerminalText(damaged, false).c_str());
  }
  const std::size_t count = report.damaged.empty() ? 1 : report.damaged.size();
  ReportFailureAt(status, "in " + TerminalText(report.entry, false) + (count > 1 ? " and " + std::to_string(count - 1) + " more" : "") +
                              ", " + std::to_string(report.filesDone) + " of " + FilesCounted(report.files) +
                              " intact");
  return status & 0xFF;
}

// What --check says after OK of an archive that is not encrypted.
const char* EncryptionNote(const ArchiveSummary& summary) {
  return summary.encrypted ? "" : "; the archive is not encrypted";
}

int Check(const Options& options) {
  EntrySeen entry;
  if (StatusCode status = SeeEntry(entry)) return ReportUnseen(status, entry);
  if (!EncryptedAsRequired(options, entry.summary)) return kNotEncrypted;

  // A strong archive's check covers the configuration in front of it, as its extraction does.
  if (entry.summary.strong) UseConfigForCheck(entry.config.config);
  std::string password;
  if (!TakePassword(options, entry.summary, password)) return kNoPassword;
  TreeRunReport report;
  const StatusCode status = CheckArchive(password.data(), report);
  win::WipeSecret(password);
  if (status == BadPassword && KeyGiven(options)) return ReportWrongKey();
  if (entry.summary.tree) {
    if (status != Ok) return ReportTreeCheckFailure(status, report);
    if (options.quiet) return 0;
    std::printf("%s: OK, %llu bytes intact%s\n", FilesCounted(report.filesDone).c_str(),
                static_cast<unsigned long long>(report.bytesDone), EncryptionNote(entry.summary));
    return 0;
  }
  if (status != Ok) return ReportFailure(status);
  if (options.quiet) return 0;
  PrintText(entry.name.c_str(), false);
  std::printf(": OK, %u bytes intact%s\n", static_cast<unsigned>(entry.header.fileSize), EncryptionNote(entry.summary));
  return 0;
}

void ListNothing(const ListedEntry&, void*) {}

int List(const Options& options) {
  bool longForm = options.longListing;
  EntrySeen entry;
  if (StatusCode status = SeeEntry(entry)) return ReportUnseen(status, entry);
  if (longForm && !options.quiet) PrintEncryption(entry.summary);
  TreeSelection selection(NamesOf(options.names));
  // Quiet, the entries are walked all the same, so that a damaged listing or a name
  // that takes nothing still says so.
  const StatusCode status = ListArchive(options.quiet ? ListNothing : PrintEntry, &longForm, &selection);
  if (status != Ok) return ReportFailure(status);
  return ReportUnmatched(selection) ? kNameNotFound : 0;
}

// The configuration as the dialogs would use it, read from the file as the builder
// left it; for a tree, how many entries it holds; for any archive, its encryption. An
// archive the other modes refuse is refused here too, with the reason; a file that
// carries none (the bare stub) still shows the configuration it holds. A strong archive
// authenticates its configuration, but only the password makes that sure: without it,
// the configuration is compared with the one the key record names, and one that
// differs is reported as not the archive's.
int Info() {
  EntrySeen entry;
  StatusCode status = SeeEntry(entry);
  if (status != Ok && !entry.archiveFound && entry.problem.empty()) {
    status = ReadProgramFileConfig(entry.config, &entry.problem);
    if (status != Ok) return ReportUnseen(status, entry);
    PrintConfiguration(entry.config.config);
    return 0;
  }
  if (status != Ok) return ReportUnseen(status, entry);
  if (entry.summary.tree) PrintEntryCount(entry.summary);
  PrintEncryption(entry.summary);
  bool forged = false;
  if (entry.summary.strong) {
    std::uint8_t digest[32];
    DigestStubConfig(entry.config.config, digest);
    forged = std::memcmp(digest, entry.summary.configDigest, sizeof digest) != 0;
    std::printf("Configuration: %s\n", forged ? "not the one this archive was made with; it will not be extracted"
                                               : "the archive's own, authenticated once the password is checked");
  }
  PrintSignatureClaim(ProgramFile().c_str());
  PrintConfiguration(entry.config.config);
  if (forged) {
    return ReportFailureWhy(BadArchive, "the stub's configuration is not the one the archive was made with");
  }
  return 0;
}

}  // namespace

int RunStubCommandLine(int argc, char** argv) {
  NameProgram(argc > 0 ? argv[0] : nullptr);
  UseHostPathsInReasons();
  Options options;
  if (!ParseOptions(argc, argv, options)) return kUsageError;
  if (!options.names.empty()) {
    const bool firstIsArchive =
        !TakesNames(options) || !CarriesAnArchive(nullptr) || CarriesAnArchive(options.names.front());
    if (!SeparateArchive(options, firstIsArchive)) return kUsageError;
  }
  if (options.archive != nullptr) win::SetModuleFileNameOverride(options.archive);
  const bool readsArchive = options.mode != Mode::Help && options.mode != Mode::Version && options.mode != Mode::None;
  if (readsArchive && options.archive != nullptr && !ArchiveCanBeRead(options.archive)) return BadArchive & 0xFF;
  if (readsArchive && options.requireSignature && options.mode != Mode::Verify &&
      !RequireSignature(ProgramFile().c_str(), options.signerKey)) {
    return kSignatureRefused;
  }
  switch (options.mode) {
    case Mode::Help: PrintHelp(); return 0;
    case Mode::Version: std::printf("%s %s\n", ProgramName(), VARKSTONE_VERSION); return 0;
    case Mode::List: return List(options);
    case Mode::Check: return Check(options);
    case Mode::Info: return Info();
    case Mode::Verify: return Verify(options);
    case Mode::Extract: return Extract(options);
    case Mode::None: break;
  }
  if (options.archive != nullptr) {
    UsageError("say what to do with ", options.archive);
    return kUsageError;
  }
  std::fprintf(stderr, "%s: no display is available for the dialogs; use --list, --check, --info, --target or --extract (see --help)\n",
               ProgramName());
  return 1;
}

}  // namespace command_line
