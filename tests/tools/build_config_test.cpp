// The configuration an archive carries: filled in by varkstone-build, read back by the stub's --info.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "resources/config_slot.h"
#include "shell/stub_config.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

using Args = std::vector<std::string>;
using std::string_literals::operator""s;

// The stub's shipped texts, repeated here as the expected values. A change to the shipped
// configuration has to be made here too, and it also moves the sizes that the last InfoFailure row
// counts with.
const std::string kShippedTitle = "Varkstone Strongbox Self-Decrypting Archive";
const std::string kShippedMessage =
    "Type the location of the directory that will receive the files contained in this archive.  Or, search for the "
    "directory by clicking on Browse.\r\n\r\nWhen you have selected a directory, click on Start to begin decrypting.\n\n";

std::string Stub() { return ProgramDirectory() + "/varkstone-stub"; }

// The line --info starts with for an archive (the bare stub holds none) built --no-encrypt.
const std::string kNotEncrypted = "Encryption: none (the archive is not encrypted: anyone who has it can read its files)\n";

// Spells out the whole expected --info text of a configuration, so that tests compare the output
// exactly and one extra or lost byte fails. A line feed follows the message whether or not it ends
// in one: "M" is shown as "Message:\nM\n".
std::string InfoText(const std::string& flags, const std::string& title, const std::string& command,
                     const std::string& message) {
  return "Flags:   " + flags + "\nTitle:   " + title + "\nCommand: " + command + "\nMessage:\n" + message + "\n";
}

// Copies by iterators, so a zero byte inside text is kept; the row with a zero byte in its message
// file needs that.
Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class BuildConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileBytes(scratch.File("content.txt"), SampleContent(5000)); }
  // Builds OUT quietly without encryption (no password needed) from CONTENT with the
  // extra options; MESSAGE stands for the scratch file "message".
  ProgramRun Build(Args extra) {
    for (std::string& arg : extra) {
      if (arg == "MESSAGE") arg = scratch.File("message");
    }
    Args args = {"--quiet", "--no-encrypt", "-o", Out()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(scratch.File("content.txt"));
    return RunBuilder(args);
  }
  std::string Out() const { return scratch.File("out.exe"); }
  ScratchDirectory scratch;
};

// The builder is expected to refuse a stub with two markers, so the marker's bytes must not turn
// up a second time in the program, for instance in code that searches for them.
TEST(StubImageTest, HoldsTheMarkerExactlyOnceInAWholeSlot) {
  const Bytes stub = ReadFileBytes(Stub());
  ASSERT_GT(stub.size(), resources::kConfigSlotSize);
  EXPECT_EQ(resources::CountConfigSlotMarkers(stub.data(), stub.size()).count, 1u);
  EXPECT_EQ(resources::FindConfigSlot(stub.data(), stub.size()).result, resources::SlotSearch::Found);
}

TEST(StubImageTest, InfoShowsTheShippedConfiguration) {
  const ProgramRun run = RunProgram(Stub(), {"--info"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, InfoText("0x0018 ShowContents RunCommand", kShippedTitle, "setup.exe", kShippedMessage));
}

// Without --command or --run-command the shipped command and its flag are dropped:
// an archive starts nothing that was not asked for.
struct RoundTrip {
  // Also the source of the test's name: CaseName turns all but letters and digits into '_', and
  // GoogleTest wants names unique within a suite, so two rows must not differ in punctuation
  // alone.
  const char* what;
  Args options;
  // The defaults are what a build without options is expected to yield, so a row names only what
  // it changes. This flag word is the shipped 0x0018 less RunCommand, 0x0010.
  std::string flags = "0x0008 ShowContents";
  std::string title = kShippedTitle;
  std::string command = "";
  std::string message = kShippedMessage;  // as --info shows it
};

class ConfigRoundTripTest : public BuildConfigTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ConfigRoundTripTest, InfoShowsWhatTheBuilderStored) {
  WriteFileBytes(scratch.File("message"), ToBytes("Welcome.\r\n\r\nThe password is on the card.\n"s));
  const ProgramRun build = Build(GetParam().options);
  ASSERT_EQ(build.exitCode, 0) << build.err;
  EXPECT_EQ(build.err, "");

  const ProgramRun info = RunProgram(Out(), {"--info"});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(info.out, kNotEncrypted + InfoText(GetParam().flags, GetParam().title, GetParam().command, GetParam().message));
  const ProgramRun named = RunProgram(Stub(), {"--info", Out()});
  EXPECT_EQ(named.out, info.out) << "the stub reads a named archive the same way";
  const ProgramRun list = RunProgram(Out(), {"--list"});
  EXPECT_EQ(list.out, "content.txt\t4.9 KiB\n") << "the archive itself is intact";
}

// The single flag options start from 0x0008 and set or clear one bit: --auto-start adds 0x0020 and
// gives 0x0028. --flags replaces the whole word, so 0x21 loses ShowContents and leaves RunCommand
// off although a command is given. Bits above 0x003F are kept in the word and reported as ignored:
// 0xFFFF less 0x003F is 0xFFC0. Without --command, the shipped setup.exe stays only in the rows
// whose word has RunCommand set.
INSTANTIATE_TEST_SUITE_P(
    Options, ConfigRoundTripTest,
    ::testing::Values(
        RoundTrip{.what = "nothing asked: the stub's own, without its command", .options = {}},
        RoundTrip{.what = "title", .options = {"--title", "Quarterly figures"}, .title = "Quarterly figures"},
        RoundTrip{.what = "empty title", .options = {"--title", ""}, .title = ""},
        RoundTrip{.what = "message", .options = {"--message", "Just one line"}, .message = "Just one line"},
        RoundTrip{.what = "message file with CR LF",
                  .options = {"--message-file", "MESSAGE"},
                  .message = "Welcome.\r\n\r\nThe password is on the card.\n"},
        RoundTrip{.what = "command, started",
                  .options = {"--command", "install.exe /quiet \"C:\\Program Files\""},
                  .flags = "0x0018 ShowContents RunCommand",
                  .command = "install.exe /quiet \"C:\\Program Files\""},
        RoundTrip{.what = "empty command, nothing to start", .options = {"--command", ""}},
        RoundTrip{.what = "command kept but not started",
                  .options = {"--command", "c.exe", "--no-run-command"},
                  .command = "c.exe"},
        RoundTrip{.what = "run command: the stub's own",
                  .options = {"--run-command"},
                  .flags = "0x0018 ShowContents RunCommand",
                  .command = "setup.exe"},
        RoundTrip{.what = "everything at once",
                  .options = {"--title", "T", "--message", "M", "--command", "c.exe", "--flags", "0x21"},
                  .flags = "0x0021 DefaultToTemp AutoStart",
                  .title = "T",
                  .command = "c.exe",
                  .message = "M"},
        RoundTrip{.what = "default to temp",
                  .options = {"--default-to-temp"},
                  .flags = "0x0009 DefaultToTemp ShowContents"},
        RoundTrip{.what = "no overwrite prompt",
                  .options = {"--no-overwrite-prompt"},
                  .flags = "0x000A NoOverwritePrompt ShowContents"},
        RoundTrip{.what = "fixed destination",
                  .options = {"--fixed-destination"},
                  .flags = "0x000C FixedDestination ShowContents"},
        RoundTrip{.what = "hide contents", .options = {"--hide-contents"}, .flags = "0x0000 (none)"},
        RoundTrip{.what = "no run command", .options = {"--no-run-command"}, .flags = "0x0008 ShowContents"},
        RoundTrip{.what = "show contents, already set",
                  .options = {"--show-contents", "--no-run-command"},
                  .flags = "0x0008 ShowContents"},
        RoundTrip{.what = "run command without contents",
                  .options = {"--run-command", "--hide-contents"},
                  .flags = "0x0010 RunCommand",
                  .command = "setup.exe"},
        RoundTrip{.what = "auto start",
                  .options = {"--auto-start"},
                  .flags = "0x0028 ShowContents AutoStart"},
        RoundTrip{.what = "flags zero", .options = {"--flags", "0"}, .flags = "0x0000 (none)"},
        RoundTrip{.what = "flags all six in hex",
                  .options = {"--flags", "0x3f"},
                  .flags = "0x003F DefaultToTemp NoOverwritePrompt FixedDestination ShowContents RunCommand AutoStart",
                  .command = "setup.exe"},
        RoundTrip{.what = "flags 65535",
                  .options = {"--flags", "65535"},
                  .flags = "0xFFFF DefaultToTemp NoOverwritePrompt FixedDestination ShowContents RunCommand AutoStart; "
                           "0xFFC0 ignored",
                  .command = "setup.exe"},
        RoundTrip{.what = "flags meaningless only",
                  .options = {"--flags", "0XFFC0"},
                  .flags = "0xFFC0 (none); 0xFFC0 ignored"},
        RoundTrip{.what = "flags with a leading zero are decimal",
                  .options = {"--flags", "010"},
                  .flags = "0x000A NoOverwritePrompt ShowContents"},
        RoundTrip{.what = "control characters are shown, not sent to the terminal",
                  .options = {"--message", "red \x1b[31malert\x1b[0m\rover\x7f", "--title", "a\tb"},
                  .title = "a\tb",
                  .message = "red \\x1B[31malert\\x1B[0m\\x0Dover\\x7F"},
        RoundTrip{.what = "C1 controls are shown too, other characters kept",
                  .options = {"--message", "csi \x9b" "2J, in UTF-8 \xc2\x9b" "2J, caf\xc3\xa9 \xe2\x80\xa6",
                              "--title", "\xc2\x9d" "0;owned\x07"},
                  .title = "\\xC2\\x9D0;owned\\x07",
                  .message = "csi \\x9B2J, in UTF-8 \\xC2\\x9B2J, caf\xc3\xa9 \xe2\x80\xa6"}),
    [](const auto& info) { return CaseName(info.param.what); });

// Compares stub and archive in three stretches: up to the slot's length field, from the slot's end
// to the stub's end, and the part between, which must differ.
TEST_F(BuildConfigTest, ChangesNothingButTheSlotsResource) {
  ASSERT_EQ(Build({"--title", "Other", "--flags", "7"}).exitCode, 0);
  const Bytes stub = ReadFileBytes(Stub());
  const Bytes out = ReadFileBytes(Out());
  ASSERT_GT(out.size(), stub.size());
  const std::size_t slot = resources::FindConfigSlot(stub.data(), stub.size()).offset;
  const std::size_t lengthAt = slot + 20;  // the length and the resource may change; nothing else
  const std::size_t end = slot + resources::kConfigSlotSize;
  EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(lengthAt)),
            Bytes(stub.begin(), stub.begin() + static_cast<long>(lengthAt)));
  EXPECT_EQ(Bytes(out.begin() + static_cast<long>(end), out.begin() + static_cast<long>(stub.size())),
            Bytes(stub.begin() + static_cast<long>(end), stub.end()));
  // Without this the test would also pass if the builder had stored nothing in the slot.
  EXPECT_NE(Bytes(out.begin() + static_cast<long>(lengthAt), out.begin() + static_cast<long>(end)),
            Bytes(stub.begin() + static_cast<long>(lengthAt), stub.begin() + static_cast<long>(end)));
}

// The upper edge of what fits; the row "configuration one byte too large" has one 'm' more and
// needs 8193. Title and command are emptied so that the message alone decides the size.
TEST_F(BuildConfigTest, LargestConfigurationFitsExactly) {
  // 8192 bytes: header 10, three zero bytes, padding 4 and 8175 bytes of texts.
  const std::string message(8175, 'm');
  WriteFileBytes(scratch.File("message"), ToBytes(message));
  const ProgramRun build = Build({"--title", "", "--command", "", "--message-file", "MESSAGE"});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  EXPECT_EQ(RunProgram(Out(), {"--info"}).out, kNotEncrypted + InfoText("0x0008 ShowContents", "", "", message));
}

// Calls the builder itself, since Build always packs content.txt, and with --no-compress, so that
// the inner marker stays in the file byte for byte. If --info took the inner slot, it would show
// the shipped title instead of Outer.
TEST_F(BuildConfigTest, StubInsideAnArchiveDoesNotConfuseInfo) {
  // The stored file is a stub itself, kept as it is: its slot lies in the payload.
  const ProgramRun build = RunProgram(ProgramDirectory() + "/varkstone-build",
                                      {"--no-encrypt", "--no-compress", "--title", "Outer", "-o", Out(), Stub()});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  const ProgramRun info = RunProgram(Out(), {"--info"});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Title:   Outer\n"), std::string::npos) << info.out;
}

// One build that must be refused. Rows fill the fields by position, so the order of the fields
// matters; message and changeStub may be left off.
struct BadConfig {
  const char* what;
  Args options;  // MESSAGE is the scratch file "message", STUB a changed copy of the stub
  // 64 in the rows with a malformed flag word or options that may not be given together, 1 in the
  // rest, among them the empty command that is to run.
  int exitCode;
  // A part of the expected line on stderr, not all of it.
  const char* said;
  std::string message = "Hello\n";  // the message file's content
  void (*changeStub)(Bytes& stub) = nullptr;
};

class BadConfigTest : public BuildConfigTest, public ::testing::WithParamInterface<BadConfig> {};

TEST_P(BadConfigTest, OneLineAndNothingWritten) {
  WriteFileBytes(scratch.File("message"), ToBytes(GetParam().message));
  Args options = GetParam().options;
  if (GetParam().changeStub != nullptr) {
    Bytes stub = ReadFileBytes(Stub());
    GetParam().changeStub(stub);
    WriteFileBytes(scratch.File("stub"), stub);
    options.insert(options.end(), {"--stub", scratch.File("stub")});
  }
  // Taken after the input files are written and before the build, so that a new name, be it the
  // output or a temporary file left over, shows up in the comparison.
  const std::vector<std::string> before = scratch.Entries();
  const ProgramRun run = Build(options);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  EXPECT_EQ(scratch.Entries(), before) << "nothing written";
}

// Meant for stubs whose slot is still intact: the functions below ask for the offset before they
// change anything.
std::size_t SlotOf(const Bytes& stub) { return resources::FindConfigSlot(stub.data(), stub.size()).offset; }

// Flipping a bit changes the byte whatever it was, so the marker no longer matches and the search
// finds no slot.
void RemoveMarker(Bytes& stub) { stub[SlotOf(stub) + 3] ^= 0x20; }
void AddSecondMarker(Bytes& stub) {
  const std::size_t slot = SlotOf(stub);
  stub.insert(stub.end(), stub.begin() + static_cast<long>(slot),
              stub.begin() + static_cast<long>(slot + resources::kConfigSlotMarkerSize));
}
void PointCommandOutside(Bytes& stub) {
  const std::size_t resource = SlotOf(stub) + resources::kConfigSlotHeaderSize;
  // Bytes 8 and 9 of the resource become FF 7F, in little-endian order 0x7FFF or 32767, an offset
  // beyond the 8192 bytes a slot can hold.
  stub[resource + 8] = 0xFF, stub[resource + 9] = 0x7F;
}
// The slot is still recognised after this change, so its row expects "slot is damaged" and not "no
// configuration slot".
void ChangeCapacity(Bytes& stub) { stub[SlotOf(stub) + 17] = 0x10; }

// The size rows count 17 bytes besides the texts: 10 of header, 3 closing zeros and 4 of padding.
// 4000 + 4000 + 176 + 17 is 8193, one too many, and so is 8176 + 17. A file of 20000 bytes is
// larger than the slot by itself and gets a message of its own. The s after "Hello\0world\n" keeps
// the bytes behind the zero; a plain literal would end at Hello.
INSTANTIATE_TEST_SUITE_P(
    Builds, BadConfigTest,
    ::testing::Values(
        BadConfig{"flags with a flag option", {"--flags", "8", "--auto-start"}, 64, "does not go with --auto-start"},
        BadConfig{"flag option with flags", {"--hide-contents", "--flags", "8"}, 64, "does not go with --hide-contents"},
        BadConfig{"flags in words", {"--flags", "eight"}, 64, "0 to 65535"},
        BadConfig{"flags too large", {"--flags", "65536"}, 64, "0 to 65535"},
        BadConfig{"flags too large in hex", {"--flags", "0x10000"}, 64, "0 to 65535"},
        BadConfig{"flags negative", {"--flags", "-1"}, 64, "0 to 65535"},
        BadConfig{"flags with a sign", {"--flags", "+1"}, 64, "0 to 65535"},
        BadConfig{"flags with a blank", {"--flags", " 1"}, 64, "0 to 65535"},
        BadConfig{"flags 0x alone", {"--flags", "0x"}, 64, "0 to 65535"},
        BadConfig{"flags empty", {"--flags", ""}, 64, "0 to 65535"},
        BadConfig{"show and hide contents", {"--show-contents", "--hide-contents"}, 64, "contradict"},
        BadConfig{"run and do not run", {"--no-run-command", "--run-command"}, 64, "contradict"},
        BadConfig{"message and message file", {"--message", "hi", "--message-file", "MESSAGE"}, 64,
                  "do not go together"},
        BadConfig{"message file with a zero byte", {"--message-file", "MESSAGE"}, 1, "contains a zero byte",
                  "Hello\0world\n"s},
        BadConfig{"missing message file", {"--message-file", "/nonexistent/message"}, 1,
                  "cannot read the message file"},
        BadConfig{"configuration one byte too large", {"--title", "", "--command", "", "--message-file", "MESSAGE"}, 1,
                  "needs 8193 bytes, more than the stub's slot holds (8192)", std::string(8176, 'm')},
        BadConfig{"texts together too large",
                  {"--title", std::string(4000, 't'), "--command", std::string(4000, 'c'), "--message-file", "MESSAGE"},
                  1, "needs 8193 bytes", std::string(176, 'm')},
        BadConfig{"message file larger than the slot", {"--message-file", "MESSAGE"}, 1,
                  "larger than the stub's configuration slot", std::string(20000, 'm')},
        BadConfig{"stub without a slot", {}, 1, "no configuration slot", "", RemoveMarker},
        BadConfig{"stub with two markers", {}, 1, "more than one configuration slot marker", "", AddSecondMarker},
        BadConfig{"stub with a damaged configuration", {"--title", "x"}, 1, "configuration is damaged", "",
                  PointCommandOutside},
        BadConfig{"stub with a damaged slot", {}, 1, "slot is damaged", "", ChangeCapacity},
        BadConfig{"a command to run that is empty", {"--run-command", "--command", ""}, 1, "but it has none"},
        BadConfig{"a flag word that runs an empty command", {"--flags", "0x10", "--command", ""}, 1,
                  "but it has none"}),
    [](const auto& info) { return CaseName(info.param.what); });

struct InfoFailure {
  const char* what;
  void (*make)(const std::string& path);
};

class InfoFailureTest : public BuildConfigTest, public ::testing::WithParamInterface<InfoFailure> {};

TEST_P(InfoFailureTest, SaysTheArchiveIsDamagedAndExits126) {
  const std::string file = scratch.File("file.exe");
  GetParam().make(file);
  const ProgramRun run = RunProgram(Stub(), {"--info", file});
  EXPECT_EQ(run.exitCode, 126);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("varkstone-stub: The archive file is corrupted or has an error. (", 0), 0u) << run.err;
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
}

// Reads the file whole, changes it in memory and writes it back. The rows call it on a copy of the
// stub in the scratch directory, so the built stub that other tests run stays as it was.
void ChangeSlotOfFile(const std::string& path, void (*change)(Bytes&)) {
  Bytes bytes = ReadFileBytes(path);
  change(bytes);
  WriteFileBytes(path, bytes);
}

// The file without a slot has 70000 bytes, well over the 8192 a slot holds, so it is refused for
// its missing marker and not for being short; the empty file covers that other end.
INSTANTIATE_TEST_SUITE_P(
    Files, InfoFailureTest,
    ::testing::Values(
        InfoFailure{"file without a slot", [](const std::string& path) { WriteFileBytes(path, SampleContent(70000)); }},
        InfoFailure{"empty file", [](const std::string& path) { WriteFileBytes(path, {}); }},
        InfoFailure{"offset outside the resource",
                    [](const std::string& path) {
                      WriteFileBytes(path, ReadFileBytes(Stub()));
                      ChangeSlotOfFile(path, PointCommandOutside);
                    }},
        InfoFailure{"two markers",
                    [](const std::string& path) {
                      WriteFileBytes(path, ReadFileBytes(Stub()));
                      ChangeSlotOfFile(path, AddSecondMarker);
                    }},
        InfoFailure{"text without its zero byte",
                    [](const std::string& path) {
                      WriteFileBytes(path, ReadFileBytes(Stub()));
                      // The shipped resource is 288 bytes; fill them to the end and say so.
                      ChangeSlotOfFile(path, [](Bytes& stub) {
                        const std::size_t resource = SlotOf(stub) + resources::kConfigSlotHeaderSize;
                        // The shipped sizes add up: 10 of header, 44 for the title and 220 for the
                        // message with their zeros make 274; 10 for setup.exe with its zero and 4
                        // of padding make 288. Overwriting those last 14 bytes leaves no zero from
                        // offset 274 on, so the last text runs to the end unclosed.
                        std::memset(stub.data() + resource + 274, 'x', 288 - 274);
                      });
                    }}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
