// What the stub's command line says, and the program's name it says it with.
#include "entry/stub_output.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel/module.h"
#include "platform/kernel/strings.h"
#include "shell/contents_line.h"
#include "shell/status_message.h"
#include "shell/terminal_text.h"

namespace command_line {
namespace {

// The name the program was invoked by, for every message it prints.
std::string theProgram = "varkstone-stub";

// The message the dialogs would show for a status; empty for none.
std::string StatusText(StatusCode status) {
  char text[1024] = "";
  const StatusMessage message = MessageForStatus(status);
  if (message.textId != kNoMessage) win::LoadString(win::ProgramInstance(), message.textId, text, sizeof text);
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

int ReportFailure(StatusCode status) {
  const std::string text = StatusText(status);
  if (!text.empty()) std::fprintf(stderr, "%s: %s\n", ProgramName(), text.c_str());
  return status & 0xFF;
}

void ReportFailureAt(StatusCode status, const std::string& detail) {
  std::fprintf(stderr, "%s: %s (%s)\n", ProgramName(), StatusText(status).c_str(), detail.c_str());
}

int ReportSuccess(bool quiet) {
  if (quiet) return 0;
  char text[1024] = "";
  win::LoadString(win::ProgramInstance(), MessageForStatus(Ok).textId, text, sizeof text);
  std::printf("%s\n", text);
  return 0;
}

void PrintText(const char* text, bool lineBreaks) { std::fputs(TerminalText(text, lineBreaks).c_str(), stdout); }

// A hostile archive's name may hold control characters, line breaks included: they are
// shown, not obeyed.
StatusCode PrintEntry(win::HFILE, const EntryHeader& header, const char* name, void*) {
  char line[kContentsLineSize];
  FormatContentsLine(name, header.fileSize, line);
  PrintText(line, false);
  std::printf("\n");
  return Ok;
}

void PrintConfiguration(const StubConfig& config) {
  PrintFlags(config.storedFlags);
  std::printf("Title:   ");
  PrintText(config.title);
  std::printf("\nCommand: ");
  PrintText(config.command);
  std::printf("\nMessage:\n");
  PrintText(config.message);
  std::printf("\n");
}

}  // namespace command_line
