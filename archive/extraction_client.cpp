// The client that extraction asks.
#include "archive/extraction_client.h"

namespace {

OverwriteAnswer KeepTheFile(const char*, bool) { return OverwriteAnswer::Keep; }
void ShowNothing(const char*) {}
void NoRange(std::uint64_t) {}
void NoRangeToClose() {}
StatusCode GoOn(std::uint32_t) { return Ok; }
win::HDIR NoDirectory() { return win::HDIR_ERROR; }
void ShowNoWait() {}
bool NoConfiguration(std::uint8_t*) { return false; }

// Without a front end there is nobody to ask and nowhere chosen to write.
constexpr ExtractionClient kNoClient = {KeepTheFile, ShowNothing, NoRange,    NoRangeToClose,
                                        GoOn,        NoDirectory, NoDirectory, ShowNoWait,
                                        NoConfiguration};

const ExtractionClient* theClient = nullptr;

}  // namespace

void SetExtractionClient(const ExtractionClient* client) { theClient = client; }

const ExtractionClient& TheExtractionClient() { return theClient != nullptr ? *theClient : kNoClient; }

StatusCode AdvanceProgressBy(std::uint64_t bytes) {
  constexpr std::uint64_t kStep = 1u << 30;
  while (bytes > 0) {
    const std::uint64_t step = bytes < kStep ? bytes : kStep;
    if (StatusCode status = TheExtractionClient().AdvanceProgress(static_cast<std::uint32_t>(step))) return status;
    bytes -= step;
  }
  return Ok;
}

StatusCode AskToReplace(const char* name, OverwriteMemory* many) {
  if (many != nullptr && many->answeredForAll) return many->replaceAll ? Ok : Cancelled;
  const OverwriteAnswer answer = TheExtractionClient().ConfirmOverwrite(name, many != nullptr);
  const bool forAll = answer == OverwriteAnswer::ReplaceAll || answer == OverwriteAnswer::KeepAll;
  const bool replace = answer == OverwriteAnswer::Replace || answer == OverwriteAnswer::ReplaceAll;
  if (many != nullptr && forAll) {
    many->answeredForAll = true;
    many->replaceAll = replace;
  }
  return replace ? Ok : Cancelled;
}
