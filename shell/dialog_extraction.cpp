// The dialogs' side of extraction.
#include "shell/dialog_extraction.h"

#include "destination/progress_stack.h"
#include "destination/run_destination.h"
#include "shell/messages.h"
#include "shell/progress.h"

const ExtractionClient kDialogExtraction = {ConfirmOverwrite, ShowDecryptingLabel,      PushProgress,
                                            PopProgress,      AdvanceProgress,          HeldDestination,
                                            OpenDestinationDirectory, ShowCheckingPasswordLabel};

const ExtractionClient kDialogPlainExtraction = {ConfirmOverwrite, ShowExtractingLabel,      PushProgress,
                                                 PopProgress,      AdvanceProgress,          HeldDestination,
                                                 OpenDestinationDirectory, ShowCheckingPasswordLabel};

void UseDialogExtraction(bool encrypted) {
  SetExtractionClient(encrypted ? &kDialogExtraction : &kDialogPlainExtraction);
}
