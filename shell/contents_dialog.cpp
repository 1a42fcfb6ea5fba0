// The Contents dialog: the archive's entries with their sizes.
#include "shell/contents_dialog.h"

#include "archive/walk.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "resources/ids.h"
#include "shell/contents_line.h"
#include "shell/password_dialog.h"

namespace {

constexpr const char* kPlainContentsIntro = "This archive contains the following files:";

// A visitor (context: the dialog): adds the entry's line to list box 60.
StatusCode AddContentsLine(win::HFILE, const EntryHeader& header, const char* name, void* dialog) {
  char line[kContentsLineSize];
  FormatContentsLine(name, header.fileSize, line);
  win::SendDlgItemMessage(static_cast<win::HWND>(dialog), kContentsList, win::LB_ADDSTRING, 0,
                          reinterpret_cast<win::LPARAM>(line));
  return Ok;
}

}  // namespace

win::BOOL ContentsDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
  switch (message) {
    case win::WM_INITDIALOG:
      WalkArchive(AddContentsLine, dialog);  // what cannot be listed is simply not listed
      if (!ArchiveNeedsPassword()) win::SetDlgItemText(dialog, kContentsIntro, kPlainContentsIntro);
      return 1;
    case win::WM_COMMAND: {
      const win::WORD id = win::CommandId(wParam);
      if (id == 0 || id == kStartButton) win::EndDialog(dialog, 0);
      return 1;
    }
    default:
      return 0;
  }
}
