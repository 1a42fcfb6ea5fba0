// The stub's main dialog end to end: the destination it starts with, the checks on Start, the flags that shape it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/stub/stub_session.h"

namespace {

using namespace stub;

const Bytes kContent = SampleContent(5000, 8);

struct DialogCase {
  const char* what;
  std::vector<std::string> options;      // for the builder, beyond the password and the name
  std::vector<std::string> environment;  // NAME=value, placeholders expanded
  std::vector<std::string> removed;      // variables the stub must not see
  std::string script;
  int exitCode;
  std::string extractedTo;  // the directory that receives setup.exe, or "" when nothing is extracted
  std::function<void(const StubSession&)> prepare = nullptr;
  std::function<void(const StubSession&)> check = nullptr;  // what else must hold afterwards
};

void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.what; }

class MainDialogTest : public ::testing::TestWithParam<DialogCase> {
 protected:
  StubSession session;
};

// Every directory of the session that holds a file named setup.exe.
std::vector<std::string> DirectoriesWithTheFile(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().filename() == "setup.exe") found.push_back(entry.path().parent_path());
  }
  return found;
}

// The extraction's temporary files anywhere in the session.
std::vector<std::string> TemporaryFiles(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().starts_with("~vk")) found.push_back(entry.path());
  }
  return found;
}

TEST_P(MainDialogTest, FollowsThePersonsStepsToItsResult) {
  const DialogCase& c = GetParam();
  std::vector<std::string> options = {"--no-run-command"};
  options.insert(options.end(), c.options.begin(), c.options.end());
  ASSERT_TRUE(session.Build(kContent, options));
  if (c.prepare) c.prepare(session);

  const ProgramRun run = session.Run(c.script, c.environment, c.removed);
  EXPECT_EQ(run.exitCode, c.exitCode) << Transcript(run);
  EXPECT_TRUE(TemporaryFiles(session.Path("")).empty()) << ::testing::PrintToString(TemporaryFiles(session.Path("")));
  const std::vector<std::string> found = DirectoriesWithTheFile(session.Path(""));
  if (c.extractedTo.empty()) {
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
  } else {
    const std::string directory = session.Expand(c.extractedTo);
    EXPECT_EQ(found, std::vector<std::string>{directory});
    if (found.size() == 1) {
      EXPECT_TRUE(ReadFileBytes(directory + "/setup.exe") == kContent);
    }
  }
  if (c.check) c.check(session);
}

// Nothing in dest/ afterwards: no directory of the run's, no cut name.
void ExpectDestEmpty(const StubSession& s) {
  EXPECT_TRUE(EntriesOf(s.Dest()).empty()) << ::testing::PrintToString(EntriesOf(s.Dest()));
}

// work/ as a link to a directory deeper than a path buffer holds: the stub starts there.
void StartTooDeep(const StubSession& s) {
  std::string deep = s.Path("deep");
  while (deep.size() < 300) deep += "/" + std::string(60, 'd');
  std::filesystem::create_directories(deep);
  std::filesystem::remove(s.Work());
  std::filesystem::create_symlink(deep, s.Work());
}

const std::string kIdleAgain = "wait dialog 101\nexpect enabled 1\nexpect shown 20\nexpect hidden 70\n";
const std::string kQuit = "click 2\n";

INSTANTIATE_TEST_SUITE_P(
    Stub, MainDialogTest,
    ::testing::Values(
        DialogCase{"starts in the current directory",
                   {},
                   {},
                   {},
                   "wait dialog 101\nexpect text 20 {work-drive}\nexpect focused 20\nexpect text 41 &Destination "
                   "directory:\nclick 1\n" +
                       kGivePassword + kAcknowledgeSuccess,
                   0,
                   "{work}"},
        DialogCase{"missing destination created",
                   {},
                   {},
                   {},
                   StartAt("{dest}/new") + "wait message 2\nanswer yes\n" + kGivePassword + kAcknowledgeSuccess,
                   0,
                   "{dest}/new"},
        DialogCase{"missing destination not created",
                   {},
                   {},
                   {},
                   StartAt("{dest}/new") + "wait message 2\nanswer no\n" + kIdleAgain + "expect text 20 {dest}/new\n" +
                       kQuit,
                   125,
                   "",
                   nullptr},
        // A leading ~ is the home directory, as a shell would have it, not a directory named ~.
        DialogCase{"a destination under ~ is in the home directory",
                   {},
                   {"HOME={dest}"},
                   {"HOME"},
                   StartAt("~/new") + "wait message 2\nanswer yes\n" + kGivePassword + kAcknowledgeSuccess,
                   0,
                   "{dest}/new"},
        // Made as --target makes it: the missing parents too.
        DialogCase{"missing parents of the destination created",
                   {},
                   {},
                   {},
                   StartAt("{dest}/a/b") + "wait message 2\nanswer yes\n" + kGivePassword + kAcknowledgeSuccess,
                   0,
                   "{dest}/a/b"},
        DialogCase{"directories made for a failed run are taken back",
                   {},
                   {},
                   {},
                   StartAt("{dest}/a/b") + "wait message 2\nanswer yes\n" + kGiveWrongPassword +
                       "wait message 5\nanswer cancel\n",
                   86,
                   "",
                   nullptr,
                   ExpectDestEmpty},
        DialogCase{"directories made for a cancelled password are taken back, only those",
                   {},
                   {},
                   {},
                   StartAt("{dest}/a/b/c") + "wait message 2\nanswer yes\nwait dialog 102\nclick 2\n",
                   125,
                   "",
                   [](const StubSession& s) { std::filesystem::create_directory(s.Dest() + "/a"); },
                   [](const StubSession& s) { EXPECT_EQ(EntriesOf(s.Dest() + "/a"), std::vector<std::string>{}); }},
        // Cut to 259 characters, the text would name a directory nobody typed.
        DialogCase{"destination longer than a path refused whole",
                   {},
                   {},
                   {},
                   StartAt("{dest}/" + std::string(300, 'x')) + "wait message 3\nanswer ok\n" + kIdleAgain + kQuit,
                   125,
                   "",
                   nullptr,
                   ExpectDestEmpty},
        // Not C:\, the root, which Start would then write to.
        DialogCase{"started deeper than a path holds, the field starts empty",
                   {},
                   {},
                   {},
                   "wait dialog 101\nexpect text 20\nexpect disabled 1\n" + kQuit,
                   125,
                   "",
                   StartTooDeep},
        DialogCase{"destination is a file",
                   {},
                   {},
                   {},
                   StartAt("{dest}/file") + "wait message 3\nanswer ok\n" + kIdleAgain + kQuit,
                   125,
                   "",
                   [](const StubSession& s) { WriteFileBytes(s.Dest() + "/file", Bytes{'x'}); }},
        DialogCase{"empty destination field disables Start",
                   {},
                   {},
                   {},
                   "wait dialog 101\nexpect enabled 1\nexpect default 1\nkey delete\nexpect disabled 1\n"
                   "expect default 2\ntype 20 x\nexpect enabled 1\nexpect default 1\nkey backspace\n"
                   "expect disabled 1\nexpect default 2\n" +
                       kQuit,
                   125,
                   ""},
        // Typing into the read-only field changes nothing.
        DialogCase{"fixed destination",
                   {"--fixed-destination"},
                   {},
                   {},
                   "wait dialog 101\nexpect hidden 30\nexpect text 20 {work-drive}\ntype 20 /elsewhere\n"
                   "expect text 20 {work-drive}\nclick 1\n" +
                       kGivePassword + kAcknowledgeSuccess,
                   0,
                   "{work}"},
        DialogCase{"auto start into an existing destination", {"--auto-start"}, {}, {},
                   kGivePassword + kAcknowledgeSuccess, 0, "{work}"},
        // The dialog is there during the copy, with its bar and its Cancel button.
        DialogCase{"auto start cancelled during the copy",
                   {"--auto-start"},
                   {},
                   {},
                   kGivePassword + "expect shown 70\nclick 2\nwait message 14\nanswer yes\n",
                   125,
                   ""},
        // The message comes while the dialog initialises and leaves it idle: TEMP is the
        // environment's, and one that names nothing is said, not offered to be made.
        DialogCase{"auto start into a missing destination",
                   {"--auto-start", "--default-to-temp"},
                   {"TEMP={dest}/missing"},
                   {},
                   "wait message 22\nanswer ok\n" + kIdleAgain + kQuit,
                   125,
                   ""},
        DialogCase{"default to TEMP",
                   {"--default-to-temp"},
                   {"TEMP={dest}"},
                   {},
                   "wait dialog 101\nexpect text 20 {dest}\nclick 1\n" + kGivePassword + kAcknowledgeSuccess,
                   0,
                   "{dest}"},
        // Without TEMP the Windows directory, which is the host's temporary directory.
        DialogCase{"default to the Windows directory without TEMP",
                   {"--default-to-temp"},
                   {"TMPDIR={dest}"},
                   {"TEMP"},
                   "wait dialog 101\nexpect text 20 {dest-drive}\nclick 1\n" + kGivePassword + kAcknowledgeSuccess,
                   0,
                   "{dest}"},
        // OK, Escape and Close all close the Contents dialog: it only shows.
        DialogCase{"contents shown",
                   {"--show-contents"},
                   {},
                   {},
                   "wait dialog 101\nexpect shown 31\nclick 31\nwait dialog 103\n"
                   "expect text 65535 This archive contains the following encrypted files:\n"
                   "expect item 60 0 setup.exe\t4.8 Kb\nkey escape\nwait dialog 101\n"
                   "click 31\nwait dialog 103\nclose\nwait dialog 101\nclick 31\nwait dialog 103\nclick 1\n"
                   "wait dialog 101\n" +
                       kQuit,
                   125,
                   ""},
        // An archive that is not encrypted asks for no password, and says so in Contents
        // and at the end: its files were extracted, not decrypted.
        DialogCase{"no password for plain files", {"--no-encrypt"}, {}, {},
                   StartAt("{dest}") + "wait message 16\nanswer ok\n", 0,
                   "{dest}"},
        DialogCase{"contents of plain files",
                   {"--no-encrypt", "--show-contents"},
                   {},
                   {},
                   "wait dialog 101\nclick 31\nwait dialog 103\n"
                   "expect text 65535 This archive contains the following files:\n"
                   "expect item 60 0 setup.exe\t4.8 Kb\nclick 1\nwait dialog 101\n" +
                       kQuit,
                   125,
                   ""},
        DialogCase{"contents hidden", {"--hide-contents"}, {}, {}, "wait dialog 101\nexpect hidden 31\n" + kQuit, 125, ""},
        DialogCase{"title and message from the configuration",
                   {"--title", "Our own title", "--message", "Our own message"},
                   {},
                   {},
                   "wait dialog 101\nexpect caption Our own title\nexpect text 40 Our own message\n" + kQuit,
                   125,
                   ""},
        // Alt+D names the field beneath "&Destination directory:": it gets the focus, and
        // neither Browse nor (with a fixed destination) Start is pressed.
        DialogCase{"alt d reaches the destination field", {}, {}, {},
                   "wait dialog 101\nkey tab\nexpect focused 30\nkey alt-d\nexpect focused 20\n" + kQuit, 125, ""},
        DialogCase{"alt d reaches a fixed destination", {"--fixed-destination"}, {}, {},
                   "wait dialog 101\nkey tab\nkey alt-d\nexpect focused 20\nexpect enabled 1\n" + kQuit, 125, ""},
        DialogCase{"cancel while idle", {}, {}, {}, "wait dialog 101\nkey escape\n", 125, ""}),
    [](const auto& info) { return CaseName(info.param.what); });

// As long a destination as the field holds: its text in drive form no longer fits a
// path buffer, and the file must still land there, not at the root of the drive.
TEST(LongDestinationTest, ReceivesTheFile) {
  StubSession session;
  ASSERT_TRUE(session.Build(kContent, {"--no-run-command"}, "varkstone-long-destination.bin"));
  std::string destination = session.Dest() + "/" + std::string(200, 'd');
  destination.push_back('/');
  destination.resize(259, 'e');
  ASSERT_EQ(destination.size(), 259u);
  std::filesystem::create_directories(destination);
  const ProgramRun run = session.Run(StartAt(destination) + kGivePassword + kAcknowledgeSuccess);
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  EXPECT_TRUE(std::filesystem::exists(destination + "/varkstone-long-destination.bin"));
  if (std::filesystem::exists("/varkstone-long-destination.bin")) {
    std::filesystem::remove("/varkstone-long-destination.bin");
    ADD_FAILURE() << "written to the root directory";
  }
}

}  // namespace

namespace {

// A tree's Contents dialog has room for many names and their sizes, and counts them:
// every entry is listed, and the line below says how many and how much in all.
TEST(TreeContentsTest, ListsEveryEntryAndCountsThem) {
  StubSession session;
  std::vector<std::pair<std::string, Bytes>> files;
  for (int i = 0; i < 30; ++i) files.push_back({"part-" + std::to_string(100 + i) + ".txt", SampleContent(2048, i)});
  files.push_back({"sub/readme.txt", SampleContent(512, 99)});
  ASSERT_TRUE(session.BuildTree(files, {"--show-contents"}));
  const ProgramRun run = session.Run(
      "wait dialog 101\nclick 31\nwait dialog 106\n"
      "expect text 65535 This archive contains the following encrypted files:\n"
      "expect text 61 31 files, 2 directories, 60.5 Kb in all\n"
      "expect item 60 0 docs/\nexpect item 60 1 docs/part-100.txt\t2.0 Kb\n"
      "expect item 60 32 docs/sub/readme.txt\t0.5 Kb\n"
      "key escape\nwait dialog 101\n" +
      kQuit);
  EXPECT_EQ(run.exitCode, 125) << Transcript(run);
}

}  // namespace

namespace {

// A tree's run that stops early keeps the files it finished, and its last message says
// how many: after a failure below the program's own message and the reason, after a
// Cancel in a message of its own (the status stays the Cancel's).
TEST(TreeStoppedEarlyTest, SaysHowManyFilesStay) {
  StubSession session;
  ASSERT_TRUE(session.BuildTree({{"a.txt", SampleContent(300000, 1)},
                                 {"b.txt", SampleContent(3000, 2)},
                                 {"c.txt", SampleContent(3000, 3)}},
                                {}));
  // A directory where b.txt goes stops the run there, a.txt in place.
  std::filesystem::create_directories(session.Dest() + "/docs/b.txt/inside");
  ProgramRun run = session.Run(StartAt("{dest}") + kGivePassword +
                               "wait message 9\n"
                               "expect reason docs/b.txt: a directory stands at that name\\n1 of 3 files have been extracted; they stay in the "
                               "destination directory.\nanswer ok\n");
  EXPECT_EQ(run.exitCode, 127) << Transcript(run);  // the file could not be made
  EXPECT_TRUE(std::filesystem::exists(session.Dest() + "/docs/a.txt"));

  // A Cancel during the first file's copy leaves none.
  std::filesystem::remove_all(session.Dest());
  std::filesystem::create_directories(session.Dest());
  run = session.Run(StartAt("{dest}") + kGivePassword + "click 2\nwait message 14\nanswer yes\nwait message 20\n" +
                    "expect reason \nanswer ok\n");
  EXPECT_EQ(run.exitCode, 125) << Transcript(run);
}

}  // namespace
