// The archive as the modes that decrypt it first learn it: whether it asks for a
// password, and its name and size for the report.
#pragma once

#include <string>

#include "archive/archive_actions.h"
#include "archive/records.h"
#include "common/status.h"

namespace command_line {

struct EntrySeen {
  ArchiveSummary summary;
  EntryHeader header;  // a single entry's, with its name
  std::string name;
  std::string problem;  // why a tree's catalogue was refused
};

// The archive, read by a pass of its own before the one that decrypts it.
StatusCode SeeEntry(EntrySeen& entry);

// Says why the archive could not be seen: the status's message, and what the
// catalogue's check found when it found something. The exit code.
int ReportUnseen(StatusCode status, const EntrySeen& entry);

}  // namespace command_line
