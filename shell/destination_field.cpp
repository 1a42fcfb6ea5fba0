// The main dialog's destination field.
#include "shell/destination_field.h"

#include <cstring>

#include "destination/directory.h"
#include "destination/run_destination.h"
#include "platform/commdlg/open_file.h"
#include "platform/kernel/files.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "resources/ids.h"
#include "shell/messages.h"
#include "shell/shell_state.h"

namespace {

// Refuses the destination: what was made for it is taken back, and the person told.
bool Refuse(win::HWND mainDialog) {
  EndDestinationRun(false);
  ShowMessage(mainDialog, kUnusableDirectoryString, kStyleOkExclamation);
  return false;
}

// The field's text, false when it does not fit a path buffer: cut short, it would name
// a directory the person never typed.
bool ReadDestinationField(win::HWND mainDialog, char (&path)[kPathSize]) {
  const win::HWND field = win::GetDlgItem(mainDialog, kDestinationField);
  if (win::SendMessage(field, win::WM_GETTEXTLENGTH, 0, 0) >= static_cast<win::LRESULT>(kPathSize)) return false;
  win::GetDlgItemText(mainDialog, kDestinationField, path, kPathSize);
  return true;
}

}  // namespace

void SetDestinationField(win::HWND mainDialog, const char* text) {
  const win::HWND field = win::GetDlgItem(mainDialog, kDestinationField);
  win::SetWindowText(field, text);
  win::SetFocus(field);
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
  request.Flags = win::OFN_PATHMUSTEXIST | win::OFN_ENABLETEMPLATE | win::OFN_HIDEREADONLY;
  request.lpTemplateName = kDirectoryChooserTemplate;
  if (!win::GetOpenFileName(&request)) return;
  // The dialog left the task in the directory the user was viewing.
  GetCurrentDirectoryPath(path);
  SetDestinationField(mainDialog, path);
}

bool ValidateDestination(win::HWND mainDialog) {
  char path[kPathSize];
  if (!ReadDestinationField(mainDialog, path) || !ExpandHomeDirectory(path)) return Refuse(mainDialog);
  std::uint16_t attributes = 0;
  if (!GetPathAttributes(path, attributes)) {
    if (ShowMessage(mainDialog, kCreateQuestionString, kStyleYesNoQuestion) != win::IDYES) return false;
    if (!MakeDestinationDirectories(path)) return Refuse(mainDialog);
  } else if (!(attributes & win::kAttributeDirectory)) {
    return Refuse(mainDialog);
  }
  return (ChangeToDirectory(path) && HoldDestination()) || Refuse(mainDialog);
}
