// The main dialog's destination field.
#include "destination/destination_field.h"

#include <cstring>

#include "destination/directory.h"
#include "platform/commdlg/open_file.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/window.h"
#include "shell/dialog_ids.h"
#include "shell/messages.h"
#include "shell/shell_state.h"

namespace {

constexpr int kCreateQuestion = 2;
constexpr int kUnusableDirectory = 3;
constexpr std::uint16_t kYesNoQuestion = 0x24;
constexpr std::uint16_t kOkExclamation = 0x30;
constexpr unsigned kDirectoryChooserTemplate = 1536;

// Returns false after the message, so a failed check can end in one return.
bool Refuse(win::HWND mainDialog) {
  ShowMessage(mainDialog, kUnusableDirectory, kOkExclamation);
  return false;
}

}  // namespace

void SetDestinationField(win::HWND mainDialog, const char* text) {
  const win::HWND field = win::GetDlgItem(mainDialog, kDestinationField);
  win::SetWindowText(field, text);
  win::SetFocus(field);
  // The low word is the start and the high word the end: 0 to 0xFFFF selects the whole text, so
  // typing replaces it.
  win::SendMessage(field, win::EM_SETSEL, 1, win::MAKELPARAM(0, 0xFFFF));
}

void BrowseForDestination(win::HWND mainDialog) {
  char path[kPathSize] = "x";  // a dummy name: only the directory is wanted
  win::OPENFILENAME request;
  request.lStructSize = 72;
  request.hwndOwner = mainDialog;
  request.hInstance = InstanceHandle;
  request.lpstrFilter = "\0";
  request.nFilterIndex = 1;
  request.lpstrFile = path;
  request.nMaxFile = kPathSize;
  // The template flag makes the dialog take its layout from lpTemplateName in hInstance, so the
  // three go together.
  request.Flags = win::OFN_PATHMUSTEXIST | win::OFN_ENABLETEMPLATE | win::OFN_HIDEREADONLY;
  request.lpTemplateName = kDirectoryChooserTemplate;
  if (!win::GetOpenFileName(&request)) return;
  // The dialog left the task in the directory the user was viewing.
  GetCurrentDirectoryPath(path);
  // When the directory cannot be told, path is empty and this clears the field.
  SetDestinationField(mainDialog, path);
}

// Success also leaves the task in the destination, on its drive.
bool ValidateDestination(win::HWND mainDialog) {
  char path[kPathSize];
  win::GetDlgItemText(mainDialog, kDestinationField, path, kPathSize);
  std::uint16_t attributes = 0;
  if (!GetPathAttributes(path, attributes)) {
    // Any answer but Yes ends here without the refusal message.
    if (ShowMessage(mainDialog, kCreateQuestion, kYesNoQuestion) != win::IDYES) return false;
    // Only the last directory is made: C:\a\b with C:\a missing is refused.
    if (!MakeDestinationDirectory(path)) return Refuse(mainDialog);
  } else if (!(attributes & kDirectoryAttribute)) {
    return Refuse(mainDialog);
  }
  // Existing or just made, the directory must also let itself be entered.
  return ChangeToDirectory(path) || Refuse(mainDialog);
}
