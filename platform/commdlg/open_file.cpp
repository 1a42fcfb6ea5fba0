// The open-file dialog, built from the program's template and used as a directory chooser.
//
// The dialog shows the viewed directory (1088), its parent and subdirectories (1121)
// and the drives that exist (1137). Moving into a directory or onto a drive makes it
// the task's current directory at once, so that OK, which accepts the name in the
// hidden name field, leaves the task where the user was looking.
#include "platform/commdlg/open_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/services.h"
#include "platform/kernel/drives.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace win {
namespace {

constexpr WORD kListDoubleClick = 2;  // LBN_DBLCLK
constexpr const char* kParentItem = "[..]";

struct Chooser {
  OPENFILENAME* request = nullptr;
};

std::string ViewedDirectory() {
  const int drive = drives::Current();
  std::string below;
  drives::CurrentDirectory(drive, below);
  std::string text = std::string(1, static_cast<char>('a' + drive)) + ":\\" + below;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The subdirectories of the viewed directory, sorted, hidden ones left out.
std::vector<std::string> Subdirectories() {
  std::vector<std::string> names;
  DIR* directory = ::opendir(".");
  if (directory == nullptr) return names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) names.push_back(name);
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

void AddItem(HWND dialog, int list, UINT message, const std::string& text) {
  SendDlgItemMessage(dialog, list, message, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void FillDirectories(HWND dialog) {
  SetDlgItemText(dialog, kDirectoryPathText, ViewedDirectory().c_str());
  SendDlgItemMessage(dialog, kDirectoryList, LB_RESETCONTENT, 0, 0);
  std::string below;
  drives::CurrentDirectory(drives::Current(), below);
  if (!below.empty()) AddItem(dialog, kDirectoryList, LB_ADDSTRING, kParentItem);
  for (const std::string& name : Subdirectories()) AddItem(dialog, kDirectoryList, LB_ADDSTRING, "[" + name + "]");
  SendDlgItemMessage(dialog, kDirectoryList, LB_SETCURSEL, 0, 0);
}

void FillDrives(HWND dialog) {
  SendDlgItemMessage(dialog, kDriveCombo, CB_RESETCONTENT, 0, 0);
  int selected = 0;
  int index = 0;
  for (int drive = 0; drive < drives::kDriveCount; ++drive) {
    if (drives::RootOf(drive).empty()) continue;
    if (drive == drives::Current()) selected = index;
    AddItem(dialog, kDriveCombo, CB_ADDSTRING, std::string(1, static_cast<char>('a' + drive)) + ":");
    ++index;
  }
  SendDlgItemMessage(dialog, kDriveCombo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The text of the list's selected item, or empty.
std::string SelectedItem(HWND dialog, int list, UINT getSelection, UINT getLength, UINT getText) {
  const auto index = static_cast<WPARAM>(SendDlgItemMessage(dialog, list, getSelection, 0, 0));
  const LRESULT length = SendDlgItemMessage(dialog, list, getLength, index, 0);
  if (static_cast<int>(index) < 0 || length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendDlgItemMessage(dialog, list, getText, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Moves into the selected directory; false when the selection names none.
bool EnterSelectedDirectory(HWND dialog) {
  const std::string item = SelectedItem(dialog, kDirectoryList, LB_GETCURSEL, LB_GETTEXTLEN, LB_GETTEXT);
  if (item.size() < 3 || item.front() != '[' || item.back() != ']') return false;
  const std::string name = item.substr(1, item.size() - 2);
  if (!dos::ChangeDirectory(dos::Form::LongName, name.c_str())) return false;
  FillDirectories(dialog);
  return true;
}

void SelectChosenDrive(HWND dialog) {
  const std::string item = SelectedItem(dialog, kDriveCombo, CB_GETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT);
  if (item.size() < 2) return;
  dos::SelectDrive(static_cast<BYTE>(std::tolower(static_cast<unsigned char>(item[0])) - 'a'));
  FillDrives(dialog);
  FillDirectories(dialog);
}

void Initialise(HWND dialog, Chooser& chooser) {
  // No help was asked for, and OFN_HIDEREADONLY hides the read-only box.
  DestroyWindow(GetDlgItem(dialog, kHelpButton));
  DestroyWindow(GetDlgItem(dialog, kReadOnlyCheck));
  SetDlgItemText(dialog, kFileNameEdit, chooser.request->lpstrFile != nullptr ? chooser.request->lpstrFile : "");
  FillDrives(dialog);
  FillDirectories(dialog);
}

// OK accepts the viewed directory, except that with the focus on the directory list
// Enter moves into the selected directory, as it does in a file list.
void OnOk(HWND dialog, Chooser& chooser) {
  if (GetFocus() == GetDlgItem(dialog, kDirectoryList) && EnterSelectedDirectory(dialog)) return;
  OPENFILENAME& request = *chooser.request;
  if (request.lpstrFile != nullptr && request.nMaxFile > 0) {
    char name[260] = "";
    GetDlgItemText(dialog, kFileNameEdit, name, sizeof name);
    std::string path = ViewedDirectory();
    if (path.back() != '\\') path += '\\';
    path += name;
    const std::size_t length = std::min<std::size_t>(path.size(), request.nMaxFile - 1);
    path.copy(request.lpstrFile, length);
    request.lpstrFile[length] = '\0';
  }
  EndDialog(dialog, 1);
}

Chooser* activeChooser = nullptr;

BOOL ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (activeChooser == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog, *activeChooser);
      return 1;
    case WM_COMMAND:
      switch (CommandId(wParam)) {
        case IDOK:
          OnOk(dialog, *activeChooser);
          return 1;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return 1;
        case kDirectoryList:
          if (CommandNotification(lParam) == kListDoubleClick) EnterSelectedDirectory(dialog);
          return 1;
        case kDriveCombo:
          if (CommandNotification(lParam) == CBN_SELCHANGE) SelectChosenDrive(dialog);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* request) {
  if (request == nullptr || !(request->Flags & OFN_ENABLETEMPLATE)) return 0;
  Chooser chooser{request};
  Chooser* outer = activeChooser;  // a chooser opened from inside another keeps its own
  activeChooser = &chooser;
  const int answer = DialogBox(request->hInstance, request->lpTemplateName, request->hwndOwner, ChooserProc);
  activeChooser = outer;
  return answer > 0 ? 1 : 0;
}

}  // namespace win
