// The shell's process-wide state.
#include "shell/shell_state.h"

// Defines the single instances through which start-up, the dialogs and the message pump share
// state.
win::HINSTANCE InstanceHandle = nullptr;
const StubConfig* LoadedConfig = nullptr;
StubFlags ActiveFlags = 0;
win::HWND MainDialogWindow = nullptr;
char* PasswordBuffer = nullptr;
std::uint8_t CancelRequested = 0;
std::uint8_t BusyCount = 0;
