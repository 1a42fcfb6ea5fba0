// The archive's entry as the modes that decrypt it first learn it: whether it asks for a
// password, and its name and size for the report.
#pragma once

#include <string>

#include "archive/records.h"
#include "common/status.h"

namespace command_line {

struct EntrySeen {
  EntryHeader header;
  std::string name;
};

// The entry, read by a walk of its own before the one that decrypts it.
StatusCode SeeEntry(EntrySeen& entry);

}  // namespace command_line
