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

#include <cstdio>
#include <string>

#include "archive/check.h"
#include "archive/walk.h"
#include "entry/stub_entry.h"
#include "entry/stub_extract.h"
#include "entry/stub_options.h"
#include "entry/stub_output.h"
#include "entry/stub_password.h"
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

int Check(const Options& options) {
  EntrySeen entry;
  if (StatusCode status = SeeEntry(entry)) return ReportFailure(status);

  std::string password;
  if (!TakePassword(options, CipherKindOf(entry.header) != 0, password)) return kNoPassword;
  const StatusCode status = WalkArchive(CheckEntry, password.data());
  win::WipeSecret(password);
  if (status != Ok) return ReportFailure(status);
  PrintText(entry.name.c_str(), false);
  std::printf(": OK, %u bytes intact\n", static_cast<unsigned>(entry.header.fileSize));
  return 0;
}

// The configuration as the dialogs would use it, read from the file as the builder
// left it.
int Info() {
  StubConfigCopy copy;
  if (StatusCode status = ReadProgramFileConfig(copy)) return ReportFailure(status);
  PrintConfiguration(copy.config);
  return 0;
}

}  // namespace

int RunStubCommandLine(int argc, char** argv) {
  NameProgram(argc > 0 ? argv[0] : nullptr);
  Options options;
  if (!ParseOptions(argc, argv, options)) return kUsageError;
  if (options.archive != nullptr) win::SetModuleFileNameOverride(options.archive);
  const bool readsArchive = options.mode != Mode::Help && options.mode != Mode::Version && options.mode != Mode::None;
  if (readsArchive && options.archive != nullptr && !ArchiveCanBeRead(options.archive)) return BadArchive & 0xFF;
  switch (options.mode) {
    case Mode::Help: PrintHelp(); return 0;
    case Mode::Version: std::printf("%s %s\n", ProgramName(), VARKSTONE_VERSION); return 0;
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
               ProgramName());
  return 1;
}

}  // namespace command_line
