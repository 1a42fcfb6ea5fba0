// The archive as every mode of the command line first learns it: judged as a whole (its
// layout, its names, the configuration in front of it) before any password is asked,
// so that listing, checking, describing and extracting refuse the same files.
#pragma once

#include <string>

#include "archive/archive_actions.h"
#include "archive/records.h"
#include "common/status.h"
#include "shell/stub_config.h"

namespace command_line {

struct EntrySeen {
  ArchiveSummary summary;
  bool archiveFound = false;  // the layout and names were judged good
  EntryHeader header;         // a single entry's, with its name
  std::string name;
  StubConfigCopy config;      // the configuration in the image before the archive
  std::string problem;        // why the names, the catalogue or the configuration were refused
};

// The archive, read by a pass of its own before the one that decrypts it: SummarizeArchive's
// judgement, then the configuration (ReadProgramFileConfig), which must lie before it.
StatusCode SeeEntry(EntrySeen& entry);

// Says why the archive could not be seen: the status's message, and what the
// judgement found when it found something. The exit code.
int ReportUnseen(StatusCode status, const EntrySeen& entry);

}  // namespace command_line
