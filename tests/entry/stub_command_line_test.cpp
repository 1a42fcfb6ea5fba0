// The stub's command line: listing and checking archives, and what it says when it cannot.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <functional>
#include <map>

#include <string>
#include <vector>

#include "tests/support/fixture_archive.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/process.h"
#include "tests/support/stub_runner.h"

namespace {

class StubCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    content = SampleContent(982578, 5);
    WriteFileBytes(scratch.File("setup.exe"), content);
    WriteFileBytes(scratch.File("password"), Bytes{'k', 'e', 'y', '\r', '\n'});
    std::vector<std::string> args = runner().ForSystem();
    args.insert(args.end(), {"--password-file", scratch.File("password"), "-o", Archive(), scratch.File("setup.exe")});
    const ProgramRun build = RunBuilder(args);
    ASSERT_EQ(build.exitCode, 0) << build.err;
  }
  // The stub the tables run; the other tests run this machine's.
  virtual const StubRunner& runner() const { return StubRunner::Native(); }
  std::string Archive() const { return scratch.File("sample.exe"); }
  ProgramRun Stub(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    return runner().Run(runner().Stub(), args, environment);
  }
  // The placeholders of a row's text replaced by the paths they stand for, as the stub names them.
  std::string Resolve(std::string text) const {
    const std::pair<std::string, std::string> places[] = {{"ARCHIVE", Archive()},
                                                          {"PASSWORD", scratch.File("password")},
                                                          {"WRONG", scratch.File("wrong")},
                                                          {"OUT", scratch.File("out")},
                                                          {"PLAIN", scratch.File("plain.exe")},
                                                          {"NOWHERE", "/nonexistent"}};
    // OUT as a destination that the success line names, with the separator of its system.
    const std::string into = runner().HostPath(scratch.File("out")) + (runner().IsWindows() ? "\\" : "/");
    for (std::size_t at = text.find("INTO"); at != std::string::npos; at = text.find("INTO", at + 1)) {
      text.replace(at, 4, into);
    }
    for (const auto& [name, path] : places) {
      for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        text.replace(at, name.size(), runner().HostPath(path));
      }
    }
    return text;
  }
  ScratchDirectory scratch;
  Bytes content;
};

// A table of this file, run by every stub (its runner the row's first half).
template <typename Row>
using EveryStubTest = EveryStubTable<StubCommandLineTest, Row>;

// One successful run of the archive. Standard output must equal the expected text exactly, and
// standard error must stay empty.
struct CommandCase {
  const char* what;
  std::vector<std::string> args;  // placeholders as Resolve knows them
  const char* said;               // the whole of stdout
  bool extracts;                  // whether setup.exe comes out in OUT
};

class StubCommandTest : public EveryStubTest<CommandCase> {};

// The archive run as its users run it: what it says, and what it writes.
TEST_P(StubCommandTest, SaysWhatItHoldsAndExtractsIt) {
  std::vector<std::string> args;
  for (const std::string& arg : row().args) args.push_back(Resolve(arg));
  const ProgramRun run = runner().Run(Archive(), args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, Resolve(row().said));
  if (row().extracts) {
    EXPECT_EQ(ReadFileBytes(scratch.File("out/setup.exe")), content);
  } else {
    EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"password", "sample.exe", "setup.exe"})) << "writes nothing";
  }
}

VARKSTONE_FOR_EVERY_STUB(
    StubCommandTest,
    ::testing::Values(
        CommandCase{"list", {"--list"}, "setup.exe\t959.5 KiB\n", false},
        CommandCase{"list a named archive", {"--list", "ARCHIVE"}, "setup.exe\t959.5 KiB\n", false},
        CommandCase{"check", {"--check", "--password-file", "PASSWORD"}, "setup.exe: OK, 982578 bytes intact\n", false},
        CommandCase{"list quietly", {"--list", "--quiet"}, "", false},
        CommandCase{"check quietly", {"--check", "--quiet", "--password-file", "PASSWORD"}, "", false},
        CommandCase{"extract", {"--target", "OUT", "--password-file", "PASSWORD"},
                    "setup.exe extracted into INTO\nThe file(s) have been decrypted.\n", true}),
    kRowName);

// --- Every mode judges an archive alike, before any password ----------------------

Bytes StoredName(const std::string& name) {
  Bytes bytes(name.begin(), name.end());
  bytes.push_back(0);
  return bytes;
}

// One entry named by the bytes given, its content compressed and encrypted under
// "key" (a password that no row gives), appended to the stub the row runs.
Bytes SingleEntryNamed(const Bytes& stub, const Bytes& name) {
  EntryOptions options = FixtureOptions("x", "key");
  options.pieceIndex = false;
  const Bytes content = SampleContent(3000, 2);
  RawArchive raw;
  raw.stub = stub;
  raw.name = name;
  raw.header = MakeEntryHeader(40, 0x8002, static_cast<std::uint32_t>(content.size()),
                               static_cast<std::uint8_t>(name.size()));
  raw.payload = PayloadOf(MakeArchive(options, content), options);
  return raw.Assemble();
}

// A stored entry whose header lies at byte 64 of the stub: its payload is the rest of
// the stub, the configuration slot with it. The content reads whole, but no mode can
// find the configuration in front of the archive.
Bytes EntryBeforeTheSlot(const Bytes& stub) {
  constexpr std::size_t kAt = 64;
  RawArchive raw;
  raw.stub = Bytes(stub.begin(), stub.begin() + kAt);
  raw.name = StoredName("setup.exe");
  raw.payload = Bytes(stub.begin() + static_cast<long>(kAt + kEntryHeaderSize + raw.name.size()), stub.end());
  raw.header = MakeEntryHeader(40, 0, static_cast<std::uint32_t>(raw.payload.size()),
                               static_cast<std::uint8_t>(raw.name.size()));
  return raw.Assemble();
}

struct RefusedArchive {
  const char* what;
  std::function<Bytes(const Bytes& stub)> make;
  int exitCode;
  const char* reason;  // in the one line of every mode, as the terminal shows it
};

class RefusedByEveryModeTest : public EveryStubTest<RefusedArchive> {};

// No password is given and none can be asked for: a mode that got as far as the
// password would say so instead. Nothing is written, and --info shows nothing.
TEST_P(RefusedByEveryModeTest, SaysWhyInEveryModeAlike) {
  WriteFileBytes(Archive(), row().make(ReadFileBytes(runner().Stub())));
  using Args = std::vector<std::string>;
  for (const Args& mode : {Args{"--check"}, Args{"--list"}, Args{"--list", "--long"}, Args{"--info"},
                           Args{"--target", "OUT"}}) {
    SCOPED_TRACE(mode.back());
    Args args;
    for (const std::string& arg : mode) args.push_back(Resolve(arg));
    args.push_back(Resolve("ARCHIVE"));
    const ProgramRun run = Stub(args);
    EXPECT_EQ(run.exitCode, row().exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_NE(run.err.find(row().reason), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(scratch.File("out"))) << "nothing is made";
}

VARKSTONE_FOR_EVERY_STUB(
    RefusedByEveryModeTest,
    ::testing::Values(
        RefusedArchive{"a parent", [](const Bytes& stub) { return SingleEntryNamed(stub, StoredName("..")); }, 127,
                       "(..: the name has a \"..\" component)"},
        RefusedArchive{"a path", [](const Bytes& stub) { return SingleEntryNamed(stub, StoredName("a/b")); }, 127,
                       "(a/b: the name has a slash or backslash"},
        RefusedArchive{"a drive", [](const Bytes& stub) { return SingleEntryNamed(stub, StoredName("C:")); }, 127,
                       "(C:: the name has a colon after its first letter"},
        RefusedArchive{"a colon", [](const Bytes& stub) { return SingleEntryNamed(stub, StoredName("a:b")); }, 127,
                       "(a:b: the name has a colon after its first letter, which reads as a drive)"},
        RefusedArchive{"a control character",
                       [](const Bytes& stub) { return SingleEntryNamed(stub, StoredName("a\tb\x1b]0;x\x07")); }, 127,
                       "(a\tb\\x1B]0;x\\x07: the name has a control character)"},
        RefusedArchive{"an empty name", [](const Bytes& stub) { return SingleEntryNamed(stub, Bytes{}); }, 127,
                       "could not be created. (the name is empty)"},
        RefusedArchive{"a zero byte in a tree's name",
                       [](const Bytes& stub) {
                         return MakeTreeArchive({{std::string("a\0b", 3), false, Bytes{'h', 'i'}}},
                                                FixtureOptions("", "key"), stub);
                       },
                       127, "(a\\x00b: the name has a control character)"},
        RefusedArchive{"the first payload before the configuration", EntryBeforeTheSlot, 126,
                       "corrupted or has an error. (no configuration slot lies before the archive, which begins "
                       "at byte 64)"}),
    kRowName);

// --- A tree compressed with zstd -----------------------------------------------------

struct ZstdCase {
  const char* what;
  std::vector<std::string> args;  // ZSTD is the archive
  const char* said;               // stdout of a stub that reads zstd
};

class ZstdTreeByEveryStubTest : public EveryStubTest<ZstdCase> {};

// Read by every stub that has zstd; the Windows stub, built without it, refuses the
// archive in every mode with the file's name before anything is made.
TEST_P(ZstdTreeByEveryStubTest, IsReadOrRefusedByName) {
  EntryOptions options = FixtureOptions("", "");
  options.cipherKind = 0;
  options.zstd = true;
  WriteFileBytes(scratch.File("zstd.exe"),
                 MakeTreeArchive({{"notes.txt", false, content}}, options, ReadFileBytes(runner().Stub())));
  std::vector<std::string> args;
  for (const std::string& arg : row().args) {
    args.push_back(arg == "ZSTD" ? runner().HostPath(scratch.File("zstd.exe")) : Resolve(arg));
  }
  const ProgramRun run = Stub(args);
  if (runner().IsWindows()) {
    EXPECT_EQ(run.exitCode, 126) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_NE(run.err.find("(notes.txt: compressed with zstd, which this stub cannot read)"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch.File("out"))) << "nothing is made";
    return;
  }
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, Resolve(row().said));
  if (std::filesystem::exists(scratch.File("out"))) EXPECT_EQ(ReadFileBytes(scratch.File("out/notes.txt")), content);
}

VARKSTONE_FOR_EVERY_STUB(
    ZstdTreeByEveryStubTest,
    ::testing::Values(ZstdCase{"list", {"--list", "ZSTD"}, "notes.txt\t959.5 KiB\n"},
                      ZstdCase{"check", {"--check", "--quiet", "ZSTD"}, ""},
                      ZstdCase{"extract", {"--target", "OUT", "--quiet", "ZSTD"}, ""}),
    kRowName);

struct PlainCase {
  const char* what;
  std::vector<std::string> args;  // PLAIN is an archive that is not encrypted
  int exitCode;
  const char* out;  // a part of stdout
  const char* err;  // a part of its one line on stderr; empty for none
};

class NotEncryptedTest : public EveryStubTest<PlainCase> {};

// An archive that is not encrypted says so, and decrypts nothing; --require-encryption
// refuses it before anything is read or made.
TEST_P(NotEncryptedTest, SaysSoAndIsRefusedWhenEncryptionIsRequired) {
  std::vector<std::string> build = runner().ForSystem();
  build.insert(build.end(), {"--quiet", "--no-encrypt", "-o", scratch.File("plain.exe"), scratch.File("setup.exe")});
  ASSERT_EQ(RunBuilder(build).exitCode, 0);
  std::vector<std::string> args;
  for (const std::string& arg : row().args) args.push_back(Resolve(arg));
  const ProgramRun run = Stub(args);
  EXPECT_EQ(run.exitCode, row().exitCode) << run.err;
  EXPECT_NE(run.out.find(row().out), std::string::npos) << run.out;
  if (*row().err == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_NE(run.err.find(row().err), std::string::npos) << run.err;
  }
  EXPECT_EQ(std::filesystem::exists(scratch.File("out/setup.exe")), row().exitCode == 0 && row().args[0] == "--target");
}

VARKSTONE_FOR_EVERY_STUB(
    NotEncryptedTest,
    ::testing::Values(
        PlainCase{"extracting says extracted", {"--target", "OUT", "PLAIN"}, 0,
                  "The file(s) have been extracted.  The archive is not encrypted.\n", ""},
        PlainCase{"checking says so", {"--check", "PLAIN"}, 0,
                  "setup.exe: OK, 982578 bytes intact; the archive is not encrypted\n", ""},
        PlainCase{"info says so", {"--info", "PLAIN"}, 0, "Encryption: none (the archive is not encrypted", ""},
        PlainCase{"extracting refused", {"--target", "OUT", "--require-encryption", "PLAIN"}, 4, "",
                  "the archive is not encrypted, and --require-encryption refuses it; nothing was extracted"},
        PlainCase{"checking refused", {"--require-encryption", "--check", "PLAIN"}, 4, "",
                  "nothing was checked"},
        PlainCase{"an encrypted archive passes", {"--check", "--require-encryption", "--password-file", "PASSWORD",
                                                  "ARCHIVE"},
                  0, "setup.exe: OK, 982578 bytes intact\n", ""},
        PlainCase{"only where content is read", {"--list", "--require-encryption", "PLAIN"}, 64, "",
                  "--require-encryption goes with --check, --target or --extract"}),
    kRowName);

// A key that varkstone-recover found opens a legacy archive; given for a strong one it is
// said to be the wrong kind of secret, not a wrong password, and nothing is made.
TEST_F(StubCommandLineTest, AKeyIsToldApartFromAPassword) {
  const ProgramRun build = RunProgram(ProgramDirectory() + "/varkstone-build",
                                      {"--quiet", "--strong", "--password-file", scratch.File("password"), "-o",
                                       scratch.File("strong.exe"), scratch.File("password")});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  for (const char* mode : {"--check", "--extract"}) {
    SCOPED_TRACE(mode);
    const ProgramRun run = RunProgram("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" \"$3\" --key 0123456789abcdef", "sh",
                                                  scratch.path(), scratch.File("strong.exe"), mode});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_NE(run.err.find("--key and --key-file apply to legacy archives only"), std::string::npos) << run.err;
    EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"password", "sample.exe", "setup.exe", "strong.exe"}));
  }
  // A legacy archive takes a key, and a wrong one is said to be a wrong key.
  const ProgramRun wrong = Stub({"--check", "--key", "0123456789abcdef", Archive()});
  EXPECT_EQ(wrong.exitCode, 86);
  EXPECT_EQ(wrong.err, "varkstone-stub: the key given is not this archive's key\n");
}

TEST_F(StubCommandLineTest, TheStubListsANamedArchive) {
  const ProgramRun run = Stub({"--list", Archive()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "setup.exe\t959.5 KiB\n");
}

TEST_F(StubCommandLineTest, PasswordBeyondThirtyOneBytesIsCutAsThePasswordBoxCutsIt) {
  WriteFileBytes(scratch.File("long"), Bytes(31, 'k'));
  ASSERT_EQ(RunProgram(ProgramDirectory() + "/varkstone-build",
                       {"--legacy", "--password-file", scratch.File("long"), "-o", scratch.File("long.exe"),
                        scratch.File("password")})
                .exitCode,
            0);
  WriteFileBytes(scratch.File("longer"), Bytes(40, 'k'));
  const ProgramRun run = Stub({"--check", "--password-file", scratch.File("longer"), scratch.File("long.exe")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// One run that must fail. A row without damage passes nullptr, which leaves the function empty and
// the archive as SetUp built it.
struct FailureCase {
  const char* what;
  std::vector<std::string> args;  // placeholders as Resolve knows them
  std::function<void(const std::string& archive)> damage;
  int exitCode;
  const char* said;               // placeholders likewise
  const char* onlyOnLinux = nullptr;  // what the row needs that only the Linux stubs have
};

class StubFailureTest : public EveryStubTest<FailureCase> {};

TEST_P(StubFailureTest, ExitsWithStatusAndItsMessage) {
  if (const std::string skip = runner().OnlyOnLinux(row().onlyOnLinux); !skip.empty()) GTEST_SKIP() << skip;
  // Damage has to come after SetUp has built the archive and before the stub reads it.
  if (row().damage) row().damage(Archive());
  // Differs from the real password only in the case of its first letter, so the wrong-password row
  // also fails if case is ignored.
  WriteFileBytes(scratch.File("wrong"), Bytes{'K', 'e', 'y'});
  std::vector<std::string> args;
  for (const std::string& arg : row().args) args.push_back(Resolve(arg));
  const ProgramRun run = Stub(args);
  EXPECT_EQ(run.exitCode, row().exitCode);
  // The message is looked for as a part of standard error, so the line count is what catches extra
  // output around it.
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find(Resolve(row().said)), std::string::npos) << run.err;
}

// Keep must not exceed the file's size: resize would otherwise lengthen the file with zero bytes
// instead of cutting it.
void Truncate(const std::string& path, std::size_t keep) {
  Bytes bytes = ReadFileBytes(path);
  bytes.resize(keep);
  WriteFileBytes(path, bytes);
}

// Flips one bit and leaves the length unchanged, so the damage can show only in the content. The
// file must be longer than 50000 bytes, or the unsigned index wraps around, and the byte that far
// from the end must lie in the payload.
void FlipByteInPayload(const std::string& path) {
  Bytes bytes = ReadFileBytes(path);
  bytes[bytes.size() - 50000] ^= 0x40;
  WriteFileBytes(path, bytes);
}

// Records a larger size in the entry header than the content has: the data ends early.
void EnlargeFileSize(const std::string& path) { ChangeRecordedFileSize(path, 1000); }

// The statuses tell the causes apart: 126 for an archive that cannot be opened or whose records
// are unusable, 86 for a wrong password, 38 for data that ends early, 253 for damaged data, 64 for
// a mistaken command line, and 1 where a password or a display is lacking.
VARKSTONE_FOR_EVERY_STUB(
    StubFailureTest,
    ::testing::Values(
        FailureCase{"wrong password", {"--check", "--password-file", "WRONG", "ARCHIVE"}, nullptr, 86,
                    "The password you typed is incorrect."},
        FailureCase{"no archive in the stub", {"--list"}, nullptr, 126, "The archive file is corrupted or has an error."},
        FailureCase{"missing archive", {"--check", "NOWHERE/archive.exe"}, nullptr, 126,
                    "cannot open NOWHERE/archive.exe (No such file or directory)"},
        FailureCase{"records cut off", {"--list", "ARCHIVE"}, [](const std::string& a) { Truncate(a, 100000); }, 126,
                    "The archive file is corrupted"},
        FailureCase{"data ending early", {"--check", "--password-file", "PASSWORD", "ARCHIVE"}, EnlargeFileSize, 38,
                    "The archive file is corrupted"},
        FailureCase{"damaged payload", {"--check", "--password-file", "PASSWORD", "ARCHIVE"}, FlipByteInPayload, 253,
                    "A file error occured during decryption."},
        FailureCase{"missing password file", {"--check", "--password-file", "NOWHERE", "ARCHIVE"}, nullptr, 1,
                    "cannot read the password file"},
        FailureCase{"no password without terminal", {"--check", "ARCHIVE"}, nullptr, 1, "no password"},
        FailureCase{"unknown option", {"--extract-everything"}, nullptr, 64, "unknown option"},
        FailureCase{"two modes", {"--list", "--check"}, nullptr, 64, "only one"},
        FailureCase{"password file without check", {"--list", "--password-file", "PASSWORD"}, nullptr, 64,
                    "goes with --check"},
        FailureCase{"nothing to do", {}, nullptr, 1, "no display", "other front than a window (it opens one)"}),
    kRowName);

}  // namespace

namespace {

// The first run must succeed on a single prompt, with no request to repeat the password as one
// would make when choosing a new one. The second changes only the last letter and must end with
// 86, the same status as a wrong password from a file.
TEST_F(StubCommandLineTest, AsksOnceOnTheTerminalForCheck) {
  ProgramRun run = RunOnTerminal(Archive(), {"--check"}, {{"Password: ", "key"}});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out.find("Repeat"), std::string::npos) << run.out;
  run = RunOnTerminal(Archive(), {"--check"}, {{"Password: ", "kex"}});
  EXPECT_EQ(run.exitCode, 86) << run.out;
}

// An encrypted archive checked without a password file or terminal exits with 1, as the failure
// table shows. Success under the same conditions therefore means that no password was asked for.
TEST_F(StubCommandLineTest, UnencryptedEntryAsksForNoPassword) {
  ASSERT_EQ(RunProgram(ProgramDirectory() + "/varkstone-build",
                       {"--no-encrypt", "-o", scratch.File("open.exe"), scratch.File("password")})
                .exitCode,
            0);
  const ProgramRun run = RunProgram(scratch.File("open.exe"), {"--check"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace

namespace {

struct EndlessInput {
  const char* what;
  std::vector<std::string> args;         // FIFO, DIR, BIG and ARCHIVE stand for scratch files
  std::vector<std::string> environment;  // likewise
  int exitCode;
  const char* said;
};

// The fixture already derives from Test, so only the parameter interface is added. The runner
// stays this machine's.
class EndlessInputTest : public StubCommandLineTest, public ::testing::WithParamInterface<EndlessInput> {};

// A FIFO that nobody writes to, a device that never ends, a directory, a file too
// large: one line and an exit at once, never a hang or a read without end. The stub
// runs under a time limit, so that a hang is a failure.
TEST_P(EndlessInputTest, OneLineAndAnExitAtOnce) {
  // Opening a FIFO for reading normally blocks until a writer appears, so the stub has to notice
  // the file's type without waiting on it.
  ASSERT_EQ(::mkfifo(scratch.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(scratch.File("dir"));
  // 4194305 bytes, one more than 4 MiB, so the limit is tested at its edge.
  WriteFileBytes(scratch.File("big"), Bytes((4 << 20) + 1, '#'));
  WriteFileBytes(scratch.File("line"), Bytes(300, 'k'));
  const std::map<std::string, std::string> files = {{"FIFO", scratch.File("fifo")},
                                                    {"DIR", scratch.File("dir")},
                                                    {"BIG", scratch.File("big")},
                                                    {"LINE", scratch.File("line")},
                                                    {"ARCHIVE", Archive()}};
  // Replaces just the first occurrence of each name, which is enough because no row uses a name
  // twice in one text.
  const auto resolve = [&](std::string text) {
    for (const auto& [name, path] : files) {
      if (const std::size_t at = text.find(name); at != std::string::npos) text.replace(at, name.size(), path);
    }
    return text;
  };
  // The first argument is the limit in seconds. On expiry timeout exits with 124, which no row
  // expects; otherwise it passes on the stub's own status.
  std::vector<std::string> args = {"20", ProgramDirectory() + "/varkstone-stub"};
  for (const std::string& arg : GetParam().args) args.push_back(resolve(arg));
  std::vector<std::string> environment;
  for (const std::string& variable : GetParam().environment) environment.push_back(resolve(variable));
  const ProgramRun run = RunProgram("/usr/bin/timeout", args, environment);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find(resolve(GetParam().said)), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Stub, EndlessInputTest,
    ::testing::Values(
        EndlessInput{"a FIFO to list", {"--list", "FIFO"}, {}, 126, "cannot open FIFO (not a regular file)"},
        EndlessInput{"a FIFO to check", {"--check", "FIFO"}, {}, 126, "(not a regular file)"},
        EndlessInput{"a FIFO to extract", {"--target", "DIR", "FIFO"}, {}, 126, "(not a regular file)"},
        EndlessInput{"a device for info", {"--info", "/dev/zero"}, {}, 126,
                     "cannot open /dev/zero (not a regular file)"},
        EndlessInput{"a FIFO as the password file", {"--check", "--password-file", "FIFO", "ARCHIVE"}, {}, 1,
                     "cannot read the password file FIFO (not a regular file)"},
        EndlessInput{"a device as the password file", {"--check", "--password-file", "/dev/zero", "ARCHIVE"}, {}, 1,
                     "cannot read the password file /dev/zero (not a regular file)"},
        EndlessInput{"a password file without line ends", {"--check", "--password-file", "LINE", "ARCHIVE"}, {}, 1,
                     "the first line of the password file LINE is longer than 256 bytes"},
        EndlessInput{"a FIFO as the script", {}, {"VARKSTONE_SCRIPT=FIFO"}, 99,
                     "cannot read the script FIFO (VARKSTONE_SCRIPT): not a regular file"},
        EndlessInput{"a device as the script", {}, {"VARKSTONE_SCRIPT=/dev/zero"}, 99, "not a regular file"},
        EndlessInput{"a directory as the script", {}, {"VARKSTONE_SCRIPT=DIR"}, 99, "not a regular file"},
        EndlessInput{"a script too large", {}, {"VARKSTONE_SCRIPT=BIG"}, 99, "larger than 4 MiB"}),
    [](const auto& info) { return CaseName(info.param.what); });

// One environment setting, given as NAME=value. The description becomes the test's name through
// CaseName, so it must differ from row to row.
struct UnusableSetting {
  const char* what;
  std::string variable;  // DIR stands for a directory that exists
  const char* said;      // empty for a setting that is used
};

class SettingTest : public StubCommandLineTest, public ::testing::WithParamInterface<UnusableSetting> {};

// A setting that cannot be read is one line and 64, for the dialogs and the command
// line alike; never silently the default.
TEST_P(SettingTest, IsUsedOrRefusedInOneLine) {
  std::string variable = GetParam().variable;
  // Only the value can match: "DRIVE" does not contain "DIR", and the lower-case "dir" of the
  // missing drive is left alone.
  if (const std::size_t at = variable.find("DIR"); at != std::string::npos) variable.replace(at, 3, scratch.path());
  using Args = std::vector<std::string>;
  // The first run takes the command line's path and the second, without arguments, the dialogs',
  // so each setting is tried on both.
  for (const Args& args : {Args{"--list", Archive()}, Args{}}) {
    const ProgramRun run = Stub(args, {variable});
    if (*GetParam().said == '\0') {
      // An accepted setting lets the listing succeed with 0, while the run without arguments gets
      // as far as finding no display and exits with 1. A refusal would give 64 in both.
      EXPECT_EQ(run.exitCode, args.empty() ? 1 : 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.exitCode, 64) << run.err;
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  }
}

// An empty version counts as unset and is accepted, but a trailing blank is refused. The message
// quotes the value so that the blank can be seen.
INSTANTIATE_TEST_SUITE_P(
    Stub, SettingTest,
    ::testing::Values(
        UnusableSetting{"a version", "VARKSTONE_WINVER=3.10", ""},
        UnusableSetting{"no version", "VARKSTONE_WINVER=", ""},
        UnusableSetting{"a word for a version", "VARKSTONE_WINVER=banana",
                        "VARKSTONE_WINVER is \"banana\"; it must be a Windows version"},
        UnusableSetting{"a version with a blank", "VARKSTONE_WINVER=3.10 ", "VARKSTONE_WINVER is \"3.10 \""},
        UnusableSetting{"a drive", "VARKSTONE_DRIVE_D=DIR", ""},
        UnusableSetting{"a relative drive", "VARKSTONE_DRIVE_D=data", "VARKSTONE_DRIVE_D is \"data\"; a drive maps"},
        UnusableSetting{"a missing drive", "VARKSTONE_DRIVE_E=/nonexistent/dir", "VARKSTONE_DRIVE_E is"},
        UnusableSetting{"drive C mapped", "VARKSTONE_DRIVE_C=DIR", "drive C: is always the host's root"}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
