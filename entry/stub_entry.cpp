// The archive's entry as the modes that decrypt it first learn it.
#include "entry/stub_entry.h"

#include "archive/walk.h"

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

StatusCode SeeEntry(EntrySeen& entry) { return WalkArchive(RememberEntry, &entry); }

}  // namespace command_line
