// The main dialog's destination field.
#include "shell/destination_field.h"

#include <cstring>
#include <string>

#include "destination/directory.h"
#include "destination/run_destination.h"
#include "platform/commdlg/open_file.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/files.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "resources/ids.h"
#include "shell/installer.h"
#include "shell/messages.h"
#include "shell/shell_state.h"

namespace {

// Refuses the destination: what was made for it is taken back, and the person told,
// with the reason below when there is more to say than that the directory is unusable.
bool Refuse(win::HWND mainDialog, const std::string& reason = {}) {
  EndDestinationRun(false);
  ShowMessageWithReason(mainDialog, kUnusableDirectoryString, kStyleOkExclamation, reason);
  return false;
}

// Whether path is still the field's first text for an archive that starts at TEMP, which
// the person did not choose: a TEMP that names no directory is then the environment's
// fault, not a place to offer to make.
bool IsTempAsGiven(const char* path) {
  if (!(ActiveFlags & DefaultToTemp)) return false;
  char temp[kPathSize];
  GetTempOrWindowsDirectory(temp);
  return temp[0] != '\0' && std::strcmp(temp, path) == 0;
}

std::string TooLong() { return "the directory's name is longer than " + std::to_string(kPathSize - 1) + " characters"; }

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
  if (!ReadDestinationField(mainDialog, path) || !ExpandHomeDirectory(path)) return Refuse(mainDialog, TooLong());
  std::uint16_t attributes = 0;
  if (!GetPathAttributes(path, attributes)) {
    if (IsTempAsGiven(path)) {
      ShowMessageWithReason(mainDialog, kTempUnusableString, kStyleOkExclamation, TempDirectoryProblem());
      return false;
    }
    if (ShowMessage(mainDialog, kCreateQuestionString, kStyleYesNoQuestion) != win::IDYES) return false;
    if (!MakeDestinationDirectories(path)) return Refuse(mainDialog, std::string(path) + ": " + WhyDirectoriesWereNotMade());
  } else if (!(attributes & win::kAttributeDirectory)) {
    return Refuse(mainDialog);
  }
  if (ChangeToDirectory(path) && HoldDestination()) return true;
  return Refuse(mainDialog, std::string(path) + " cannot be entered: " + host::LastSystemReason());
}

bool EnterInstallerDestination(win::HWND mainDialog) {
  std::string why;
  if (EnterInstallerDirectory(why)) return true;
  ShowMessageWithReason(mainDialog, kTempUnusableString, kStyleOkExclamation, why);
  return false;
}
