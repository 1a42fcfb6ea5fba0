// The main dialog's destination field: its text, Browse, and the check made on Start.
#pragma once

#include "platform/user/types.h"

// Puts text in the destination field, focuses it and selects all of it.
void SetDestinationField(win::HWND mainDialog, const char* text);

// Lets the user choose a directory with the directory chooser (template 1536); on OK
// the field shows the directory chosen. Cancel leaves the field as it was.
void BrowseForDestination(win::HWND mainDialog);

// True when the field's text names a directory that exists (made on the user's
// request, with its missing parents) and has become the current drive and directory,
// held as the run's destination (run_destination.h); the run then ends with
// EndDestinationRun. False once the user has been told why not (a text too long to be
// a path among the reasons), or has declined to create it; nothing made is left then.
bool ValidateDestination(win::HWND mainDialog);

// For an installer, instead: makes its private directory under TEMP and holds it as the
// run's destination (installer.h). False once the user has been told why not: TEMP
// names no directory, or none can be made there.
bool EnterInstallerDestination(win::HWND mainDialog);
