// What the stub's command line says: the program's name in every message, the messages
// the dialogs would show for a status, and the archive's texts, shown and never obeyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_actions.h"
#include "archive/records.h"
#include "common/status.h"
#include "platform/kernel/types.h"
#include "shell/stub_config.h"

namespace command_line {

// The name the program was invoked by, for its messages: argv[0]'s last component
// (an archive's own name, usually), its control characters escaped; "varkstone-stub"
// when argv[0] is missing or empty.
std::string InvokedName(const char* argv0);

// Names the program in every message that follows, as InvokedName(argv0) tells it.
void NameProgram(const char* argv0);
// The name every message starts with.
const char* ProgramName();

// Says a usage error, problem followed by argument, on stderr; always false.
bool UsageError(const char* problem, const char* argument);

// The final status as the user learns of it: the message the dialogs would show (for
// an archive that is not encrypted, one that says extracted, MessageForOutcome). The
// exit code for it: the status's low 8 bits.
int ReportFailure(StatusCode status, bool encrypted = true);
// The status's message, with what went wrong where; one line.
void ReportFailureAt(StatusCode status, const std::string& detail);
// The message of a good extraction, unless quiet: decrypted, or for an archive that is
// not encrypted, extracted; the exit code 0.
int ReportSuccess(bool quiet, bool encrypted);

// "1 file", "2 files".
std::string FilesCounted(std::uint32_t count);

// The names of entries the command line gives, for a selection (tree_selection.h).
std::vector<std::string> NamesOf(const std::vector<const char*>& names);

// Says of each name that took no entry that it is not in the archive; whether any.
bool ReportUnmatched(const TreeSelection& selection);

// A text from the archive as it is, but for the control characters, which are shown
// as \xNN (terminal_text.h); line breaks only where the text may have them.
void PrintText(const char* text, bool lineBreaks = true);

// A visitor for --list (context: a bool, the long form): the entry's line as the
// Contents dialog shows it, or its size in bytes, mode, time (UTC) and name.
void PrintEntry(const ListedEntry& entry, void* longForm);

// The line of --info for a tree: how many entries, files and bytes.
void PrintEntryCount(const ArchiveSummary& summary);

// How the archive's content is encrypted, as --info and --list --long name it: "none"
// with what that means, "DES, 40-bit key (legacy)" or "XChaCha20-Poly1305, Argon2id
// m=64 MiB t=2".
std::string EncryptionText(const ArchiveSummary& summary);
// Its line: "Encryption: " and the text.
void PrintEncryption(const ArchiveSummary& summary);

// The configuration of --info: the flags, each by name, the title, the command and the message.
void PrintConfiguration(const StubConfig& config);

}  // namespace command_line
