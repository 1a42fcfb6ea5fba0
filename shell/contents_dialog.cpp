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
    FormatContentsLine(std::string(entry.name).c_str(), entry.size, line);
  }
  win::SendDlgItemMessage(static_cast<win::HWND>(dialog), kContentsList, win::LB_ADDSTRING, 0,
                          reinterpret_cast<win::LPARAM>(line));
}

// The intro says plain files for an archive that holds no encrypted entry; a tree's
// dialog counts its entries and bytes below the list.
void DescribeArchive(win::HWND dialog) {
  ArchiveSummary summary;
  if (SummarizeArchive(summary) != Ok) return;
  if (!summary.encrypted) win::SetDlgItemText(dialog, kContentsIntro, kPlainContentsIntro);
  if (!summary.tree) return;
  char line[kContentsLineSize];
  FormatContentsCount(summary.files, summary.entries - summary.files, summary.totalSize, line);
  win::SetDlgItemText(dialog, kContentsCount, line);
}

}  // namespace

unsigned ContentsTemplateFor() {
  ArchiveSummary summary;
  return SummarizeArchive(summary) == Ok && summary.tree ? kTreeContentsDialogTemplate : kContentsDialogTemplate;
}

win::BOOL ContentsDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
  switch (message) {
    case win::WM_INITDIALOG:
      ListArchive(AddContentsLine, dialog);  // what cannot be listed is simply not listed
      DescribeArchive(dialog);
      // A signed archive says so, and that the signer is only claimed until checked.
      if (const std::string keyId = ProgramSignerClaim(); !keyId.empty()) {
        win::SetDlgItemText(dialog, kContentsIntro, SignedContentsIntro(keyId).c_str());
      }
      return 1;
    case win::WM_COMMAND: {
      // The dialog only shows: OK, Enter, Escape and the Close command all just close it.
      const win::WORD id = win::CommandId(wParam);
      if (id == 0 || id == kStartButton || id == kCancelButton) win::EndDialog(dialog, 0);
      return 1;
    }
    default:
      return 0;
  }
}
