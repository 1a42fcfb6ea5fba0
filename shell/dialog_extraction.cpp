// The dialogs' side of extraction.
#include "shell/dialog_extraction.h"

#include "destination/progress_stack.h"
#include "destination/run_destination.h"
#include "shell/messages.h"
#include "resources/ids.h"
#include "shell/progress.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "shell/stub_config.h"

namespace {

// The configuration the dialogs act on: the one start-up loaded, or before it has, the
// one it would load.
bool DigestDialogsConfig(std::uint8_t digest[32]) {
  const StubConfig* config = LoadedConfig != nullptr ? LoadedConfig : LoadStubConfig(kConfigResource);
  if (config == nullptr) return false;
  DigestStubConfig(*config, digest);
  return true;
}

}  // namespace

const ExtractionClient kDialogExtraction = {ConfirmOverwrite, ShowDecryptingLabel,      PushProgress,
                                            PopProgress,      AdvanceProgress,          HeldDestination,
                                            OpenDestinationDirectory, ShowCheckingPasswordLabel, DigestDialogsConfig};

const ExtractionClient kDialogPlainExtraction = {ConfirmOverwrite, ShowExtractingLabel,      PushProgress,
                                                 PopProgress,      AdvanceProgress,          HeldDestination,
                                                 OpenDestinationDirectory, ShowCheckingPasswordLabel};

void UseDialogExtraction(bool encrypted) {
  SetExtractionClient(encrypted ? &kDialogExtraction : &kDialogPlainExtraction);
}
