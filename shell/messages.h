// Every message the user sees: strings loaded for the moment, boxes under the common caption,
// the final status, the overwrite question and the status label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/extraction_client.h"
#include "common/status.h"
#include "platform/user/types.h"
#include "resources/ids.h"


// A copy of string id in a new local block (LocalFree it), or null when the string is
// missing or empty or there is no memory. At most 1023 characters are kept.
char* LoadStringCopy(int id);

// Shows string textId under the caption (string 4) with the style; the button pressed,
// or 0 when no box could be shown. A string that cannot be loaded shows as empty.
int ShowMessage(win::HWND owner, int textId, std::uint16_t style);

// As ShowMessage, with reason (which path, and why) on a line of its own below the
// string's text; the string alone when reason is empty.
int ShowMessageWithReason(win::HWND owner, int textId, std::uint16_t style, const std::string& reason);

// The string's text with reason below it, as ShowMessageWithReason shows it.
std::string TextWithReason(int textId, const std::string& reason);

// Shows the message for a final status and returns the button pressed; 125 shows
// nothing and returns 125. An archive that is not encrypted says extracted, not
// decrypted (MessageForOutcome). A reason goes below the message (ShowMessageWithReason).
int ShowStatus(win::HWND owner, StatusCode status, bool encrypted = true, const std::string& reason = {});

// Asks whether the existing file name may be replaced (owner: the main dialog); for one
// of many files, with answers for all the rest too. Replace without asking when
// NoOverwritePrompt is active.
OverwriteAnswer ConfirmOverwrite(const char* name, bool forMany);

// The overwrite question (string 13) with the name in its place, cut to size bytes.
void FormatOverwriteQuestion(const char* name, char* out, std::size_t size);

// Names the file being written in the main dialog's status label: "Decrypting", or
// for an archive that is not encrypted, "Extracting".
void ShowDecryptingLabel(const char* name);
void ShowExtractingLabel(const char* name);

// The status label says the password is being checked, painted at once: the key's
// derivation that follows lets no message through.
void ShowCheckingPasswordLabel();
