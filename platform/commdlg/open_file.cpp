// The open-file dialog, built from the program's template and used as a directory chooser.
//
// The dialog keeps the directory it shows (the view) in drive form, and every move
// also makes that directory the task's current one, as the system's dialog does: so a
// Cancel leaves the task where the person last looked. OK makes the view current once
// more before it writes the path down, so that what the dialog promises ("the current
// directory is the one shown") holds even if something moved the task meanwhile, as
// another chooser opened from inside this one's modal loop does.
//
// The dialog works on the drive table itself rather than through the DOS services:
// those keep a log of the program's own calls, and the dialog's are not the program's.
#include "platform/commdlg/open_file.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/directory_tree.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/module.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "resources/dialogs.h"

namespace win {
namespace {

constexpr const char* kParentItem = "..";
constexpr WPARAM kNoSelection = 0xFFFF;
constexpr int kNameSize = 260;

// What one open dialog works for.
struct Chooser {
  OPENFILENAME* request = nullptr;
  std::string viewed;  // C:\home\ann; C:\ at a root
};

// The current directory of every drive and which drive is current.
struct TaskPlace {
  int drive = drives::kHostRootDrive;
  std::array<std::string, drives::kDriveCount> directories;
  std::array<bool, drives::kDriveCount> known{};
};

// ---- Choosers by dialog window ------------------------------------------------------

// The open dialogs and their choosers; one opened inside another's modal loop keeps
// its own request and view.
std::vector<std::pair<HWND, Chooser*>>& OpenChoosers() {
  static std::vector<std::pair<HWND, Chooser*>> open;
  return open;
}

Chooser* ChooserOf(HWND dialog) {
  for (const auto& [window, chooser] : OpenChoosers()) {
    if (window == dialog) return chooser;
  }
  return nullptr;
}

void Forget(const Chooser& chooser) {
  std::erase_if(OpenChoosers(), [&](const auto& entry) { return entry.second == &chooser; });
}

// ---- Drives and directories ---------------------------------------------------------

std::string DrivePrefix(int drive) { return {static_cast<char>('A' + drive), ':', '\\'}; }

int DriveOfText(const std::string& text) {
  return text.empty() ? -1 : std::toupper(static_cast<unsigned char>(text[0])) - 'A';
}

// The task's current drive and directory in drive form.
std::string TaskDirectory() {
  const int drive = drives::Current();
  std::string below;
  drives::CurrentDirectory(drive, below);
  return DrivePrefix(drive) + below;
}

bool IsRoot(const std::string& directory) { return directory.size() <= 3; }

// The directory a name in it leads to; ".." is resolved by name when the path is used,
// so up is where the path says, also after a symbolic link, and never above the root.
std::string Below(const std::string& directory, const std::string& name) {
  return directory + (directory.back() == '\\' ? "" : "\\") + name;
}

// The viewed directory's own name, or empty at a root.
std::string LastName(const std::string& directory) {
  return IsRoot(directory) ? std::string() : directory.substr(directory.find_last_of('\\') + 1);
}

// Names that start with a dot are the host's hidden ones; a backslash cannot be part of
// a name in a DOS path, so such a directory could be shown but never entered.
bool Listable(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find('\\') == std::string::npos;
}

// The directories in a directory that can be listed, in the host's order; symbolic
// links to directories count, as the drive table lets them lead where they lead.
std::vector<std::string> Subdirectories(const std::string& directory) {
  std::vector<std::string> names;
  for (std::string& name : SubdirectoryNames(drives::HostPathOf(directory.c_str()))) {
    if (Listable(name)) names.push_back(std::move(name));
  }
  return names;
}

// Views a directory: it becomes current on its drive and its drive current. False, with
// the view and the task as they were, when it cannot be entered.
bool ViewDirectory(Chooser& chooser, const std::string& directory) {
  if (!drives::ChangeDirectory(directory.c_str()) || !drives::Select(DriveOfText(directory))) return false;
  chooser.viewed = TaskDirectory();
  return true;
}

// Views a drive at the directory it remembers (its root, when that has gone).
bool ViewDrive(Chooser& chooser, int drive) {
  if (!drives::Select(drive)) return false;
  chooser.viewed = TaskDirectory();
  return true;
}

// ---- The lists ----------------------------------------------------------------------

// The list box and the drop-down list ask the same with different message numbers.
struct ItemMessages {
  UINT add, reset, count, textLength, text, select, selected;
};
constexpr ItemMessages kListBox{LB_ADDSTRING, LB_RESETCONTENT, LB_GETCOUNT, LB_GETTEXTLEN,
                                LB_GETTEXT,   LB_SETCURSEL,    LB_GETCURSEL};
constexpr ItemMessages kComboBox{CB_ADDSTRING, CB_RESETCONTENT, CB_GETCOUNT, CB_GETLBTEXTLEN,
                                 CB_GETLBTEXT, CB_SETCURSEL,    CB_GETCURSEL};

struct ItemControl {
  HWND dialog = nullptr;
  int id = 0;
  const ItemMessages& messages;

  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return SendDlgItemMessage(dialog, id, message, wParam, lParam);
  }
  void Add(const std::string& text) const { Send(messages.add, 0, reinterpret_cast<LPARAM>(text.c_str())); }
  void Clear() const { Send(messages.reset); }
  int Selected() const { return static_cast<int>(Send(messages.selected)); }
  void Select(WPARAM index) const { Send(messages.select, index); }

  // The item's text; empty for an index out of range.
  std::string Text(int index) const {
    if (index < 0) return {};
    const LRESULT length = Send(messages.textLength, static_cast<WPARAM>(index));
    if (length < 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    Send(messages.text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
  }

  // Selects the first item that the test accepts; nothing changes when none does.
  template <typename Test>
  void SelectFirst(Test accepts) const {
    const int count = static_cast<int>(Send(messages.count));
    for (int index = 0; index < count; ++index) {
      if (accepts(Text(index))) {
        Select(static_cast<WPARAM>(index));
        return;
      }
    }
  }
};

ItemControl DirectoryList(HWND dialog) { return {dialog, kDirectoryList, kListBox}; }
ItemControl DriveBox(HWND dialog) { return {dialog, kDriveCombo, kComboBox}; }

// The path text and the directory list for the view, nothing selected; the list box
// sorts the items, as its template asks.
void ShowDirectories(HWND dialog, const Chooser& chooser) {
  SetDlgItemText(dialog, kDirectoryPathText, chooser.viewed.c_str());
  const ItemControl list = DirectoryList(dialog);
  list.Clear();
  if (!IsRoot(chooser.viewed)) list.Add(kParentItem);
  for (const std::string& name : Subdirectories(chooser.viewed)) list.Add(name);
  list.Select(kNoSelection);
}

// "C: /", "D: /mnt/data": the letter, which a person types to pick the drive, and the
// host directory that the drive stands for, as a network drive shows its share.
std::string DriveItem(int drive) { return DrivePrefix(drive).substr(0, 2) + " " + drives::RootOf(drive); }

// The drives that exist, the view's selected.
void ShowDrives(HWND dialog, const Chooser& chooser) {
  const ItemControl box = DriveBox(dialog);
  box.Clear();
  for (int drive = 0; drive < drives::kDriveCount; ++drive) {
    if (!drives::RootOf(drive).empty()) box.Add(DriveItem(drive));
  }
  const int viewed = DriveOfText(chooser.viewed);
  box.SelectFirst([viewed](const std::string& item) { return DriveOfText(item) == viewed; });
}

// ---- What the person does -----------------------------------------------------------

// Moves into the selected directory, or up for the parent item. A directory that can
// no longer be entered (gone since the list was filled) leaves the view where it is,
// and the list is filled again to show what is there now.
void EnterSelectedDirectory(HWND dialog, Chooser& chooser) {
  const ItemControl list = DirectoryList(dialog);
  const std::string item = list.Text(list.Selected());
  if (item.empty()) return;
  const std::string left = LastName(chooser.viewed);
  const bool moved = ViewDirectory(chooser, Below(chooser.viewed, item));
  ShowDirectories(dialog, chooser);
  // Up, the directory just left is selected, so that a person sees where they came from.
  if (moved && item == kParentItem) list.SelectFirst([&left](const std::string& name) { return name == left; });
}

// A drive that cannot be entered leaves the view where it is, and the box shows its drive again.
void EnterChosenDrive(HWND dialog, Chooser& chooser) {
  const ItemControl box = DriveBox(dialog);
  ViewDrive(chooser, DriveOfText(box.Text(box.Selected())));
  ShowDrives(dialog, chooser);
  ShowDirectories(dialog, chooser);
}

// The view and the name field's text into lpstrFile; false when it does not fit, and
// then lpstrFile is left as it was.
bool WriteChosenPath(HWND dialog, const Chooser& chooser) {
  char name[kNameSize] = "";
  GetDlgItemText(dialog, kFileNameEdit, name, sizeof name);
  const std::string path = Below(chooser.viewed, name);
  OPENFILENAME& request = *chooser.request;
  if (path.size() >= request.nMaxFile) return false;
  std::memcpy(request.lpstrFile, path.c_str(), path.size() + 1);
  return true;
}

// Enter with the focus on the directory list moves into the selected directory, as a
// double click would; with nothing selected there, and from anywhere else, OK accepts
// the view. The path must exist: a view that has gone keeps the dialog open, showing
// what is left of it, so that the person can go up.
void OnOk(HWND dialog, Chooser& chooser) {
  if (GetFocus() == GetDlgItem(dialog, kDirectoryList) && DirectoryList(dialog).Selected() >= 0) {
    EnterSelectedDirectory(dialog, chooser);
    return;
  }
  if (!ViewDirectory(chooser, chooser.viewed)) {
    ShowDirectories(dialog, chooser);
    return;
  }
  EndDialog(dialog, WriteChosenPath(dialog, chooser) ? 1 : 0);
}

BOOL OnCommand(HWND dialog, Chooser& chooser, WPARAM wParam, LPARAM lParam) {
  switch (CommandId(wParam)) {
    case IDOK: OnOk(dialog, chooser); return 1;
    case IDCANCEL: EndDialog(dialog, 0); return 1;
    case kDirectoryList:
      if (CommandNotification(lParam) == LBN_DBLCLK) EnterSelectedDirectory(dialog, chooser);
      return 1;
    case kDriveCombo:
      if (CommandNotification(lParam) == CBN_SELCHANGE) EnterChosenDrive(dialog, chooser);
      return 1;
    default: return 0;
  }
}

void Initialise(HWND dialog, Chooser& chooser) {
  // No help can be asked for; the read-only box goes when the program asks.
  DestroyWindow(GetDlgItem(dialog, kHelpButton));
  if (chooser.request->Flags & OFN_HIDEREADONLY) DestroyWindow(GetDlgItem(dialog, kReadOnlyCheck));
  SetDlgItemText(dialog, kFileNameEdit, chooser.request->lpstrFile);
  chooser.viewed = TaskDirectory();
  ShowDrives(dialog, chooser);
  ShowDirectories(dialog, chooser);
}

BOOL ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* chooser = reinterpret_cast<Chooser*>(lParam);
    OpenChoosers().emplace_back(dialog, chooser);
    Initialise(dialog, *chooser);
    return 1;
  }
  Chooser* chooser = ChooserOf(dialog);
  if (chooser == nullptr || message != WM_COMMAND) return 0;
  return OnCommand(dialog, *chooser, wParam, lParam);
}

// ---- The task's place, for OFN_NOCHANGEDIR ------------------------------------------

TaskPlace CurrentPlace() {
  TaskPlace place;
  place.drive = drives::Current();
  for (int drive = 0; drive < drives::kDriveCount; ++drive) {
    place.known[drive] = drives::CurrentDirectory(drive, place.directories[drive]);
  }
  return place;
}

// The drive first, so that every other drive's directory is only remembered; then the
// drive's own, which the host's working directory follows.
void ReturnTo(const TaskPlace& place) {
  drives::Select(place.drive);
  for (int drive = 0; drive < drives::kDriveCount; ++drive) {
    if (place.known[drive] && drive != place.drive) {
      drives::ChangeDirectory((DrivePrefix(drive) + place.directories[drive]).c_str());
    }
  }
  if (place.known[place.drive]) {
    drives::ChangeDirectory((DrivePrefix(place.drive) + place.directories[place.drive]).c_str());
  }
}

// The program's template for a request that is fit to be shown, or null.
const DialogTemplate* TemplateFor(const OPENFILENAME* request) {
  if (request == nullptr || request->lStructSize != kOpenFileNameSize) return nullptr;
  if (!(request->Flags & OFN_ENABLETEMPLATE) || request->hInstance != ProgramInstance()) return nullptr;
  if (request->lpstrFile == nullptr || request->nMaxFile == 0) return nullptr;
  return resources::FindDialogTemplate(request->lpTemplateName);
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* request) {
  const DialogTemplate* dialogTemplate = TemplateFor(request);
  if (dialogTemplate == nullptr) return 0;
  const TaskPlace before = CurrentPlace();
  Chooser chooser{request, {}};
  const int answer = DialogBoxIndirectParam(request->hInstance, dialogTemplate, request->hwndOwner, ChooserProc,
                                            reinterpret_cast<LPARAM>(&chooser));
  Forget(chooser);
  if (request->Flags & OFN_NOCHANGEDIR) ReturnTo(before);
  return answer > 0 ? 1 : 0;
}

}  // namespace win
