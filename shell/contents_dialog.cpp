// The Contents dialog: the archive's entries with their sizes.
#include "shell/contents_dialog.h"

#include <string>

#include "archive/archive_actions.h"
#include "archive/signature_record.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "resources/ids.h"
#include "shell/contents_line.h"

namespace {

constexpr const char* kPlainContentsIntro = "This archive contains the following files:";

// A signed archive names the key it claims, and says that the claim is unchecked: the
// archive that shows it could be a forger's, stub and all.
std::string SignedContentsIntro(const std::string& keyId) {
  return "Claims signer " + keyId + " (unchecked; verify with a trusted key):";
}

// A visitor (context: the dialog): adds the entry's line to list box 60.
void AddContentsLine(const ListedEntry& entry, void* dialog) {
  char line[kContentsLineSize];
  if (entry.directory) {
    FormatDirectoryLine(entry.name, line);
  } else {
    FormatContentsLine(std::string(entry.name).c_str(),
                       static_cast<std::uint32_t>(entry.size < UINT32_MAX ? entry.size : UINT32_MAX), line);
  }
  win::SendDlgItemMessage(static_cast<win::HWND>(dialog), kContentsList, win::LB_ADDSTRING, 0,
                          reinterpret_cast<win::LPARAM>(line));
}

// Whether the archive is read and holds no encrypted entry: its intro then says plain files.
bool HoldsPlainFiles() {
  ArchiveSummary summary;
  return SummarizeArchive(summary) == Ok && !summary.encrypted;
}

}  // namespace

win::BOOL ContentsDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
  switch (message) {
    case win::WM_INITDIALOG:
      ListArchive(AddContentsLine, dialog);  // what cannot be listed is simply not listed
      if (const std::string keyId = ProgramSignerClaim(); !keyId.empty()) {
        win::SetDlgItemText(dialog, kContentsIntro, SignedContentsIntro(keyId).c_str());
      } else if (HoldsPlainFiles()) {
        win::SetDlgItemText(dialog, kContentsIntro, kPlainContentsIntro);
      }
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
