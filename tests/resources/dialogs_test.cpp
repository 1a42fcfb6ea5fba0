// The dialog templates read back against their tables, control by control, typed again here on purpose.
#include "resources/dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/scratch.h"

namespace {

// A text as the test states it: kNone for a control without one, "" for an empty one.
const char* const kNone = nullptr;

// Makes a null text printable, since streaming a null char pointer is undefined, and the quotes
// tell an empty text from none.
std::string Shown(const char* text) {
  if (text == nullptr) return "(none)";
  std::string shown(1, '"');
  return shown.append(text).append(1, '"');
}

// strcmp must not be given null, so when either side is null the pointers themselves are compared:
// two nulls are equal, while null and "" differ. The rows rely on that, as buttons 1038 and 1040
// have an empty text and the edit controls have none.
bool SameText(const char* a, const char* b) {
  return (a == nullptr || b == nullptr) ? a == b : std::strcmp(a, b) == 0;
}

struct DialogCase {
  unsigned id;
  std::uint32_t style;
  int x, y, cx, cy;
  const char* caption;
  // Must agree with the number of ControlCase rows for the same dialog. A control added to a
  // template fails here first, even before it has a row of its own.
  std::size_t controls;
};

class DialogTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogTest, DialogMatchesItsTable) {
  const DialogCase& expected = GetParam();
  const win::DialogTemplate* dialog = resources::FindDialogTemplate(expected.id);
  // Stops the test here, because the lines below dereference the pointer.
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->id, expected.id);
  // The hexadecimal value is added because the failure text gives both numbers in decimal, where
  // differing style bits are hard to see.
  EXPECT_EQ(dialog->style, expected.style) << std::hex << dialog->style;
  EXPECT_EQ(dialog->x, expected.x);
  EXPECT_EQ(dialog->y, expected.y);
  EXPECT_EQ(dialog->cx, expected.cx);
  EXPECT_EQ(dialog->cy, expected.cy);
  EXPECT_TRUE(SameText(dialog->caption, expected.caption)) << Shown(dialog->caption);
  EXPECT_STREQ(dialog->fontName, "Helv");
  EXPECT_EQ(dialog->pointSize, 8);
  ASSERT_EQ(dialog->itemCount, expected.controls);
  EXPECT_NE(dialog->items, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Templates, DialogTest,
                         ::testing::Values(DialogCase{101, 0x90C808C4, 0, 0, 299, 117, kNone, 9},
                                           DialogCase{102, 0x90C800C4, 0, 0, 203, 82, "Decrypt Files", 5},
                                           DialogCase{103, 0x90C800C4, 0, 0, 133, 106, "Contents", 3},
                                           DialogCase{105, 0x90C800C4, 0, 0, 274, 68, kNone, 5},
                                           DialogCase{106, 0x90C800C4, 0, 0, 299, 166, "Contents", 4},
                                           DialogCase{1536, 0x80C800C4, 36, 24, 167, 135, "Select Directory", 12}),
                         [](const auto& info) { return std::to_string(info.param.id); });

// A row finds its control by dialog and index, not by id: the id -1 occurs more than once, for
// example twice in dialog 102.
struct ControlCase {
  unsigned dialog;
  std::size_t index;  // place in template order, which is the tab order
  int id;
  const char* className;
  const char* text;
  int x, y, cx, cy;
  std::uint32_t style;
  // Rows may leave this out and then expect 0; only the first row of dialog 101 sets it, to 104.
  unsigned iconResource = 0;
};

class ControlTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlTest, ControlMatchesItsRow) {
  const ControlCase& expected = GetParam();
  const win::DialogTemplate* dialog = resources::FindDialogTemplate(expected.dialog);
  ASSERT_NE(dialog, nullptr);
  // Guards the indexing below: a row beyond the template's end fails here instead of reading past
  // the items array.
  ASSERT_LT(expected.index, dialog->itemCount);
  const win::DialogItemTemplate& item = dialog->items[expected.index];
  EXPECT_EQ(item.id, expected.id);
  EXPECT_STREQ(item.className, expected.className);
  EXPECT_TRUE(SameText(item.text, expected.text)) << Shown(item.text) << " instead of " << Shown(expected.text);
  EXPECT_EQ(item.x, expected.x);
  EXPECT_EQ(item.y, expected.y);
  EXPECT_EQ(item.cx, expected.cx);
  EXPECT_EQ(item.cy, expected.cy);
  EXPECT_EQ(item.style, expected.style) << std::hex << item.style;
  EXPECT_EQ(item.iconResource, expected.iconResource);
}

// The two spaces after the full stop belong to the text and are compared like every other
// character.
const char* const kPasswordIntro =
    "The files in this archive are password protected.  After you type in the password, the files will be decrypted.";

INSTANTIATE_TEST_SUITE_P(
    Controls, ControlTest,
    ::testing::Values(
        // The main dialog.
        ControlCase{101, 0, -1, "static", kNone, 6, 6, 18, 20, 0x50000003, 104},
        ControlCase{101, 1, 40, "static", kNone, 36, 10, 200, 59, 0x50020000},
        ControlCase{101, 2, 20, "edit", kNone, 36, 81, 200, 12, 0x50810080},
        ControlCase{101, 3, 41, "static", "&Destination directory:", 36, 72, 200, 9, 0x50020000},
        ControlCase{101, 4, 30, "button", "&Browse", 36, 96, 50, 15, 0x50010000},
        ControlCase{101, 5, 1, "button", "&Start", 243, 10, 50, 15, 0x58010000},
        ControlCase{101, 6, 31, "button", "&Contents", 243, 46, 50, 14, 0x50010000},
        ControlCase{101, 7, 2, "button", "Cancel", 243, 28, 50, 14, 0x50010000},
        ControlCase{101, 8, 70, "msctls_progress", kNone, 36, 81, 131, 12, 0x40010000},
        // The password dialog.
        ControlCase{102, 0, 20, "edit", kNone, 6, 60, 126, 12, 0x508100A0},
        ControlCase{102, 1, 1, "button", "OK", 148, 9, 50, 14, 0x58010000},
        ControlCase{102, 2, 2, "button", "Cancel", 148, 29, 50, 14, 0x50010000},
        ControlCase{102, 3, -1, "static", kPasswordIntro, 6, 8, 131, 36, 0x50020000},
        ControlCase{102, 4, -1, "static", "&Password:", 6, 51, 96, 7, 0x50020000},
        // The overwrite question of one file among many.
        ControlCase{105, 0, 40, "static", kNone, 8, 8, 258, 32, 0x50020000},
        ControlCase{105, 1, 6, "button", "&Yes", 8, 46, 60, 14, 0x50010001},
        ControlCase{105, 2, 8, "button", "Yes to &All", 74, 46, 60, 14, 0x50010000},
        ControlCase{105, 3, 7, "button", "&No", 140, 46, 60, 14, 0x50010000},
        ControlCase{105, 4, 9, "button", "N&o to All", 206, 46, 60, 14, 0x50010000},
        // The Contents dialog.
        ControlCase{103, 0, 1, "button", "OK", 74, 86, 50, 14, 0x50010001},
        ControlCase{103, 1, -1, "static", "This archive contains the following encrypted files:", 6, 9, 118, 27,
                    0x50020000},
        ControlCase{103, 2, 60, "listbox", kNone, 7, 40, 117, 40, 0x50A10183},
        // The directory chooser.
        ControlCase{1536, 0, 1152, "edit", kNone, 6, 16, 90, 12, 0x40810480},
        ControlCase{1536, 1, 1120, "listbox", kNone, 6, 32, 90, 68, 0x40A11053},
        ControlCase{1536, 2, -1, "static", "&Directory:", 6, 6, 92, 9, 0x50020000},
        ControlCase{1536, 3, 1088, "static", kNone, 6, 18, 92, 9, 0x50020080},
        ControlCase{1536, 4, 1121, "listbox", kNone, 6, 32, 92, 68, 0x50A11053},
        ControlCase{1536, 5, 1136, "combobox", kNone, 6, 114, 90, 68, 0x40A10043},
        ControlCase{1536, 6, 1091, "static", "Dri&ves:", 6, 104, 92, 9, 0x50020000},
        ControlCase{1536, 7, 1137, "combobox", kNone, 6, 114, 92, 68, 0x50A10353},
        ControlCase{1536, 8, 1, "button", "OK", 112, 6, 50, 14, 0x50030001},
        ControlCase{1536, 9, 2, "button", "Cancel", 112, 24, 50, 14, 0x50030000},
        ControlCase{1536, 10, 1038, "button", "", 112, 47, 50, 14, 0x50030000},
        ControlCase{1536, 11, 1040, "button", "", 112, 67, 50, 12, 0x50030003}),
    [](const auto& info) {
      return std::to_string(info.param.dialog) + "_" + std::to_string(info.param.index) + "_" +
             CaseName(info.param.id < 0 ? std::string("unaddressed") : std::to_string(info.param.id));
    });

TEST(DialogLookupTest, KnowsOnlyItsFourTemplates) {
  // Neighbours of the real ids catch a lookup that matches ranges. 101 + 65536 = 65637 has 101 in
  // its low 16 bits, so a lookup that cut the id to 16 bits would wrongly find the main dialog.
  for (unsigned id : {0u, 100u, 104u, 1535u, 1537u, 101u + 65536u}) EXPECT_EQ(resources::FindDialogTemplate(id), nullptr) << id;
}

}  // namespace
