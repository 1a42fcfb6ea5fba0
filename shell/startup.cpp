// Starting the stub as a task.
#include "shell/startup.h"

#include "destination/directory.h"
#include "shell/progress_bar.h"
#include "platform/dos/process.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/task.h"
#include "platform/kernel/version.h"
#include "platform/user/dialog.h"
#include "resources/ids.h"
#include "shell/main_dialog.h"
#include "shell/messages.h"
#include "shell/shell_state.h"

namespace {

// Brings the task up, makes sure a progress bar class will exist, loads the configuration and runs
// the main dialog, whose result becomes the exit code. The order matters: the dialog's template
// needs the bar class, and its initialisation reads LoadedConfig without testing it for null.
constexpr win::WORD kVersion4Application = 0x0400;
constexpr unsigned kStackHeadroom = 256;

// LoadedConfig points at this one instance, so another successful LoadStubConfig call would change
// the configuration already in use.
StubConfig theLoadedConfig;

// A start-up that fails says why in a message of its own; its status is the exit code.
StatusCode FailAtStart(StatusCode status) {
  ShowStatus(nullptr, status);
  return status;
}

}  // namespace

[[noreturn]] void ProgramEntry() {
  // A task that cannot start has nothing to show a message with; it ends as a program
  // that ran out of memory does, never with the code of an extraction that completed.
  constexpr auto kNotStarted = static_cast<win::BYTE>(NoMemory);
  win::TaskStart start;
  if (!win::InitTask(start)) win::dos::Exit(kNotStarted);
  InstanceHandle = start.instance;
  if (start.stackLimit + kStackHeadroom > 0xFFFF) win::dos::Exit(kNotStarted);
  win::WaitEvent(0);
  if (!win::InitApp(InstanceHandle)) win::dos::Exit(kNotStarted);
  win::dos::Exit(static_cast<win::BYTE>(StartApplication() & 0xFF));
}

StatusCode StartApplication() {
  const auto reported = static_cast<win::WORD>(win::GetVersion());
  WindowsVersion = static_cast<std::uint16_t>((reported << 8) | (reported >> 8));

  // Version 4.00 applications get the system's progress bar; older systems have none,
  // and the main dialog cannot be made without one, so the program brings its own.
  if (WindowsVersion >= kLongNameVersion) {
    win::WriteModuleWord(win::GetModuleHandle(InstanceHandle), win::kExpectedVersionOffset, kVersion4Application);
  } else if (RegisterProgressBarClass() == 0) {
    return FailAtStart(NoMemory);
  }

  LoadedConfig = LoadStubConfig(kConfigResource);
  if (LoadedConfig == nullptr) return FailAtStart(BadArchive);
  const int result = win::DialogBox(InstanceHandle, kMainDialogTemplate, nullptr, MainDialogProc);
  // A main dialog that could not be made has shown nothing: the message for 8 says so,
  // as for the password dialog.
  if (result == -1) return FailAtStart(NoMemory);
  return static_cast<StatusCode>(result);
}

const StubConfig* LoadStubConfig(unsigned number) {
  const win::HRSRC found = win::FindResource(InstanceHandle, static_cast<win::UINT>(number), win::RT_RCDATA);
  if (found == nullptr) return nullptr;
  const win::HRSRCDATA loaded = win::LoadResource(InstanceHandle, found);
  const auto* bytes = static_cast<const std::uint8_t*>(win::LockResource(loaded));
  if (bytes == nullptr) return nullptr;
  // The resource's size goes to the decoder as its bound, and a failed decode is reported as null,
  // just like a missing resource.
  if (DecodeStubConfig(bytes, win::SizeofResource(InstanceHandle, found), theLoadedConfig) != Ok) return nullptr;
  return &theLoadedConfig;
}
