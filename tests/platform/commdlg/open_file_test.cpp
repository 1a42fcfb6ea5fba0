// The directory chooser run by scripts: what it shows, moves through directories and drives, what it leaves.
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/platform/commdlg/chooser_fixture.h"

namespace {

using chooser::ChooserTest;
using chooser::ChooserView;
using chooser::Request;
using chooser::TaskPlace;
using ::testing::ElementsAre;

// ---- What the template shows ------------------------------------------------------

struct ControlsCase {
  // Passed through CaseName to make the test's name, so descriptions have to differ within a
  // suite: GoogleTest wants unique test names.
  const char* description;
  // Replaces the flags that Request sets instead of adding to them, so each case has to bring
  // OFN_ENABLETEMPLATE itself; without it no dialog opens.
  win::DWORD flags;
  std::vector<int> controls;  // in tab order
  // In the same order as controls, because Look fills both lists in one pass over the dialog's
  // children.
  std::vector<int> shown;
};
// GoogleTest finds this through argument-dependent lookup and prints the description when a case
// fails, instead of the raw bytes of the struct.
void PrintTo(const ControlsCase& c, std::ostream* out) { *out << c.description; }

class ChooserControlsTest : public ChooserTest, public ::testing::WithParamInterface<ControlsCase> {};

// The script checks caption, default button, focus and texts, while the watcher takes one snapshot
// for the two id lists. The name field 1152 is hidden but still filled from the request's buffer,
// hence the "x".
TEST_P(ChooserControlsTest, ShowsWhatTheTemplateShowsWithoutTheHelpButton) {
  Request request;
  request.record.Flags = GetParam().flags;
  std::optional<ChooserView> first;
  RunScript(R"(
    wait dialog 1536
    expect caption Select Directory
    expect default 1
    expect focused 1121
    expect hidden 1152
    expect text 1152 x
    expect text 1088 {root}
    key escape
  )");
  PersonDriver watch(PersonDriver::Watching{}, [&] {
    // Only the first look at an active chooser is kept; on later calls the test of first ends the
    // condition early.
    if (!first && chooser::IsChooser(win::query::ActiveWindow())) first = chooser::Look(win::query::ActiveWindow());
  });
  EXPECT_EQ(request.Run(), 0);
  ExpectScriptDone();
  // An assertion that stops the test, since the lines below dereference first.
  ASSERT_TRUE(first);
  EXPECT_EQ(first->controls, GetParam().controls);
  EXPECT_EQ(first->shown, GetParam().shown);
}

// In both cases 1152, 1120 and 1136 exist but are hidden, so they stand in the first list and not
// in the second. Leaving out OFN_HIDEREADONLY adds 1040 at the end of both lists.
INSTANTIATE_TEST_SUITE_P(
    Flags, ChooserControlsTest,
    ::testing::Values(
        ControlsCase{"as the stub asks, without the read-only box",
                     win::OFN_PATHMUSTEXIST | win::OFN_ENABLETEMPLATE | win::OFN_HIDEREADONLY,
                     {1152, 1120, -1, 1088, 1121, 1136, 1091, 1137, 1, 2},
                     {-1, 1088, 1121, 1091, 1137, 1, 2}},
        ControlsCase{"without OFN_HIDEREADONLY the read-only box stays",
                     win::OFN_PATHMUSTEXIST | win::OFN_ENABLETEMPLATE,
                     {1152, 1120, -1, 1088, 1121, 1136, 1091, 1137, 1, 2, 1040},
                     {-1, 1088, 1121, 1091, 1137, 1, 2, 1040}}),
    [](const auto& info) { return CaseName(info.param.description); });

// ---- What the directory list holds ------------------------------------------------

struct ListingCase {
  const char* description;
  bool onDriveD;  // the scratch directory is the root of D:
  // What field 1088 must show. It becomes part of the script, so {root} is filled in there, while
  // "D:\" passes through unchanged.
  const char* path;
  // The whole list in its order, with ".." first wherever there is a parent to go to.
  std::vector<std::string> directories;
};
void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.description; }

class ChooserListingTest : public ChooserTest, public ::testing::WithParamInterface<ListingCase> {
 protected:
  // Directories, and what must stay out of the list: a hidden directory, a name with
  // a backslash, a file, a link that leads nowhere. A link to a directory is listed.
  void MakeTree() {
    // Made out of alphabetical order, so that the expected order does not simply follow the order
    // of creation. Only beta has a child, and inner must not turn up in its parent's list.
    MakeDirectories({"beta/inner", "Alpha", "gamma", ".hidden", "back\\slash"});
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // dialog reads the directory.
    std::ofstream(Host("notes.txt")) << "not a directory";
    std::filesystem::create_directory_symlink(Host("beta"), Host("link"));
    // Nothing creates "missing"; a symbolic link can be made without its target.
    std::filesystem::create_symlink(Host("missing"), Host("broken"));
  }
};

// Both cases browse the same tree, once as a directory on C: and once as the root of D:, so the
// lists differ only in the ".." entry.
TEST_P(ChooserListingTest, ListsTheParentAndTheSubdirectoriesSorted) {
  MakeTree();
  if (GetParam().onDriveD) {
    MapDriveD("");
    // Mapping D: does not make it current. It has to be selected before the dialog opens, because
    // the chooser starts where the task is.
    ASSERT_TRUE(win::drives::Select(chooser::kDriveD));
  }
  std::optional<ChooserView> first;
  RunScript(std::string("wait dialog 1536\nexpect text 1088 ") + GetParam().path + "\nkey escape\n");
  PersonDriver watch(PersonDriver::Watching{}, [&] {
    if (!first && chooser::IsChooser(win::query::ActiveWindow())) first = chooser::Look(win::query::ActiveWindow());
  });
  Request request;
  EXPECT_EQ(request.Run(), 0);
  ExpectScriptDone();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->directories, GetParam().directories);
  // Nothing is selected at first. That is why, in the scripts below, the first Down lands on item
  // 0, which is ".." except at a drive's root.
  EXPECT_EQ(first->selectedDirectory, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ChooserListingTest,
    ::testing::Values(ListingCase{"below a root", false, "{root}", {"..", "Alpha", "beta", "gamma", "link"}},
                      ListingCase{"at a drive root", true, "D:\\", {"Alpha", "beta", "gamma", "link"}}),
    [](const auto& info) { return CaseName(info.param.description); });

// ---- Moving through directories ---------------------------------------------------

class ChooserMovesTest : public ChooserTest {
 protected:
  void SetUp() override {
    ChooserTest::SetUp();
    // At the scratch directory the list is then "..", "one", "two". From no selection, two Downs
    // reach "one" and End reaches "two"; the key counts in the scripts depend on these names.
    MakeDirectories({"one/inner", "two"});
  }
};

// The letter t selects "two" and Up goes back to "one". Entering a directory leaves nothing
// selected, so two Downs are needed to reach "inner" at item 1. Going up selects the directory
// just left, so Home has to come before the next Enter to reach "..".
TEST_F(ChooserMovesTest, ArrowsLettersAndEnterMoveIntoDirectoriesAndUp) {
  RunScript(R"(
    wait dialog 1536
    expect focused 1121
    type 1121 t
    key up
    key enter
    expect text 1088 {root}\one
    expect item 1121 0 ..
    expect item 1121 1 inner
    key down
    key down
    key enter
    expect text 1088 {root}\one\inner
    key home
    key enter
    expect text 1088 {root}\one
    key home
    key enter
    expect text 1088 {root}
    # Up, the directory just left is selected: Enter goes back into it.
    key enter
    expect text 1088 {root}\one
    key home
    key enter
    click 1
  )");
  Request request;
  EXPECT_EQ(request.Run(), 1);
  ExpectScriptDone();
  // The answer is the directory shown, a backslash and the name that was in the buffer, here "x".
  EXPECT_STREQ(request.file, (OnC("") + "\\x").c_str());
  EXPECT_EQ(chooser::WhereTheTaskIs(), OnCIn(""));
}

TEST_F(ChooserMovesTest, UpStopsAtTheRootOfTheDrive) {
  MapDriveD("one");
  ASSERT_TRUE(win::drives::Select(chooser::kDriveD));
  ASSERT_TRUE(win::drives::ChangeDirectory("D:\\inner"));
  RunScript(R"(
    wait dialog 1536
    expect text 1088 D:\inner
    key down
    key enter
    expect text 1088 D:\
    expect item 1121 0 inner
    click 1
  )");
  Request request;
  EXPECT_EQ(request.Run(), 1);
  ExpectScriptDone();
  // The root's own backslash serves as the separator, so "D:\" and "x" give "D:\x" with one
  // backslash and not two.
  EXPECT_STREQ(request.file, "D:\\x");
  EXPECT_EQ(chooser::WhereTheTaskIs(), (TaskPlace{'D', "", Host("one")}));
}

// How the dialog ends, after the person moved or not: its result, the name buffer and
// where the task is left. Cancel and Close leave the task where the dialog last was.
struct OutcomeCase {
  const char* description;
  const char* steps;
  // Only the size the request claims; the buffer itself keeps its 260 bytes.
  win::DWORD nameBufferSize;
  int result;
  const char* file;   // below {root}; null: the buffer still holds "x"
  const char* where;  // below the scratch directory
};
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.description; }

// Built on ChooserMovesTest for its tree, which the key counts in the steps rely on.
class ChooserOutcomeTest : public ChooserMovesTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ChooserOutcomeTest, EndsAsThePersonChose) {
  RunScript(std::string("wait dialog 1536\n") + GetParam().steps);
  Request request;
  request.record.nMaxFile = GetParam().nameBufferSize;
  EXPECT_EQ(request.Run(), GetParam().result);
  ExpectScriptDone();
  // The file part starts with its own backslash: "\one\x" is put straight after the scratch
  // directory's drive form.
  const std::string file = GetParam().file != nullptr ? OnC("") + GetParam().file : "x";
  EXPECT_STREQ(request.file, file.c_str());
  EXPECT_EQ(chooser::WhereTheTaskIs(), OnCIn(GetParam().where));
}

// Two Tabs lead from the directory list over the drive box to OK. With a claimed size of 4 the
// path cannot fit, so accepting gives 0 and the buffer keeps its "x".
INSTANTIATE_TEST_SUITE_P(
    Endings, ChooserOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Enter with nothing selected accepts the directory shown", "key enter\n", 260, 1, "\\x", ""},
        OutcomeCase{"OK after moving into a directory", "key down\nkey down\nkey enter\nclick 1\n", 260, 1,
                    "\\one\\x", "one"},
        OutcomeCase{"Enter on the OK button", "key down\nkey down\nkey enter\nkey tab\nkey tab\nexpect focused 1\n"
                                              "key enter\n",
                    260, 1, "\\one\\x", "one"},
        OutcomeCase{"Enter in the drive box accepts", "key alt-v\nexpect focused 1137\nkey enter\n", 260, 1, "\\x",
                    ""},
        OutcomeCase{"Escape after moving", "key down\nkey down\nkey enter\nkey escape\n", 260, 0, nullptr, "one"},
        OutcomeCase{"Cancel after moving", "key down\nkey down\nkey enter\nclick 2\n", 260, 0, nullptr, "one"},
        OutcomeCase{"Close after moving", "key down\nkey down\nkey enter\nclose\n", 260, 0, nullptr, "one"},
        OutcomeCase{"a path longer than the name buffer", "key enter\n", 4, 0, nullptr, ""}),
    [](const auto& info) { return CaseName(info.param.description); });

// The directory has to vanish after the list was filled: End must still find "two" as the last
// item, or Enter would go into "one". The failed move keeps the path and refreshes the list, which
// then lacks "two".
TEST_F(ChooserMovesTest, ADirectoryThatHasGoneCannotBeEntered) {
  bool removed = false;
  std::optional<ChooserView> last;
  RunScript(R"(
    wait dialog 1536
    key end
    key enter
    expect text 1088 {root}
    key escape
  )");
  PersonDriver watch(PersonDriver::Watching{}, [&] {
    // Tried on each call until it succeeds, then left alone. This remove deletes a directory only
    // if it is empty, as "two" is.
    if (!removed) removed = std::filesystem::remove(Host("two"));
    // Overwritten on each call, so after the run it holds the last look taken while the chooser
    // was active, after the failed move.
    if (chooser::IsChooser(win::query::ActiveWindow())) last = chooser::Look(win::query::ActiveWindow());
  });
  Request request;
  EXPECT_EQ(request.Run(), 0);
  ExpectScriptDone();
  EXPECT_TRUE(removed);
  ASSERT_TRUE(last);
  EXPECT_THAT(last->directories, ElementsAre("..", "one"));
  EXPECT_EQ(chooser::WhereTheTaskIs(), OnCIn(""));
}

// OK on the vanished directory does not end the dialog; path and ".." stay. Alt-D brings the focus
// back to the list after the click, Home and Enter go up to "one", and the second OK is accepted
// there.
TEST_F(ChooserMovesTest, AViewThatHasGoneIsNotAcceptedButCanBeLeftUpwards) {
  // Has to come before the removal, since the task can only enter a directory that exists.
  StartIn("one/inner");
  bool removed = false;
  RunScript(R"(
    wait dialog 1536
    expect text 1088 {root}\one\inner
    click 1
    expect text 1088 {root}\one\inner
    expect item 1121 0 ..
    key alt-d
    key home
    key enter
    expect text 1088 {root}\one
    click 1
  )");
  PersonDriver watch(PersonDriver::Watching{}, [&] {
    if (!removed) removed = std::filesystem::remove(Host("one/inner"));
  });
  Request request;
  EXPECT_EQ(request.Run(), 1);
  ExpectScriptDone();
  EXPECT_TRUE(removed);
  EXPECT_STREQ(request.file, (OnC("one") + "\\x").c_str());
  EXPECT_EQ(chooser::WhereTheTaskIs(), OnCIn("one"));
}

// ---- Drives -------------------------------------------------------------------------

class ChooserDrivesTest : public ChooserTest {
 protected:
  void SetUp() override {
    ChooserTest::SetUp();
    MakeDirectories({"start", "data/deep"});
    StartIn("start");
    // Has to precede RunScript, because {D} is filled in from the drive's root at that moment. C:
    // remains the current drive, in "start".
    MapDriveD("data");
  }

  // Onto D:, into D:\deep, back to C: (which kept its directory) and to D: again
  // (which kept its own), then OK.
  static constexpr const char* kThroughTheDrives = R"(
    wait dialog 1536
    expect text 1137 C: /
    expect item 1137 0 C: /
    expect item 1137 1 D: {D}
    key alt-v
    expect focused 1137
    key down
    expect text 1137 D: {D}
    expect text 1088 D:\
    expect item 1121 0 deep
    key alt-d
    expect focused 1121
    key down
    key enter
    expect text 1088 D:\deep
    key alt-v
    key up
    expect text 1088 {root}\start
    type 1137 d
    expect text 1088 D:\deep
    click 1
  )";
};

TEST_F(ChooserDrivesTest, TheDriveBoxMovesOntoAMappedDriveAndBack) {
  RunScript(kThroughTheDrives);
  Request request;
  EXPECT_EQ(request.Run(), 1);
  ExpectScriptDone();
  EXPECT_STREQ(request.file, "D:\\deep\\x");
  EXPECT_EQ(chooser::WhereTheTaskIs(), (TaskPlace{'D', "deep", Host("data/deep")}));
  std::string onC;
  ASSERT_TRUE(win::drives::CurrentDirectory(win::drives::kHostRootDrive, onC));
  // CurrentDirectory gives the path below the root, without drive or leading backslash, so "C:\"
  // is put in front. C: must still be in "start" although the dialog ended on D:.
  EXPECT_EQ("C:\\" + onC, OnC("start"));
}

// The flag changes where the task ends up, not the answer: the buffer still names D:\deep. D:
// itself must also return from "deep" to its root, where it was before the dialog.
TEST_F(ChooserDrivesTest, WithNoChangeDirTheTaskIsPutBackOnEveryDrive) {
  RunScript(kThroughTheDrives);
  Request request;
  request.record.Flags |= win::OFN_NOCHANGEDIR;
  EXPECT_EQ(request.Run(), 1);
  ExpectScriptDone();
  EXPECT_STREQ(request.file, "D:\\deep\\x");
  EXPECT_EQ(chooser::WhereTheTaskIs(), OnCIn("start"));
  std::string onD;
  ASSERT_TRUE(win::drives::CurrentDirectory(chooser::kDriveD, onD));
  EXPECT_EQ(onD, "");
}

TEST_F(ChooserDrivesTest, ADriveThatCannotBeEnteredLeavesTheViewWhereItWas) {
  // The directory is never made, yet the drive is listed as item 2. End picks it, entering fails,
  // and both the drive box and the path must be back on C:.
  environment_.Set("VARKSTONE_DRIVE_E", Host("not-there"));
  RunScript(R"(
    wait dialog 1536
    expect item 1137 2 E: {host}/not-there
    key alt-v
    key end
    expect text 1137 C: /
    expect text 1088 {root}\start
    key escape
  )");
  Request request;
  EXPECT_EQ(request.Run(), 0);
  ExpectScriptDone();
  EXPECT_EQ(chooser::WhereTheTaskIs(), OnCIn("start"));
}

// ---- Requests the dialog refuses ----------------------------------------------------

struct RefusalCase {
  const char* description;
  // Breaks one field of a request that is otherwise complete, so a refusal can only come from that
  // field.
  std::function<void(win::OPENFILENAME&)> spoil;
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.description; }

class ChooserRefusalTest : public ChooserTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ChooserRefusalTest, ShowsNoDialogAndGivesZero) {
  // With no steps, a dialog that waited for input would fail the script.
  RunScript("");
  Request request;
  GetParam().spoil(request.record);
  EXPECT_EQ(win::GetOpenFileName(&request.record), 0);
  ExpectScriptDone();
  // Reads the request's own buffer and not record.lpstrFile, which is null in one of the cases.
  EXPECT_STREQ(request.file, "x");
  EXPECT_EQ(chooser::WhereTheTaskIs(), OnCIn(""));
}

// Gives a handle that did belong to a window but no longer does. It is called from inside a case's
// function, so the window is made while the test runs and not when the cases are registered.
win::HWND AWindowThatHasGone() {
  const win::HWND window = win::CreateWindow("static", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                             win::ProgramInstance(), nullptr);
  win::DestroyWindow(window);
  return window;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ChooserRefusalTest,
    ::testing::Values(
        RefusalCase{"a record of another size", [](win::OPENFILENAME& r) { r.lStructSize = 76; }},
        RefusalCase{"no OFN_ENABLETEMPLATE", [](win::OPENFILENAME& r) { r.Flags &= ~win::OFN_ENABLETEMPLATE; }},
        RefusalCase{"a template the program does not have", [](win::OPENFILENAME& r) { r.lpTemplateName = 999; }},
        RefusalCase{"no instance", [](win::OPENFILENAME& r) { r.hInstance = nullptr; }},
        RefusalCase{"no name buffer", [](win::OPENFILENAME& r) { r.lpstrFile = nullptr; }},
        RefusalCase{"a name buffer of no size", [](win::OPENFILENAME& r) { r.nMaxFile = 0; }},
        RefusalCase{"an owner that is not a window", [](win::OPENFILENAME& r) { r.hwndOwner = AWindowThatHasGone(); }}),
    [](const auto& info) { return CaseName(info.param.description); });

// Calls the function directly, since Request::Run passes the address of its own record and so
// cannot pass null.
TEST_F(ChooserTest, NoRecordGivesZero) { EXPECT_EQ(win::GetOpenFileName(nullptr), 0); }

}  // namespace
