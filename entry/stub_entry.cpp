// The archive as every mode of the command line first learns it.
#include "entry/stub_entry.h"

#include "archive/walk.h"
#include "entry/stub_output.h"
#include "shell/failure_reason.h"
#include "shell/terminal_text.h"

namespace command_line {
namespace {

// The header is needed for the password question (only encrypted entries ask) and
// for the report, so the check walks twice, as the extraction does.
StatusCode RememberEntry(win::HFILE, const EntryHeader& header, const char* name, void* context) {
  auto& seen = *static_cast<EntrySeen*>(context);
  seen.header = header;
  seen.name = name;
  return Ok;
}

}  // namespace

StatusCode SeeEntry(EntrySeen& entry) {
  if (StatusCode status = SummarizeArchive(entry.summary, &entry.problem)) return status;
  if (!entry.summary.tree) {
    if (StatusCode status = WalkArchive(RememberEntry, &entry)) return status;
  }
  entry.archiveFound = true;
  return ReadProgramFileConfig(entry.config, &entry.problem);
}

int ReportUnseen(StatusCode status, const EntrySeen& entry) {
  const std::string why = WhyUnseen(status, entry.problem);
  if (why.empty()) return ReportFailure(status);
  ReportFailureAt(status, TerminalText(why, false));
  return status & 0xFF;
}

}  // namespace command_line
