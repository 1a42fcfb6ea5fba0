// The message for each final status.
#include "shell/status_message.h"

// One switch pairs each status with a string id and a box style; EndOfData falls through to
// BadArchive's message 8, and Ok alone gets the information style.
StatusMessage MessageForStatus(StatusCode status) {
  switch (status) {
    case Cancelled: return {kNoMessage, 0};
    case BadPassword: return {5, kStyleRetryCancelExclamation};
    case NoMemory: return {6, kStyleOkExclamation};
    case DiskFull: return {7, kStyleOkExclamation};
    case EndOfData:
    case BadArchive: return {8, kStyleOkExclamation};
    case CreateFailed: return {9, kStyleOkExclamation};
    case ExecFailed: return {10, kStyleOkExclamation};
    case Ok: return {12, kStyleOkInformation};
    default: return {11, kStyleOkExclamation};
  }
}

StatusMessage MessageForOutcome(StatusCode status, bool encrypted) {
  if (!encrypted && status == Ok) return {kExtractedString, kStyleOkInformation};
  if (!encrypted && status == ExecFailed) return {kExtractedNoCommandString, kStyleOkExclamation};
  return MessageForStatus(status);
}
