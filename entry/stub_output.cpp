// What the stub's command line says, and the program's name it says it with.
#include "entry/stub_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kernel/module.h"
#include "platform/kernel/strings.h"
#include "shell/contents_line.h"
#include "shell/progress_line.h"
#include "shell/status_message.h"
#include "shell/terminal_text.h"

namespace command_line {
namespace {

// The name the program was invoked by, for every message it prints.
std::string theProgram = "varkstone-stub";

// The message the dialogs would show for a status; empty for none.
std::string StatusText(StatusCode status, bool encrypted = true) {
  char text[1024] = "";
  const StatusMessage message = MessageForOutcome(status, encrypted);
  if (message.textId != kNoMessage) win::LoadString(win::ProgramInstance(), message.textId, text, sizeof text);
  // There is no Cancel to click here: the message's first sentence says it all.
  if (status == BadPassword) {
    if (char* rest = std::strstr(text, "  ")) *rest = '\0';
  }
  return text;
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

}  // namespace

std::string InvokedName(const char* argv0) {
  if (argv0 == nullptr || argv0[0] == '\0') return "varkstone-stub";
  const char* slash = std::strrchr(argv0, '/');
  return TerminalText(slash != nullptr && slash[1] != '\0' ? slash + 1 : argv0, false);
}

void NameProgram(const char* argv0) { theProgram = InvokedName(argv0); }

const char* ProgramName() { return theProgram.c_str(); }

bool UsageError(const char* problem, const char* argument) {
  std::fprintf(stderr, "%s: %s%s (see --help)\n", ProgramName(), problem, argument);
  return false;
}

int ReportFailure(StatusCode status, bool encrypted) {
  const std::string text = StatusText(status, encrypted);
  if (!text.empty()) std::fprintf(stderr, "%s: %s\n", ProgramName(), text.c_str());
  return status & 0xFF;
}

void ReportFailureAt(StatusCode status, const std::string& detail) {
  std::fprintf(stderr, "%s: %s (%s)\n", ProgramName(), StatusText(status).c_str(), detail.c_str());
}

int ReportSuccess(bool quiet, bool encrypted) {
  if (!quiet) std::printf("%s\n", StatusText(Ok, encrypted).c_str());
  return 0;
}

std::string FilesCounted(std::uint32_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

std::vector<std::string> NamesOf(const std::vector<const char*>& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

bool ReportUnmatched(const TreeSelection& selection) {
  const std::vector<std::string> unmatched = selection.Unmatched();
  for (const std::string& name : unmatched) {
    std::fprintf(stderr, "%s: %s: not found in the archive\n", ProgramName(), TerminalText(name, false).c_str());
  }
  return !unmatched.empty();
}

void PrintText(const char* text, bool lineBreaks) { std::fputs(TerminalText(text, lineBreaks).c_str(), stdout); }

namespace {

// The mode as ls shows it; dashes where the archive records none (a single entry).
std::string ModeText(const ListedEntry& entry) {
  std::string text = entry.directory ? "d" : !entry.linkTarget.empty() ? "l" : "-";
  const char* letters = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) {
    const bool set = entry.hasModeAndTime && (entry.mode & (0400 >> bit)) != 0;
    text += set || !entry.linkTarget.empty() ? letters[bit] : '-';
  }
  if (entry.directory && (entry.mode & 01000) != 0) text.back() = text.back() == 'x' ? 't' : 'T';
  return text;
}

// The modification time in UTC, to the minute; dashes when none is recorded. The
// calendar is worked out here (days to a proleptic Gregorian date, in 400-year eras),
// as no one C library call does it for every time on both hosts.
std::string TimeText(const ListedEntry& entry) {
  if (!entry.hasModeAndTime) return "----------------";
  const std::int64_t seconds = entry.modifiedSeconds;
  const std::int64_t days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
  const std::int64_t secondOfDay = seconds - days * 86400;
  const std::int64_t shifted = days + 719468;  // from 0000-03-01
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const std::int64_t dayOfEra = shifted - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // March is 0
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[128];  // room for any 64-bit year the compiler cannot rule out
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay % 3600 / 60));
  return text;
}

}  // namespace

// A hostile archive's name may hold control characters, line breaks included: they are
// shown, not obeyed.
void PrintEntry(const ListedEntry& entry, void* longForm) {
  const std::string name(entry.name);
  if (*static_cast<bool*>(longForm)) {
    std::printf("%10llu %s %s ", static_cast<unsigned long long>(entry.size), ModeText(entry).c_str(),
                TimeText(entry).c_str());
    PrintText(name.c_str(), false);
    // A link's target is the archive's text, shown as a name is.
    if (!entry.linkTarget.empty()) {
      std::printf(" -> ");
      PrintText(std::string(entry.linkTarget).c_str(), false);
    }
    // Another name of a file before it, as tar lists one.
    if (!entry.linkedName.empty()) {
      std::printf(" link to ");
      PrintText(std::string(entry.linkedName).c_str(), false);
    }
    std::printf("%s\n", entry.directory ? "/" : "");
    return;
  }
  // The Contents dialog keeps its Kb; here the size reads as the progress line gives one.
  if (entry.directory) {
    char line[kContentsLineSize];
    FormatDirectoryLine(name, line);
    PrintText(line, false);
    std::printf("\n");
    return;
  }
  PrintText(name.c_str(), false);
  std::printf("\t%s\n", FormatByteCount(entry.size).c_str());
}

void PrintEntryCount(const ArchiveSummary& summary) {
  const unsigned directories = static_cast<unsigned>(summary.entries - summary.files);
  std::printf("Entries: %u (%s, %u %s), %llu bytes\n", static_cast<unsigned>(summary.entries),
              FilesCounted(summary.files).c_str(), directories, directories == 1 ? "directory" : "directories",
              static_cast<unsigned long long>(summary.totalSize));
}

std::string EncryptionText(const ArchiveSummary& summary) {
  if (!summary.encrypted) return "none (the archive is not encrypted: anyone who has it can read its files)";
  if (summary.strong) {
    const std::uint32_t memory = summary.kdfLimits.memoryKiB;
    const std::string amount = memory % kKiBPerMiB == 0 ? std::to_string(memory / kKiBPerMiB) + " MiB"
                                                        : std::to_string(memory) + " KiB";
    return "XChaCha20-Poly1305, Argon2id m=" + amount + " t=" + std::to_string(summary.kdfLimits.passes);
  }
  // The recorded length only sizes the key-check block: the key has 40 effective bits whatever it says.
  const std::string recorded =
      summary.keyBits == 40 ? "" : "; the archive records " + std::to_string(summary.keyBits) + " bits";
  return "DES, 40-bit key (legacy" + recorded + ")";
}

void PrintEncryption(const ArchiveSummary& summary) {
  std::printf("Encryption: %s\n", EncryptionText(summary).c_str());
}

void PrintConfiguration(const StubConfig& config) {
  PrintFlags(config.storedFlags);
  if (config.installer & RunAsInstaller) {
    std::printf("Installer: runs the command in a new private directory under TEMP, then %s it\n",
                (config.installer & KeepByDefault) ? "keeps" : "removes");
  }
  std::printf("Title:   ");
  PrintText(config.title);
  std::printf("\nCommand: ");
  PrintText(config.command);
  std::printf("\nMessage:\n");
  PrintText(config.message);
  std::printf("\n");
}

}  // namespace command_line
