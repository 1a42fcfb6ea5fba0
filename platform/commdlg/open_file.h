// The open-file dialog, as the program uses it with a template of its own to choose a directory.
//
// The dialog is made from the program's template (OFN_ENABLETEMPLATE, lpTemplateName)
// with the open-file dialog's control numbers. It shows the directory being viewed
// (kDirectoryPathText, in drive form with the host's spelling: C:\home\Ann), its
// parent and subdirectories (kDirectoryList: ".." and the bare names, which the list
// sorts and a person reaches by their first letter; names that start with a dot are
// hidden ones and are left out, and so are names with a backslash, which no DOS path
// can spell) and the drives that exist (kDriveCombo: "C: /", "D: /mnt/data", the
// letter and the host directory that the drive stands for). The controls are shown
// and hidden as the template says; the help button is always removed, since no help
// can be asked for, and the read-only box with OFN_HIDEREADONLY. The name field
// (kFileNameEdit) starts with lpstrFile's text. The file list and the file types stay
// empty: the program that hides them gives no filter.
//
// The list starts with nothing selected. Moving into a directory (Enter, or a double
// click, on the directory list) or onto a drive (a new selection in the drive box)
// makes it the task's current directory at once, as the system's dialog does; going
// up selects the directory just left. A directory or drive that cannot be entered
// leaves the view where it was. Enter on the directory list with nothing selected, and
// OK from anywhere, accept the viewed directory with the name in the name field; the
// directory must still exist (a view that has gone keeps the dialog open, to go up).
#pragma once

#include "platform/user/types.h"

namespace win {

inline constexpr DWORD OFN_HIDEREADONLY = 0x0004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x0008;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x0040;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x0800;

inline constexpr int kFileNameEdit = 1152;
inline constexpr int kFileList = 1120;
inline constexpr int kDirectoryPathText = 1088;
inline constexpr int kDirectoryList = 1121;
inline constexpr int kFileTypeCombo = 1136;
inline constexpr int kDriveCombo = 1137;
inline constexpr int kHelpButton = 1038;
inline constexpr int kReadOnlyCheck = 1040;

// The record's size in the 16-bit API, which lStructSize must give.
inline constexpr DWORD kOpenFileNameSize = 72;

// The request, with the fields the program fills; every other field stays zero.
struct OPENFILENAME {
  DWORD lStructSize = 0;              // kOpenFileNameSize
  HWND hwndOwner = nullptr;           // disabled while the dialog runs; may be null
  HINSTANCE hInstance = nullptr;      // the module whose template is used: the program's
  const char* lpstrFilter = nullptr;  // pairs of texts, ended by an empty one
  DWORD nFilterIndex = 0;
  char* lpstrFile = nullptr;          // in: the initial name; out: the chosen path
  DWORD nMaxFile = 0;                 // lpstrFile's size in bytes, the zero included
  DWORD Flags = 0;
  unsigned lpTemplateName = 0;        // the dialog template's resource number, with OFN_ENABLETEMPLATE
};

// Shows the dialog; nonzero when the user pressed OK, with lpstrFile holding the
// viewed directory and the name (C:\home\ann\x). Without OFN_NOCHANGEDIR the task's
// current drive and directory are then those the dialog was showing, and after Cancel
// those it was showing last; with it, they are put back as they were, on every drive.
// 0 on Cancel and on Close, and when the dialog cannot be shown: a record of another
// size, no OFN_ENABLETEMPLATE, no name buffer, a template that is not the program's,
// an owner that is not a window. 0 also when the chosen path does not fit lpstrFile,
// which is then left as it was.
BOOL GetOpenFileName(OPENFILENAME* request);

}  // namespace win
