// The stub's dialog templates: the main dialog, the password, Contents and overwrite dialogs, the directory chooser.
//
// Items are listed in creation order, which is also the tab order. A null text means
// the control starts without one (the program or the dialog fills it in); "" is a
// text that is there and empty.
#include "resources/dialogs.h"

#include <array>
#include <iterator>

#include "resources/ids.h"

namespace resources {
namespace {

using win::DialogItemTemplate;
using win::DialogTemplate;

constexpr const char* kFont = "Helv";
constexpr std::uint16_t kPointSize = 8;

// Pop-up, visible, caption, system menu, modal frame, 3-D look, font given; the main
// dialog is also centred, and the directory chooser starts hidden until the
// open-file dialog has arranged it.
constexpr std::uint32_t kMainStyle = 0x90C808C4;
constexpr std::uint32_t kOwnedStyle = 0x90C800C4;
constexpr std::uint32_t kChooserStyle = 0x80C800C4;

// Template 101: title and message from the configuration, the destination field, and
// the progress bar lying exactly where the field begins, hidden until an extraction.
constexpr DialogItemTemplate kMainItems[] = {
    {.id = -1, .className = "static", .iconResource = kArchiveIconResource, .x = 6, .y = 6, .cx = 18, .cy = 20, .style = 0x50000003},
    {.id = 40, .className = "static", .x = 36, .y = 10, .cx = 200, .cy = 59, .style = 0x50020000},
    {.id = 20, .className = "edit", .x = 36, .y = 81, .cx = 200, .cy = 12, .style = 0x50810080},
    {.id = 41, .className = "static", .text = "&Destination directory:", .x = 36, .y = 72, .cx = 200, .cy = 9,
     .style = 0x50020000},
    {.id = 30, .className = "button", .text = "&Browse", .x = 36, .y = 96, .cx = 50, .cy = 15, .style = 0x50010000},
    {.id = 1, .className = "button", .text = "&Start", .x = 243, .y = 10, .cx = 50, .cy = 15, .style = 0x58010000},
    {.id = 31, .className = "button", .text = "&Contents", .x = 243, .y = 46, .cx = 50, .cy = 14, .style = 0x50010000},
    {.id = 2, .className = "button", .text = "Cancel", .x = 243, .y = 28, .cx = 50, .cy = 14, .style = 0x50010000},
    {.id = 70, .className = "msctls_progress", .x = 36, .y = 81, .cx = 131, .cy = 12, .style = 0x40010000},
};

// Template 102: the masked password field, and OK disabled until something is typed.
constexpr DialogItemTemplate kPasswordItems[] = {
    {.id = 20, .className = "edit", .x = 6, .y = 60, .cx = 126, .cy = 12, .style = 0x508100A0},
    {.id = 1, .className = "button", .text = "OK", .x = 148, .y = 9, .cx = 50, .cy = 14, .style = 0x58010000},
    {.id = 2, .className = "button", .text = "Cancel", .x = 148, .y = 29, .cx = 50, .cy = 14, .style = 0x50010000},
    {.id = -1,
     .className = "static",
     .text = "The files in this archive are password protected.  After you type in the password, the files will be "
             "decrypted.",
     .x = 6, .y = 8, .cx = 131, .cy = 36, .style = 0x50020000},
    {.id = -1, .className = "static", .text = "&Password:", .x = 6, .y = 51, .cx = 96, .cy = 7, .style = 0x50020000},
};

// Template 103: the sorted list of entries, with tab stops for the size column.
constexpr DialogItemTemplate kContentsItems[] = {
    {.id = 1, .className = "button", .text = "OK", .x = 74, .y = 86, .cx = 50, .cy = 14, .style = 0x50010001},
    {.id = -1, .className = "static", .text = "This archive contains the following encrypted files:", .x = 6, .y = 9,
     .cx = 118, .cy = 27, .style = 0x50020000},
    {.id = 60, .className = "listbox", .x = 7, .y = 40, .cx = 117, .cy = 40, .style = 0x50A10183},
};

// Template 105: the overwrite question when more files may follow; the question is the
// program's (string 13), and the answers are the message box's and the same for all.
constexpr DialogItemTemplate kOverwriteItems[] = {
    {.id = 40, .className = "static", .x = 8, .y = 8, .cx = 258, .cy = 32, .style = 0x50020000},
    {.id = 6, .className = "button", .text = "&Yes", .x = 8, .y = 46, .cx = 60, .cy = 14, .style = 0x50010001},
    {.id = 8, .className = "button", .text = "Yes to &All", .x = 74, .y = 46, .cx = 60, .cy = 14, .style = 0x50010000},
    {.id = 7, .className = "button", .text = "&No", .x = 140, .y = 46, .cx = 60, .cy = 14, .style = 0x50010000},
    {.id = 9, .className = "button", .text = "N&o to All", .x = 206, .y = 46, .cx = 60, .cy = 14, .style = 0x50010000},
};

// Template 106: Contents for a tree, as 103 but with room for many names and their
// sizes, and a line that counts them. It fits an 80x24 terminal.
constexpr DialogItemTemplate kTreeContentsItems[] = {
    {.id = 1, .className = "button", .text = "OK", .x = 243, .y = 146, .cx = 50, .cy = 14, .style = 0x50010001},
    {.id = -1, .className = "static", .text = "This archive contains the following encrypted files:", .x = 6, .y = 6,
     .cx = 287, .cy = 9, .style = 0x50020000},
    {.id = 60, .className = "listbox", .x = 6, .y = 18, .cx = 287, .cy = 122, .style = 0x50A10183},
    {.id = 61, .className = "static", .x = 6, .y = 149, .cx = 230, .cy = 9, .style = 0x50020000},
};

// Template 1536: the open-file dialog's own control numbers, with everything about
// files hidden under the directory list and the drive box, so that only a directory
// can be chosen. The help button and the read-only box are removed by the dialog.
constexpr DialogItemTemplate kChooserItems[] = {
    {.id = 1152, .className = "edit", .x = 6, .y = 16, .cx = 90, .cy = 12, .style = 0x40810480},
    {.id = 1120, .className = "listbox", .x = 6, .y = 32, .cx = 90, .cy = 68, .style = 0x40A11053},
    {.id = -1, .className = "static", .text = "&Directory:", .x = 6, .y = 6, .cx = 92, .cy = 9, .style = 0x50020000},
    {.id = 1088, .className = "static", .x = 6, .y = 18, .cx = 92, .cy = 9, .style = 0x50020080},
    {.id = 1121, .className = "listbox", .x = 6, .y = 32, .cx = 92, .cy = 68, .style = 0x50A11053},
    {.id = 1136, .className = "combobox", .x = 6, .y = 114, .cx = 90, .cy = 68, .style = 0x40A10043},
    {.id = 1091, .className = "static", .text = "Dri&ves:", .x = 6, .y = 104, .cx = 92, .cy = 9, .style = 0x50020000},
    {.id = 1137, .className = "combobox", .x = 6, .y = 114, .cx = 92, .cy = 68, .style = 0x50A10353},
    {.id = 1, .className = "button", .text = "OK", .x = 112, .y = 6, .cx = 50, .cy = 14, .style = 0x50030001},
    {.id = 2, .className = "button", .text = "Cancel", .x = 112, .y = 24, .cx = 50, .cy = 14, .style = 0x50030000},
    {.id = 1038, .className = "button", .text = "", .x = 112, .y = 47, .cx = 50, .cy = 14, .style = 0x50030000},
    {.id = 1040, .className = "button", .text = "", .x = 112, .y = 67, .cx = 50, .cy = 12, .style = 0x50030003},
};

constexpr std::array<DialogTemplate, 6> kTemplates = {{
    {.id = kMainDialogTemplate, .style = kMainStyle, .x = 0, .y = 0, .cx = 299, .cy = 117, .caption = nullptr, .fontName = kFont,
     .pointSize = kPointSize, .items = kMainItems, .itemCount = std::size(kMainItems)},
    {.id = kPasswordDialogTemplate, .style = kOwnedStyle, .x = 0, .y = 0, .cx = 203, .cy = 82, .caption = "Decrypt Files",
     .fontName = kFont, .pointSize = kPointSize, .items = kPasswordItems, .itemCount = std::size(kPasswordItems)},
    {.id = kContentsDialogTemplate, .style = kOwnedStyle, .x = 0, .y = 0, .cx = 133, .cy = 106, .caption = "Contents", .fontName = kFont,
     .pointSize = kPointSize, .items = kContentsItems, .itemCount = std::size(kContentsItems)},
    {.id = kOverwriteDialogTemplate, .style = kOwnedStyle, .x = 0, .y = 0, .cx = 274, .cy = 68, .caption = nullptr,
     .fontName = kFont, .pointSize = kPointSize, .items = kOverwriteItems, .itemCount = std::size(kOverwriteItems)},
    {.id = kTreeContentsDialogTemplate, .style = kOwnedStyle, .x = 0, .y = 0, .cx = 299, .cy = 166, .caption = "Contents",
     .fontName = kFont, .pointSize = kPointSize, .items = kTreeContentsItems, .itemCount = std::size(kTreeContentsItems)},
    {.id = kDirectoryChooserTemplate, .style = kChooserStyle, .x = 36, .y = 24, .cx = 167, .cy = 135, .caption = "Select Directory",
     .fontName = kFont, .pointSize = kPointSize, .items = kChooserItems, .itemCount = std::size(kChooserItems)},
}};

}  // namespace

const win::DialogTemplate* FindDialogTemplate(unsigned id) {
  for (const DialogTemplate& dialog : kTemplates) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}

}  // namespace resources
