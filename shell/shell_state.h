// The shell's process-wide state: single instances, all zero when the program starts.
#pragma once

#include <cstdint>

#include "destination/directory.h"  // WindowsVersion
#include "platform/kernel/types.h"
#include "platform/user/types.h"
#include "shell/stub_config.h"

// A strong archive's 255 bytes and the zero; a legacy archive's box keeps 31 of them.
inline constexpr std::size_t kPasswordBufferSize = 256;

extern win::HINSTANCE InstanceHandle;       // set once at task start
extern const StubConfig* LoadedConfig;      // the configuration, read once at start-up
extern StubFlags ActiveFlags;               // the configuration's flags, copied when the main dialog starts
extern win::HWND MainDialogWindow;          // owner of the overwrite question; holds the progress bar
extern char* PasswordBuffer;                // the extraction's password buffer, kPasswordBufferSize bytes
extern std::uint8_t CancelRequested;        // non-zero once the user has confirmed Cancel
extern std::uint8_t BusyCount;              // Start handlers running
