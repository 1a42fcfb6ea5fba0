// Which message, and in which kind of box, tells the user about a final status.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "resources/ids.h"

inline constexpr std::uint16_t kNoMessage = 0;

struct StatusMessage {
  std::uint16_t textId = kNoMessage;  // string table id; kNoMessage for a status shown to no one
  std::uint16_t style = 0;
};

// The message for a final status: a pure function of the code. 125 (the user's own
// choice) has none; codes without a message of their own share string 11.
StatusMessage MessageForStatus(StatusCode status);

// The message for a final status once the archive is known: as MessageForStatus, but an
// archive that was never encrypted says that its files were extracted, not decrypted.
StatusMessage MessageForOutcome(StatusCode status, bool encrypted);
