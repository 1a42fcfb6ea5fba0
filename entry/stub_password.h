// The secret an encrypted entry needs, from where the options say: a password (a file,
// VARKSTONE_PASSWORD or a prompt) or a key that varkstone-recover found.
#pragma once

#include <string>

#include "archive/archive_actions.h"
#include "entry/stub_options.h"

namespace command_line {

// The exit code when no password could be had.
inline constexpr int kNoPassword = 1;
// The exit code when --require-encryption refuses an archive that is not encrypted.
inline constexpr int kNotEncrypted = 4;

// Whether the archive is encrypted as the options require; false, once said, when
// --require-encryption refuses it.
bool EncryptedAsRequired(const Options& options, const ArchiveSummary& archive);

// The password from its source, cut as the password box cuts it for this archive (31
// bytes, 255 for a strong one), or none for an unencrypted archive; false, once the
// reason is told, when there is none to be had (a key given for a strong archive
// among them: a key found by varkstone-recover is a legacy archive's).
bool TakePassword(const Options& options, const ArchiveSummary& archive, std::string& password);

// Says that a key given instead of a password (--key, --key-file) is not the archive's:
// the dialogs' message speaks of a password typed. The exit code, as for a wrong password.
int ReportWrongKey();

// How many passwords a run may try: 3 typed at a prompt, else the one of its source.
int PasswordAttempts(const Options& options, bool encrypted);

}  // namespace command_line
