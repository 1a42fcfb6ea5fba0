// The dialogs' side of extraction: the table of operations that extraction asks (archive/extraction_client.h).
#pragma once

#include "archive/extraction_client.h"

// The main dialog's answers: the overwrite question in a message box, the status label,
// the progress bar with the messages pumped, and the run's destination.
extern const ExtractionClient kDialogExtraction;
// The same for an archive that is not encrypted, whose label says extracting instead.
extern const ExtractionClient kDialogPlainExtraction;

// Makes the dialogs' table (for an archive that is encrypted or not) the one extraction asks.
void UseDialogExtraction(bool encrypted = true);
