// The stub's dialogs in this process, where a test can look behind them: the DOS services each version
// gets, the progress bar it draws, the password's lifetime, a password dialog that cannot run.
#include "shell/main_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "shell/progress_bar.h"
#include "destination/progress_stack.h"
#include "platform/dos/call_log.h"
#include "platform/gdi/system_colours.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/task.h"
#include "platform/user/dialog.h"
#include "platform/user/driver.h"
#include "platform/user/query.h"
#include "platform/user/reset.h"
#include "platform/user/window.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/person_driver.h"
#include "tests/support/program_state.h"

namespace {

using win::driver::InputEvent;

// Runs the stub's dialogs through StartApplication while a PersonDriver plays the user. Its steps
// are lambdas taken in order, one for each window that comes up: each checks or records what it
// sees, posts the input that answers the window and returns true. The fixture supplies a scratch
// current directory, a configuration and an archive, and the Windows version where a case needs
// one; all of this must be in place before StartApplication. What the steps recorded is compared
// after it returns.
unsigned TemplateOf(win::HWND window) { return win::query::Describe(window).templateId; }
std::string MessageOf(win::HWND window) { return win::query::DescribeMessageBox(window).text; }

void Press(win::HWND window, int id) {
  win::driver::PostInput(InputEvent::ClickOn(win::GetDlgItem(window, id)));
}

// The focus event has to come first, because a typed character names no window.
void TypeInto(win::HWND window, int id, const std::string& text) {
  win::driver::PostInput(InputEvent::FocusOn(win::GetDlgItem(window, id)));
  for (char c : text) win::driver::PostInput(InputEvent::Type(c));
}

// For example, /tmp/x/new becomes C:\tmp\x\new.
std::string DriveForm(const std::string& hostPath) {
  std::string text = "C:" + hostPath;
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// The blocks of the highlight colour along a bar's middle row.
int HighlightRuns(win::HWND bar) {
  win::RECT client;
  win::GetClientRect(bar, &client);
  const win::COLORREF highlight = win::GetSysColor(win::COLOR_HIGHLIGHT);
  int runs = 0;
  bool inRun = false;
  for (int x = 0; x < client.right; ++x) {
    const bool lit = win::query::ClientPixel(bar, x, client.bottom / 2) == highlight;
    // Only a change from unlit to lit counts, so a block of many pixels is one run, and two blocks
    // need at least one pixel of another colour between them.
    if (lit && !inRun) ++runs;
    inRun = lit;
  }
  return runs;
}

// The shell as a fresh process has it, over an archive of this test's own.
class StubDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the move, so that TearDown can go back; the scratch directory must not be the
    // current one when it is destroyed.
    savedDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());
    ResetProgramState();
    UseConfiguration(0);
  }

  void TearDown() override {
    win::ClearConfigResourceOverride();
    ::unsetenv("VARKSTONE_WINVER");
    std::filesystem::current_path(savedDirectory_);
    ResetProgramState();
  }

  // The encoded bytes stay in a member, so the pointer handed to the override remains valid after
  // this returns and until TearDown has cleared it. A later call replaces the configuration from
  // SetUp.
  void UseConfiguration(StubFlags flags) {
    StubConfigContent content{flags, "Title", "Message", "setup.exe"};
    ASSERT_EQ(EncodeStubConfig(content, config_, sizeof config_, configSize_), Ok);
    win::SetConfigResourceOverride(config_, static_cast<win::DWORD>(configSize_));
  }

  // The archive is written before the override names it. Calling this again destroys the earlier
  // override before making the new one.
  void UseArchive(const EntryOptions& options) {
    WriteFileBytes(scratch.File("archive.exe"), MakeArchive(options, content));
    module_.emplace(scratch.File("archive.exe"));
  }

  void UseVersion(const char* version) {
    ::setenv("VARKSTONE_WINVER", version, 1);
    // The reset follows the variable, so the window system starts afresh with the version already
    // set.
    win::ResetWindowSystem();
  }

  ScratchDirectory scratch;
  const Bytes content = SampleContent(70000, 6);

 private:
  std::filesystem::path savedDirectory_;
  std::uint8_t config_[512] = {};
  std::size_t configSize_ = 0;
  // Declared after scratch and so destroyed before it, while the archive's directory still exists.
  std::optional<ModuleFileOverride> module_;
};

// --- The DOS services and the progress bar that each version gets ----------------

struct VersionCase {
  const char* version;
  std::set<win::WORD> functions;  // every DOS function one extraction calls
  bool ownBar;                    // the program's own progress bar class, not the system's
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << "Windows " << c.version; }

class VersionTest : public StubDialogsTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, ChoosesTheServicesAndTheProgressBar) {
  UseVersion(GetParam().version);
  UseArchive(FixtureOptions());
  const std::string destination = DriveForm(scratch.File("new"));
  int position = -1, blocks = -1, expectedBlocks = -2;
  PersonDriver person({
      [&](win::HWND active) {
        EXPECT_EQ(TemplateOf(active), 101u);
        TypeInto(active, 20, destination);
        Press(active, 1);
        return true;
      },
      [&](win::HWND active) {
        EXPECT_EQ(MessageOf(active), "The directory does not exist.  Should it be created?");
        Press(active, win::IDYES);
        return true;
      },
      [&](win::HWND active) {
        EXPECT_EQ(TemplateOf(active), 102u);
        TypeInto(active, 20, "secret");
        Press(active, 1);
        return true;
      },
      [&](win::HWND active) {
        EXPECT_EQ(MessageOf(active), "The file(s) have been decrypted.");
        const win::HWND bar = win::GetDlgItem(MainDialogWindow, 70);
        position = GetParam().ownBar ? win::GetWindowWord(bar, 0) : win::query::ProgressPosition(bar);
        blocks = HighlightRuns(bar);
        expectedBlocks = BlockCount(bar, 100);
        Press(active, win::IDOK);
        return true;
      },
  });
  EXPECT_EQ(StartApplication(), Ok);
  EXPECT_TRUE(person.Done());
  EXPECT_TRUE(ReadFileBytes(scratch.File("new/setup.exe")) == content);
  EXPECT_EQ(position, 100);
  if (GetParam().ownBar) {
    EXPECT_EQ(blocks, expectedBlocks) << "its own blocks, on its own surface";
  }

  const std::vector<win::WORD> calls = win::dos::RecentCalls();
  EXPECT_EQ(std::set<win::WORD>(calls.begin(), calls.end()), GetParam().functions);
}

using namespace win::dos;

// The drive functions are the same for both versions. The four directory and attribute functions
// change to their Long forms for 3.95, which also gets the system's progress bar.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionTest,
    ::testing::Values(VersionCase{"3.10",
                                  {kGetCurrentDrive, kSelectDrive, kGetCurrentDirectory, kGetFileAttributes,
                                   kMakeDirectory, kChangeDirectory},
                                  true},
                      VersionCase{"3.95",
                                  {kGetCurrentDrive, kSelectDrive, kGetCurrentDirectoryLong, kGetFileAttributesLong,
                                   kMakeDirectoryLong, kChangeDirectoryLong},
                                  false}),
    [](const auto& info) { return CaseName(info.param.version); });

// --- The password's lifetime ------------------------------------------------------

bool AllZero(const char* buffer) {
  // Looks at the whole buffer, not just up to the first zero, so characters left behind a
  // terminator are found. A null pointer counts as not cleared: the buffer must still exist when
  // the message shows.
  return buffer != nullptr && std::all_of(buffer, buffer + kPasswordBufferSize, [](char c) { return c == 0; });
}

struct PasswordCase {
  const char* what;
  const char* typed;
  const char* message;  // the final message
  int answer;           // the button that answers it
  StatusCode result;
};

void PrintTo(const PasswordCase& c, std::ostream* out) { *out << c.what; }

class PasswordLifetimeTest : public StubDialogsTest, public ::testing::WithParamInterface<PasswordCase> {};

// The message is the first thing after the walk: by then the buffer must hold nothing.
TEST_P(PasswordLifetimeTest, IsClearedBeforeTheFinalMessage) {
  UseArchive(FixtureOptions());
  bool clearedAtMessage = false;
  std::string message;
  PersonDriver person({
      [&](win::HWND active) {
        // The destination is accepted as it stands, so no question about a directory comes before
        // the password dialog.
        Press(active, 1);
        return true;
      },
      [&](win::HWND active) {
        TypeInto(active, 20, GetParam().typed);
        Press(active, 1);
        return true;
      },
      [&](win::HWND active) {
        message = MessageOf(active);
        // Has to be checked inside this step, since PasswordBuffer is null once StartApplication
        // has returned.
        clearedAtMessage = AllZero(PasswordBuffer);
        Press(active, GetParam().answer);
        return true;
      },
  });
  EXPECT_EQ(StartApplication(), GetParam().result);
  EXPECT_EQ(message, GetParam().message);
  EXPECT_TRUE(clearedAtMessage);
  EXPECT_EQ(PasswordBuffer, nullptr) << "no pointer to the driver's buffer outlives it";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PasswordLifetimeTest,
    ::testing::Values(PasswordCase{"right password", "secret", "The file(s) have been decrypted.", win::IDOK, Ok},
                      PasswordCase{"wrong password", "Secret",
                                   "The password you typed is incorrect.  Please try again, or click on Cancel to "
                                   "quit.",
                                   win::IDCANCEL, BadPassword}),
    [](const auto& info) { return CaseName(info.param.what); });

// --- A password dialog that cannot run ----------------------------------------------

// When the dialog ends without an answer (it could not be made, or its input went
// away), nothing is extracted with an empty password: the attempt ends with the
// message for status 8.
TEST_F(StubDialogsTest, APasswordDialogWithoutAnswerEndsTheAttempt) {
  UseArchive(FixtureOptions());
  std::string message;
  PersonDriver person({
      [&](win::HWND active) {
        Press(active, 1);
        return true;
      },
      [&](win::HWND active) {
        EXPECT_EQ(TemplateOf(active), 102u);
        return false;
      },
      [&](win::HWND active) {
        message = MessageOf(active);
        Press(active, win::IDOK);
        return true;
      },
  });
  EXPECT_EQ(StartApplication(), NoMemory);
  EXPECT_EQ(message,
            "There are not enough resources to perform the decryption.  Close some applications, and try again.");
  EXPECT_FALSE(std::filesystem::exists(scratch.File("setup.exe")));
}

// A main dialog that ends without an answer (it could not be made, or its input went
// away) is no extraction that completed: the message for 8, and its status.
TEST_F(StubDialogsTest, AMainDialogWithoutAnswerEndsWithTheStatusForNoMemory) {
  UseArchive(FixtureOptions());
  std::string message;
  PersonDriver person({
      [&](win::HWND active) {
        EXPECT_EQ(TemplateOf(active), 101u);
        return false;
      },
      [&](win::HWND active) {
        message = MessageOf(active);
        Press(active, win::IDOK);
        return true;
      },
  });
  EXPECT_EQ(StartApplication(), NoMemory);
  EXPECT_TRUE(person.Done());
  EXPECT_EQ(message,
            "There are not enough resources to perform the decryption.  Close some applications, and try again.");
}

// --- A task that cannot start -------------------------------------------------------

struct TaskStartCase {
  const char* what;
  win::TaskStartScript script;
};

void PrintTo(const TaskStartCase& c, std::ostream* out) { *out << c.what; }

class TaskStartTest : public StubDialogsTest, public ::testing::WithParamInterface<TaskStartCase> {};

// Nothing can show a message before the task has started: it ends as a program that ran
// out of memory does, never with the code of an extraction that completed.
TEST_P(TaskStartTest, EndsWithTheStatusForNoMemory) {
  EXPECT_EXIT(
      {
        win::SetTaskStartScript(GetParam().script);
        ProgramEntry();
      },
      ::testing::ExitedWithCode(NoMemory), "");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TaskStartTest,
    ::testing::Values(TaskStartCase{"the task is not made", {.initTaskFails = true}},
                      TaskStartCase{"a stack too large to check", {.stackLimit = 0xFF80}},
                      TaskStartCase{"the application's queue is not made", {.initAppFails = true}}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace

namespace {

// What the system said when the file could not be made stands below the message, with
// the file's full path: here a creation that fails as on a full disk.
TEST_F(StubDialogsTest, AFileThatCannotBeMadeIsNamedWithTheSystemsReason) {
  UseArchive(FixtureOptions());
  std::string message;
  PersonDriver person({
      [&](win::HWND active) {
        win::faults::FailNthCall(win::faults::Call::CreateNew, 1);
        Press(active, 1);
        return true;
      },
      [&](win::HWND active) {
        TypeInto(active, 20, "secret");
        Press(active, 1);
        return true;
      },
      [&](win::HWND active) {
        message = MessageOf(active);
        Press(active, win::IDOK);
        return true;
      },
  });
  EXPECT_EQ(StartApplication(), CreateFailed);
  win::faults::Reset();
  EXPECT_EQ(message, "The decrypted file could not be created.\n\n" + DriveForm(scratch.File("setup.exe")) + ": " +
                         std::strerror(ENOSPC));
  EXPECT_FALSE(std::filesystem::exists(scratch.File("setup.exe")));
}

}  // namespace
