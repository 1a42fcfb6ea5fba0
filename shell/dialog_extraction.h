// The dialogs' side of extraction: the table of operations that extraction asks (archive/extraction_client.h).
#pragma once

#include "archive/extraction_client.h"

// The main dialog's answers: the overwrite question in a message box, the status label,
// the progress bar with the messages pumped, and the run's destination.
extern const ExtractionClient kDialogExtraction;

// Makes the dialogs' table the one extraction asks.
void UseDialogExtraction();
