// The open-file dialog, as the program uses it with a template of its own to choose a directory.
#pragma once

#include "platform/user/types.h"

namespace win {

inline constexpr DWORD OFN_HIDEREADONLY = 0x0004;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x0040;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x0008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x0800;

inline constexpr int kFileNameEdit = 1152;
inline constexpr int kFileList = 1120;
inline constexpr int kDirectoryPathText = 1088;
inline constexpr int kDirectoryList = 1121;
inline constexpr int kFileTypeCombo = 1136;
inline constexpr int kDriveCombo = 1137;
inline constexpr int kHelpButton = 1038;
inline constexpr int kReadOnlyCheck = 1040;

// The request, with the fields the program fills; every other field stays zero.
struct OPENFILENAME {
  DWORD lStructSize = 0;
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  const char* lpstrFilter = nullptr;  // pairs of texts, ended by an empty one
  DWORD nFilterIndex = 0;
  char* lpstrFile = nullptr;          // in: the initial name; out: the chosen path
  DWORD nMaxFile = 0;
  DWORD Flags = 0;
  unsigned lpTemplateName = 0;        // the dialog template's resource number, with OFN_ENABLETEMPLATE
};

// Shows the dialog; nonzero when the user pressed OK. Without OFN_NOCHANGEDIR the task's
// current drive and directory are then those the dialog was showing. 0 on Cancel, on
// Close and when the dialog cannot be shown.
BOOL GetOpenFileName(OPENFILENAME* request);

}  // namespace win
