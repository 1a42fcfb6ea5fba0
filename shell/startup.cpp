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

}  // namespace

[[noreturn]] void ProgramEntry() {
  win::TaskStart start;
  if (!win::InitTask(start)) win::dos::Exit(0);
  InstanceHandle = start.instance;
  // The limit plus 256 bytes must still fit in 16 bits: 0xFEFF gives 0xFFFF and passes, 0xFF00
  // gives 0x10000 and ends the task with code 1.
  if (start.stackLimit + kStackHeadroom > 0xFFFF) win::dos::Exit(1);
  win::WaitEvent(0);
  if (!win::InitApp(InstanceHandle)) win::dos::Exit(0);
  // The mask keeps the low byte, so a main dialog that could not be created (-1) ends the process
  // with 255.
  win::dos::Exit(static_cast<win::BYTE>(StartApplication() & 0xFF));
}

std::uint16_t StartApplication() {
  const auto reported = static_cast<win::WORD>(win::GetVersion());
  // GetVersion puts the major number in the low byte. Swapping the bytes makes versions compare as
  // plain numbers: 3.10 arrives as 0x0A03 and becomes 0x030A.
  WindowsVersion = static_cast<std::uint16_t>((reported << 8) | (reported >> 8));

  // Version 4.00 applications get the system's progress bar; older systems have none,
  // and the main dialog cannot be made without one, so the program brings its own.
  if (WindowsVersion >= kLongNameVersion) {
    win::WriteModuleWord(win::GetModuleHandle(InstanceHandle), win::kExpectedVersionOffset, kVersion4Application);
  } else if (RegisterProgressBarClass() == 0) {
    return static_cast<std::uint16_t>(ShowStatus(nullptr, NoMemory));
  }

  LoadedConfig = LoadStubConfig(kConfigResource);
  if (LoadedConfig == nullptr) return static_cast<std::uint16_t>(ShowStatus(nullptr, BadArchive));
  return static_cast<std::uint16_t>(win::DialogBox(InstanceHandle, kMainDialogTemplate, nullptr, MainDialogProc));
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
