// The stub end to end, from Start to the last message: the password, Cancel, the overwrite question, damaged entries.
//
// Every case ends with the destination checked whole: what the entry's name holds
// afterwards, and that nothing else (no temporary file) is left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/stub/stub_session.h"
#include "tests/support/fixture_archive.h"

namespace {

using namespace stub;

// Ten blocks of 32768 bytes and a short last one, so that a Cancel has somewhere to land.
const Bytes kContent = SampleContent(300000, 3);
const Bytes kOldContent = StubSession::AsBytes("what the user had before\n");

enum class Before {
  Nothing,    // dest/ is empty
  OldFile,    // dest/setup.exe holds kOldContent
  Directory,  // dest/setup.exe is an empty directory
};

enum class After {
  Nothing,    // dest/ is empty
  NewFile,    // dest/setup.exe alone, holding kContent
  OldFile,    // dest/setup.exe alone, still holding kOldContent
  Directory,  // dest/setup.exe alone, still an empty directory
};

// Writes a colon over the second byte of the single entry's name ("s:tup.exe"): a name
// that reads as a drive's.
void PutColonInName(const std::string& archive) {
  Bytes bytes = ReadFileBytes(archive);
  const std::size_t record = RecordPosition(bytes);
  const std::int32_t entryOffset = DecodeRecord(bytes.data() + record).entryOffset;
  bytes[record + static_cast<std::size_t>(static_cast<long>(entryOffset)) + kEntryHeaderSize + 1] = ':';
  WriteFileBytes(archive, bytes);
}

// Flips a bit of the byte that lies back bytes before the record (the payload's end).
void FlipByteBeforeRecords(const std::string& archive, std::size_t back) {
  Bytes bytes = ReadFileBytes(archive);
  bytes[RecordPosition(bytes) - back] ^= 0x01;
  WriteFileBytes(archive, bytes);
}

struct ExtractionCase {
  const char* what;
  std::vector<std::string> options;  // for the builder, beyond the password and the name
  Before before;
  std::string script;
  int exitCode;
  After after;
  std::function<void(const std::string& archive)> damage = nullptr;
  std::size_t contentSize = kContent.size();  // what is archived: the first bytes of kContent
};

// Failures name the case, not its bytes.
void PrintTo(const ExtractionCase& c, std::ostream* out) { *out << c.what; }

class ExtractionTest : public ::testing::TestWithParam<ExtractionCase> {
 protected:
  void Prepare(Before before) {
    const std::string target = session.Dest() + "/setup.exe";
    if (before == Before::OldFile) WriteFileBytes(target, kOldContent);
    if (before == Before::Directory) std::filesystem::create_directory(target);
  }

  void ExpectDestination(After after) {
    const std::string target = session.Dest() + "/setup.exe";
    const std::vector<std::string> alone = {"setup.exe"};
    switch (after) {
      case After::Nothing:
        EXPECT_TRUE(EntriesOf(session.Dest()).empty()) << ::testing::PrintToString(EntriesOf(session.Dest()));
        return;
      case After::NewFile:
        EXPECT_EQ(EntriesOf(session.Dest()), alone);
        EXPECT_TRUE(ReadFileBytes(target) == kContent) << "the extracted file differs from the original";
        return;
      case After::OldFile:
        EXPECT_EQ(EntriesOf(session.Dest()), alone);
        EXPECT_TRUE(ReadFileBytes(target) == kOldContent) << "the file the user had was changed";
        return;
      case After::Directory:
        EXPECT_EQ(EntriesOf(session.Dest()), alone);
        EXPECT_TRUE(std::filesystem::is_directory(target));
        EXPECT_TRUE(EntriesOf(target).empty());
        return;
    }
  }

  StubSession session;
};

TEST_P(ExtractionTest, EndsWithItsExitCodeAndLeavesTheDestinationAsExpected) {
  const ExtractionCase& c = GetParam();
  std::vector<std::string> options = {"--no-run-command"};
  options.insert(options.end(), c.options.begin(), c.options.end());
  ASSERT_TRUE(session.Build(Bytes(kContent.begin(), kContent.begin() + static_cast<std::ptrdiff_t>(c.contentSize)),
                            options));
  if (c.damage) c.damage(session.Archive());
  Prepare(c.before);

  const ProgramRun run = session.Run(c.script);
  EXPECT_EQ(run.exitCode, c.exitCode) << Transcript(run);
  ExpectDestination(c.after);
}

const std::string kStart = StartAt("{dest}");
const std::string kCancelDuringCopy = "click 2\nwait message 14\n";
const std::string kAnswerOverwrite = "wait message 13\nanswer yes\n";

INSTANTIATE_TEST_SUITE_P(
    Stub, ExtractionTest,
    ::testing::Values(
        // The label is read while the copy pumps messages: the first poll of the copy
        // runs this expectation, before the success message exists.
        ExtractionCase{"success",
                       {},
                       Before::Nothing,
                       kStart + kGivePassword +
                           "expect text 41 Decrypting setup.exe...\nexpect shown 70\nexpect hidden 20\n"
                           "expect disabled 1\n" +
                           kAcknowledgeSuccess,
                       0,
                       After::NewFile},
        // An archive that is not encrypted is extracted, not decrypted, and says so.
        ExtractionCase{"success without encryption",
                       {"--no-encrypt"},
                       Before::Nothing,
                       kStart + "expect text 41 Extracting setup.exe...\nexpect shown 70\nwait message 16\nanswer ok\n",
                       0,
                       After::NewFile},
        // The name is not encrypted: it is judged before the password is asked.
        ExtractionCase{"a name that cannot be made, before the password", {}, Before::Nothing,
                       kStart + "wait message 9\nanswer ok\n", 127, After::Nothing, PutColonInName},
        ExtractionCase{"wrong password then retry with the right one",
                       {},
                       Before::Nothing,
                       kStart + kGiveWrongPassword + "wait message 5\nanswer retry\n" +
                           "wait dialog 102\nexpect disabled 1\n" + kGivePassword +
                           kAcknowledgeSuccess,
                       0,
                       After::NewFile},
        ExtractionCase{"wrong password then cancel",
                       {},
                       Before::Nothing,
                       kStart + kGiveWrongPassword + "wait message 5\nanswer cancel\n",
                       86,
                       After::Nothing},
        // The password is checked before the output is looked at: no overwrite question.
        ExtractionCase{"wrong password with a file in the way", {}, Before::OldFile,
                       kStart + kGiveWrongPassword + "wait message 5\nanswer cancel\n", 86, After::OldFile},
        // Nothing follows the Cancel: a message box would wait for input after the
        // script's last step, which fails the run.
        ExtractionCase{"password dialog cancelled", {}, Before::Nothing, kStart + "wait dialog 102\nclick 2\n", 125,
                       After::Nothing},
        ExtractionCase{"cancel during the copy answered no", {}, Before::Nothing,
                       kStart + kGivePassword + kCancelDuringCopy + "answer no\n" + kAcknowledgeSuccess, 0,
                       After::NewFile},
        ExtractionCase{"cancel during the copy answered yes", {}, Before::Nothing,
                       kStart + kGivePassword + kCancelDuringCopy + "answer yes\n", 125, After::Nothing},
        ExtractionCase{"escape during the copy asks as cancel does", {}, Before::Nothing,
                       kStart + kGivePassword + "key escape\nwait message 14\nanswer yes\n", 125, After::Nothing},
        ExtractionCase{"escape during the copy answered no", {}, Before::Nothing,
                       kStart + kGivePassword + "key escape\nwait message 14\nanswer no\n" + kAcknowledgeSuccess, 0,
                       After::NewFile},
        ExtractionCase{"close during the copy asks as cancel does", {}, Before::Nothing,
                       kStart + kGivePassword + "close\nwait message 14\nanswer no\n" + kAcknowledgeSuccess, 0,
                       After::NewFile},
        // Browse fills the hidden field, which enables Start again: pressing it starts no
        // second extraction inside the first.
        ExtractionCase{"browse and start during the copy", {}, Before::Nothing,
                       kStart + kGivePassword + "click 30\nwait dialog 1536\nclick 1\nwait dialog 101\n"
                       "expect enabled 1\nclick 1\n" + kAcknowledgeSuccess, 0, After::NewFile},
        // The Contents dialog reads the archive anew beside the running extraction.
        ExtractionCase{"contents during the copy", {"--show-contents"}, Before::Nothing,
                       kStart + kGivePassword +
                           "click 31\nwait dialog 103\nexpect item 60 0 setup.exe\t292.9 Kb\nclick 1\n" +
                           kAcknowledgeSuccess,
                       0, After::NewFile},
        ExtractionCase{"cancel during the copy over an existing file", {}, Before::OldFile,
                       kStart + kGivePassword + kAnswerOverwrite + kCancelDuringCopy + "answer yes\n", 125,
                       After::OldFile},
        ExtractionCase{"overwrite answered yes", {}, Before::OldFile,
                       kStart + kGivePassword + kAnswerOverwrite + kAcknowledgeSuccess, 0, After::NewFile},
        ExtractionCase{"overwrite answered no", {}, Before::OldFile,
                       kStart + kGivePassword + "wait message 13\nanswer no\n", 125, After::OldFile},
        ExtractionCase{"no overwrite prompt", {"--no-overwrite-prompt"}, Before::OldFile,
                       kStart + kGivePassword + kAcknowledgeSuccess, 0, After::NewFile},
        ExtractionCase{"a directory in the way", {}, Before::Directory,
                       kStart + kGivePassword + "wait message 9\nanswer ok\n", 127, After::Directory},
        // The mended faults: a damaged or short entry never replaces what was there.
        ExtractionCase{"damaged payload over an existing file", {}, Before::OldFile,
                       kStart + kGivePassword + kAnswerOverwrite + "wait message 11\nanswer ok\n", 253, After::OldFile,
                       [](const std::string& archive) { FlipByteBeforeRecords(archive, 50000); }},
        // The last request asks for 100 bytes more than the stream has: a short last block.
        ExtractionCase{"data ending inside the last block", {"--no-overwrite-prompt"}, Before::OldFile,
                       kStart + kGivePassword + "wait message 8\nanswer ok\n", 38, After::OldFile,
                       [](const std::string& archive) { ChangeRecordedFileSize(archive, 100); }},
        ExtractionCase{"data ending inside the last block with no file before", {}, Before::Nothing,
                       kStart + kGivePassword + "wait message 8\nanswer ok\n", 38, After::Nothing,
                       [](const std::string& archive) { ChangeRecordedFileSize(archive, 100); }},
        ExtractionCase{"content beyond the recorded size", {"--no-overwrite-prompt"}, Before::OldFile,
                       kStart + kGivePassword + "wait message 11\nanswer ok\n", 253, After::OldFile,
                       [](const std::string& archive) { ChangeRecordedFileSize(archive, -100); }},
        // Unencrypted, so that the zlib stream's Adler-32 is the payload's last 4 bytes;
        // no password is asked. Stored blocks of 32759 bytes make a stream of 32770: its
        // check value lies beyond the first block read.
        ExtractionCase{"corrupted zlib check value",
                       {"--no-encrypt", "--level", "0"},
                       Before::Nothing,
                       kStart + "wait message 11\nanswer ok\n",
                       253,
                       After::Nothing,
                       [](const std::string& archive) { FlipByteBeforeRecords(archive, 1); },
                       32759},
        ExtractionCase{"corrupted zlib check value over an existing file",
                       {"--no-encrypt", "--level", "0", "--no-overwrite-prompt"},
                       Before::OldFile,
                       kStart + "wait message 11\nanswer ok\n",
                       253,
                       After::OldFile,
                       [](const std::string& archive) { FlipByteBeforeRecords(archive, 1); },
                       32759}),
    [](const auto& info) { return CaseName(info.param.what); });

// A signal that ends the stub in the middle of the copy takes the temporary file with
// it, and then ends the stub as it would any program. The stub is held as it writes
// into the temporary file.
class EndingSignalTest : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignalTest, LeavesNoTemporaryFileAndEndsTheStub) {
  StubSession session;
  constexpr std::size_t kSize = 24 << 20;
  ASSERT_TRUE(session.Build(SampleContent(kSize, 5), {"--no-run-command", "--no-compress"}));
  const auto stub = session.Start(kStart + kGivePassword + kAcknowledgeSuccess, {}, {}, Begin::Stopped);
  const bool copying = stub->HoldWhen([&] { return CopyWellUnderWay(session.Dest(), kSize); });
  stub->Signal(GetParam().signal);
  stub->LetGo();
  const ProgramRun run = stub->Finish();
  ASSERT_TRUE(copying) << "never caught the copy under way";
  EXPECT_EQ(run.exitCode, 128 + GetParam().signal) << Transcript(run);
  EXPECT_TRUE(EntriesOf(session.Dest()).empty()) << ::testing::PrintToString(EntriesOf(session.Dest()));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::ValuesIn(kEndingSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// The password box keeps 31 characters: 40 typed ones reach the decryption as their first 31.
TEST(PasswordLengthTest, FortyTypedCharactersAreCutToThirtyOne) {
  StubSession session;
  const std::string password = "abcdefghijklmnopqrstuvwxyz01234";
  WriteFileBytes(session.Path("password"), StubSession::AsBytes(password));
  ASSERT_TRUE(session.Build(kContent, {"--no-run-command"}));
  const std::string script = kStart + "wait dialog 102\ntype 20 " + password + "567890123\nclick 1\n" +
                             kAcknowledgeSuccess;
  const ProgramRun run = session.Run(script);
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  EXPECT_TRUE(ReadFileBytes(session.Dest() + "/setup.exe") == kContent);
}

}  // namespace

namespace {

struct ReplaceCase {
  const char* what;
  mode_t mode;      // of the file in the way
  bool otherOwner;  // it belongs to another user and group (root can give files away)
  int message;      // the final message: 12 replaced, 9 refused
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.what; }

class ReplaceTest : public ::testing::TestWithParam<ReplaceCase> {
 protected:
  StubSession session;
};

// The entry header's two free words, which keep the file's mode and time, cleared as
// other builders leave them.
void ClearModeAndTime(const std::string& archive) {
  Bytes bytes = ReadFileBytes(archive);
  auto i32 = [&](std::size_t at) {
    std::int32_t value;
    std::memcpy(&value, &bytes[at], 4);
    return static_cast<std::int64_t>(value);
  };
  const std::int64_t record = static_cast<std::int64_t>(bytes.size()) - 8 + i32(bytes.size() - 4);
  const auto header = static_cast<std::size_t>(record + i32(static_cast<std::size_t>(record) + 16));
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(header) + 28, bytes.begin() + static_cast<std::ptrdiff_t>(header) + 36, 0);
  WriteFileBytes(archive, bytes);
  ::chmod(archive.c_str(), 0755);
}

// Answered Yes, the question replaces the file's content, not what it is: the new file
// has the old one's permission bits, and is the extracting user's, another user's file
// included (root gives nobody a file it extracts). A file that nobody may write is
// refused, whoever runs the stub. The archive keeps no mode of its own (as other
// builders make it); one that does gives its own (tests/tools/single_file_test.cpp).
TEST_P(ReplaceTest, KeepsTheModeAndOwnerOfTheFileReplaced) {
  const ReplaceCase& c = GetParam();
  if (c.otherOwner && ::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_TRUE(session.Build(kContent, {"--no-run-command"}));
  ClearModeAndTime(session.Archive());
  const std::string target = session.Dest() + "/setup.exe";
  WriteFileBytes(target, kOldContent);
  if (c.otherOwner) {
    ASSERT_EQ(::chown(target.c_str(), 4321, 5432), 0);
  }
  ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
  struct stat before;
  ASSERT_EQ(::stat(target.c_str(), &before), 0);

  const ProgramRun run = session.Run(kStart + kGivePassword + kAnswerOverwrite + "wait message " +
                                     std::to_string(c.message) + "\nanswer ok\n");
  EXPECT_EQ(run.exitCode, c.message == 12 ? 0 : 127) << Transcript(run);
  EXPECT_EQ(EntriesOf(session.Dest()), std::vector<std::string>{"setup.exe"});
  EXPECT_TRUE(ReadFileBytes(target) == (c.message == 12 ? kContent : kOldContent));
  struct stat after;
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, c.mode) << std::oct << (after.st_mode & 07777);
  const bool replaced = c.message == 12;
  EXPECT_EQ(after.st_uid, replaced ? ::geteuid() : before.st_uid);
  EXPECT_EQ(after.st_gid, replaced ? ::getegid() : before.st_gid);
}

INSTANTIATE_TEST_SUITE_P(Stub, ReplaceTest,
                         ::testing::Values(ReplaceCase{"a private file stays private", 0600, false, 12},
                                           ReplaceCase{"a group file keeps its bits", 0640, false, 12},
                                           ReplaceCase{"a program stays runnable", 0755, false, 12},
                                           ReplaceCase{"another user's file becomes the extractor's", 0640, true, 12},
                                           ReplaceCase{"a read-only file is refused", 0444, false, 9},
                                           ReplaceCase{"another user's read-only file is refused", 0440, true, 9}),
                         [](const auto& info) { return CaseName(info.param.what); });

}  // namespace

// --- An empty file, and a disk that fills --------------------------------------------

namespace {

// The archive started through a shell with a limit on the size of the files it writes
// (so that a write comes up short, as on a full disk) and SIGXFSZ ignored, so that the
// short write is what the stub sees.
ProgramRun RunWithFileSizeLimit(const StubSession& session, const std::vector<std::string>& args,
                                const std::vector<std::string>& environment = {}) {
  std::vector<std::string> shellArgs = {"-c", "trap '' XFSZ; ulimit -f 40; exec \"$0\" \"$@\"", session.Archive()};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  const WorkingDirectory directory(session.Work());
  return RunProgram("/bin/sh", shellArgs, environment);
}

}  // namespace

class EmptyFileTest : public ::testing::TestWithParam<const char*> {};

// The builder takes an empty file, and every way of reading the archive agrees that it
// holds one: --check, the dialogs and the command line's extraction.
TEST_P(EmptyFileTest, IsCheckedAndExtractedInTheDialogsAndOnTheCommandLine) {
  StubSession session;
  std::vector<std::string> options = {"--no-run-command"};
  if (std::strlen(GetParam()) > 0) options.push_back(GetParam());
  ASSERT_TRUE(session.Build({}, options));

  ProgramRun run = RunProgram(session.Archive(), {"--check", "--password-file", session.Path("password")});
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  EXPECT_NE(run.out.find("setup.exe: OK, 0 bytes intact"), std::string::npos) << run.out;

  run = session.Run(kStart + kGivePassword + kAcknowledgeSuccess);
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  EXPECT_EQ(EntriesOf(session.Dest()), std::vector<std::string>{"setup.exe"});
  EXPECT_TRUE(ReadFileBytes(session.Dest() + "/setup.exe").empty());

  const std::string target = session.Path("target");
  run = RunProgram(session.Archive(), {"--target", target, "--password-file", session.Path("password")});
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  EXPECT_EQ(EntriesOf(target), std::vector<std::string>{"setup.exe"});
  EXPECT_TRUE(ReadFileBytes(target + "/setup.exe").empty());
}

INSTANTIATE_TEST_SUITE_P(Stub, EmptyFileTest, ::testing::Values("", "--no-compress"),
                         [](const auto& info) { return std::string(*info.param ? "Stored" : "Compressed"); });

// A write that comes up short is told as a full disk, never as a damaged archive, and
// leaves nothing behind.
TEST(FullDiskTest, IsToldInTheDialogsAndOnTheCommandLine) {
  StubSession session;
  ASSERT_TRUE(session.Build(kContent, {"--no-run-command"}));

  WriteFileBytes(session.Path("script"),
                 StubSession::AsBytes(session.Expand(kStart + kGivePassword + "wait message 7\nanswer ok\n")));
  ProgramRun run = RunWithFileSizeLimit(session, {}, {"VARKSTONE_SCRIPT=" + session.Path("script")});
  EXPECT_EQ(run.exitCode, 39) << Transcript(run);
  EXPECT_TRUE(EntriesOf(session.Dest()).empty()) << ::testing::PrintToString(EntriesOf(session.Dest()));

  run = RunWithFileSizeLimit(session, {"--target", session.Dest(), "--password-file", session.Path("password")});
  EXPECT_EQ(run.exitCode, 39) << Transcript(run);
  EXPECT_NE(run.err.find("There is insufficient space on the destination drive"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("corrupted"), std::string::npos) << run.err;
  EXPECT_TRUE(EntriesOf(session.Dest()).empty()) << ::testing::PrintToString(EntriesOf(session.Dest()));
}

// --- Trees that stop: what the command line says and what it leaves ------------------------

namespace {

// A tree archive made by the builder, unencrypted, of the directory tree/top in the
// session: its names begin with "top/".
bool BuildTree(const StubSession& session) {
  const ProgramRun run = RunProgram(ProgramDirectory() + "/varkstone-build",
                                    {"--no-encrypt", "-q", "-o", session.Archive(), session.Path("tree/top")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.exitCode == 0;
}

// The archive extracted into dest/out, which Start makes, with at most files descriptors
// open (a shell's ulimit, then the stub in its place). Under the sanitizers the stub reads
// on one thread: their runtime needs a descriptor of its own to check a thread's first
// virtual call, and reports a fault of ours where it finds none.
ProgramRun ExtractIntoNewDirectory(const StubSession& session, int files) {
#ifdef VARKSTONE_SANITIZER_EXIT_CODE
  const std::string stub = "exec env VARKSTONE_THREADS=1 \"$0\" \"$@\"";
#else
  const std::string stub = "exec \"$0\" \"$@\"";
#endif
  return RunProgram("/bin/sh", {"-c", "ulimit -n " + std::to_string(files) + "; " + stub, session.Archive(), "--target",
                                session.Dest() + "/out"});
}

}  // namespace

// A tree deeper than the descriptors the stub may hold open stops with the system's
// reason and the directory it reached, and takes back every directory it made, the
// destination Start made included.
TEST(DeepTreeTest, RunningOutOfDescriptorsIsToldAndLeavesNothing) {
  StubSession session;
  std::string deep = session.Path("tree/top");
  for (int i = 0; i < 60; ++i) deep += "/d";
  std::filesystem::create_directories(deep);
  WriteFileBytes(deep + "/f.txt", StubSession::AsBytes("deep\n"));
  ASSERT_TRUE(BuildTree(session));

  const ProgramRun run = ExtractIntoNewDirectory(session, 24);
  EXPECT_EQ(run.exitCode, 127) << Transcript(run);
  EXPECT_NE(run.err.find("0 of 1 file extracted; stopped at top/d/d/"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("(Too many open files)"), std::string::npos) << run.err;
  EXPECT_TRUE(EntriesOf(session.Dest()).empty()) << ::testing::PrintToString(EntriesOf(session.Dest()));

  const ProgramRun enough = ExtractIntoNewDirectory(session, 256);
  EXPECT_EQ(enough.exitCode, 0) << Transcript(enough);
  EXPECT_EQ(ReadFileBytes(session.Dest() + "/out/" + deep.substr(session.Path("tree/").size()) + "/f.txt"),
            StubSession::AsBytes("deep\n"));
}

// A tree whose first file is damaged leaves no directory behind: neither those of the
// tree nor the destination Start made for it. One that was there before stays.
TEST(DamagedTreeTest, FailingInTheFirstFileLeavesNoDirectory) {
  StubSession session;
  std::filesystem::create_directories(session.Path("tree/top/d"));
  WriteFileBytes(session.Path("tree/top/d/a.bin"), SampleContent(100000, 7));
  WriteFileBytes(session.Path("tree/top/e.txt"), StubSession::AsBytes("e\n"));
  ASSERT_TRUE(BuildTree(session));
  // The first payload starts right after the stub's image, which is as long as the stub.
  Bytes archive = ReadFileBytes(session.Archive());
  archive[std::filesystem::file_size(ProgramDirectory() + "/varkstone-stub") + 5000] ^= 0x10;
  WriteFileBytes(session.Archive(), archive);

  for (const bool outThere : {false, true}) {
    SCOPED_TRACE(outThere ? "into a directory that was there" : "into a new one");
    if (outThere) std::filesystem::create_directory(session.Dest() + "/out");
    const ProgramRun run = ExtractIntoNewDirectory(session, 256);
    EXPECT_NE(run.exitCode, 0) << Transcript(run);
    EXPECT_NE(run.err.find("0 of 2 files extracted; stopped at top/d/a.bin"), std::string::npos) << run.err;
    EXPECT_EQ(EntriesOf(session.Dest()), outThere ? std::vector<std::string>{"out"} : std::vector<std::string>{});
    if (outThere) {
      EXPECT_TRUE(EntriesOf(session.Dest() + "/out").empty());
    }
  }
}
