// The headless driver: no screen; a script plays the person (platform/drivers/headless/script.h).
//
// The program selects it when the environment variable VARKSTONE_SCRIPT names a script
// file. The script is read once, when the driver is installed; a malformed line is a
// failure at once.
//
// Steps run when the program asks for input. While the program waits for input
// (GetMessage), the driver runs the steps up to the next one that gives input; a
// wait that is not met then can never be met, since nothing else can happen: that is a
// failure at once. While the program is busy and only polls (PeekMessage), the driver
// runs the steps that are ready, so that a click can reach it in the middle of its
// work; a wait that is not met keeps it polling until the wait timeout (10 seconds)
// has passed. An expect that does not hold, a wait that times out, and a program that
// waits for input after the last step are failures too.
//
// A failure goes to the failure handler with a message naming the step's line, what
// was expected and the active window's controls and texts. The default handler writes
// the message to stderr and ends the process with exit code 99. A handler that
// returns leaves the driver failed: from then on it gives no input, so GetMessage
// returns 0 and every modal loop ends.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace win::headless {

inline constexpr int kFailureExitCode = 99;
inline constexpr std::chrono::milliseconds kDefaultWaitTimeout{10000};

// Reads the script named by VARKSTONE_SCRIPT and installs the driver for it; false,
// with nothing installed, when the variable is unset or empty. A script that cannot
// be read or is malformed is a failure. At the end of the process, steps that never
// ran are a failure too.
bool InstallFromEnvironment();

// Installs the driver for the script text; false after
// reporting a failure when it is malformed.
bool InstallScript(std::string_view script);

// Takes the driver away again.
void Uninstall();

using FailureHandler = std::function<void(const std::string& message)>;
// Replaces the failure handler; an empty one restores the default.
void SetFailureHandler(FailureHandler handler);

// How long a wait may keep a polling program waiting.
void SetWaitTimeout(std::chrono::milliseconds timeout);

// The installed script: every step has run; a failure has been reported.
bool ScriptFinished();
bool ScriptFailed();

}  // namespace win::headless
