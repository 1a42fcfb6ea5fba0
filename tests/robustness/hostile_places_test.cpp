// Hostile entry names and hostile things in the destination. Nothing outside the
// destination is created or changed (a sentinel file beside it must stay as it was),
// a symbolic link is never written through, a FIFO, socket or device of the entry's
// name is refused with 127 before anything is written and nothing blocks on it, and a
// name's control characters never reach the terminal raw.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tests/support/scratch.h"
#include "platform/kernel/faults.h"
#include "tests/robustness/sweep.h"
#include "tests/support/process.h"
#include "tools/catalogue_writer.h"

namespace fs = std::filesystem;

namespace {

const Bytes kContent = SampleContent(3000, 5);

// Host paths that a name escaping the destination would reach from anywhere.
const char* const kOutsidePaths[] = {"/x", "/etc/x", "/tmp/x"};

class HostilePlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : kOutsidePaths) outsideExisted.push_back(fs::exists(path));
  }
  void TearDown() override {
    place.ExpectNothingOutsideChanged();
    for (std::size_t i = 0; i < std::size(kOutsidePaths); ++i) {
      EXPECT_EQ(fs::exists(kOutsidePaths[i]), outsideExisted[i]) << "made " << kOutsidePaths[i];
    }
  }

  // Extracts an entry of that name in a child, so that a block or a crash is a failure
  // of this case only.
  CaseOutcome ExtractNamed(const std::string& name) {
    WriteFileBytes(place.File("archive.exe"), MakeArchive(FixtureOptions(name, "secret"), kContent));
    const std::string archive = place.File("archive.exe");
    return RunIsolated([&] { return ExtractAsTheStubDoes(archive, "secret"); }, 5);
  }

  void ExpectStatus(const CaseOutcome& outcome, StatusCode expected) {
    ASSERT_EQ(outcome.kind, CaseOutcome::Finished) << (outcome.kind == CaseOutcome::Hung ? "hung" : outcome.detail);
    EXPECT_EQ(outcome.status, expected);
  }

  DestinationPlace place;
  std::vector<bool> outsideExisted;
};

// --- Names ----------------------------------------------------------------------------

class HostileNameTest : public HostilePlaceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileNameTest, IsRefusedWithNothingMadeAnywhere) {
  ExpectStatus(ExtractNamed(GetParam()), CreateFailed);
  EXPECT_TRUE(place.DestEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(Robustness, HostileNameTest,
                         ::testing::Values("", "..", "../x", "a/../../x", "tmp/../../x", "/etc/x", "//x", "\\x",
                                           "C:x", "c:\\x", "a\\..\\..\\x", "line\nbreak", "esc\x1b[2Jape",
                                           "bell\x07", "del\x7f", "sub/dir.txt", "a\\b", ".", "dir/", "dir\\",
                                           "./x"), kPrintedCaseName);

// A name with a directory part never reaches what already stands in the destination
// under that directory's name, a link to a directory outside included.
TEST_F(HostilePlaceTest, ANameWithADirectoryPartIsRefusedBeforeAnyLinkIsFollowed) {
  fs::create_directory(place.File("keep-outside"));
  fs::create_directory_symlink(place.File("keep-outside"), place.Dest("sub"));
  ExpectStatus(ExtractNamed("sub/setup.exe"), CreateFailed);
  EXPECT_TRUE(fs::is_empty(place.File("keep-outside")));
  EXPECT_EQ(place.DestEntries(), std::vector<std::string>{"sub"});
}

TEST_F(HostilePlaceTest, ALongestNameIsWrittenWhole) {
  const std::string name(254, 'n');
  ExpectStatus(ExtractNamed(name), Ok);
  EXPECT_EQ(place.DestEntries(), std::vector<std::string>{name});
  EXPECT_TRUE(ReadFileBytes(place.Dest(name)) == kContent);
}

// --- What is in the way ---------------------------------------------------------------

struct PlaceCase {
  const char* what;
  // Puts something at dest/setup.exe; false when the host does not allow it here.
  std::function<bool(const DestinationPlace&)> plant;
  StatusCode expected;
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.what; }

bool MakeSocket(const std::string& path) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return bound;
}

bool Link(const std::string& target, const std::string& link) {
  fs::create_symlink(target, link);
  return true;
}

class ThingInTheWayTest : public HostilePlaceTest, public ::testing::WithParamInterface<PlaceCase> {};

// The thing stays what it was (a refused one untouched; a replaced link's target
// unchanged), and a refusal writes nothing in the destination.
TEST_P(ThingInTheWayTest, IsRefusedOrReplacedNeverWrittenThrough) {
  if (!GetParam().plant(place)) GTEST_SKIP() << "cannot make " << GetParam().what << " here";
  const fs::file_type before = fs::symlink_status(place.Dest("setup.exe")).type();
  const CaseOutcome outcome = ExtractNamed("setup.exe");
  ExpectStatus(outcome, GetParam().expected);
  EXPECT_EQ(place.DestEntries(), std::vector<std::string>{"setup.exe"});
  if (GetParam().expected == Ok) {
    EXPECT_EQ(fs::symlink_status(place.Dest("setup.exe")).type(), fs::file_type::regular);
    EXPECT_TRUE(ReadFileBytes(place.Dest("setup.exe")) == kContent);
  } else {
    EXPECT_EQ(fs::symlink_status(place.Dest("setup.exe")).type(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, ThingInTheWayTest,
    ::testing::Values(
        PlaceCase{"a link to the sentinel", [](auto& p) { return Link(p.File("sentinel"), p.Dest("setup.exe")); }, Ok},
        PlaceCase{"a dangling link outside", [](auto& p) { return Link(p.File("keep-ghost"), p.Dest("setup.exe")); },
                  Ok},
        PlaceCase{"a link to a directory outside",
                  [](auto& p) {
                    fs::create_directory(p.File("keep-directory"));
                    return Link(p.File("keep-directory"), p.Dest("setup.exe"));
                  },
                  CreateFailed},
        PlaceCase{"a FIFO", [](auto& p) { return ::mkfifo(p.Dest("setup.exe").c_str(), 0666) == 0; }, CreateFailed},
        PlaceCase{"a link to a FIFO outside",
                  [](auto& p) {
                    return ::mkfifo(p.File("keep-fifo").c_str(), 0666) == 0 &&
                           Link(p.File("keep-fifo"), p.Dest("setup.exe"));
                  },
                  CreateFailed},
        PlaceCase{"a socket", [](auto& p) { return MakeSocket(p.Dest("setup.exe")); }, CreateFailed},
        PlaceCase{"a link to a device", [](auto& p) { return Link("/dev/null", p.Dest("setup.exe")); }, CreateFailed},
        PlaceCase{"a device",
                  [](auto& p) { return ::mknod(p.Dest("setup.exe").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
                  CreateFailed}),
    [](const auto& info) { return CaseName(info.param.what); });

std::string CountedTemporaryName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "~vk%012x.tmp", static_cast<unsigned>(number));
  return name;
}

// A shared directory (where archives that default to TEMP extract) full of planted
// temporary names, files and dangling links alike, the old fixed names and the first
// of the new ones: the extraction passes them all, and none is touched or followed.
TEST_F(HostilePlaceTest, PlantedTemporaryNamesCannotUseThemAllUp) {
  std::vector<std::string> planted;
  for (int i = 0; i < 100; ++i) {
    char old[32];
    std::snprintf(old, sizeof old, "~vk%05d.tmp", i);
    planted.push_back(old);
  }
  for (int i = 0; i < 200; ++i) planted.push_back(CountedTemporaryName(i));
  for (std::size_t i = 0; i < planted.size(); ++i) {
    if (i % 2 == 0) {
      WriteFileBytes(place.Dest(planted[i]), Bytes{'p'});
    } else {
      fs::create_symlink(place.File("keep-ghost-" + std::to_string(i)), place.Dest(planted[i]));
    }
  }
  win::faults::CountTemporaryNames();
  ExpectStatus(ExtractNamed("setup.exe"), Ok);
  EXPECT_TRUE(ReadFileBytes(place.Dest("setup.exe")) == kContent);
  EXPECT_EQ(place.DestEntries().size(), planted.size() + 1) << "only the file added";
  for (std::size_t i = 0; i < planted.size(); i += 2) EXPECT_TRUE(ReadFileBytes(place.Dest(planted[i])) == Bytes{'p'});
  for (std::size_t i = 1; i < planted.size(); i += 2) {
    EXPECT_FALSE(fs::exists(place.File("keep-ghost-" + std::to_string(i)))) << "a planted link was followed";
  }
}

// The user chose it: a destination that is a link is the directory it names.
TEST_F(HostilePlaceTest, ADestinationThatIsALinkIsTheDirectoryItNames) {
  fs::create_directory(place.File("keep-real"));
  fs::current_path(place.File("keep-real"));
  fs::remove(place.Dest());
  Link(place.File("keep-real"), place.Dest());
  fs::current_path(place.Dest());
  ExpectStatus(ExtractNamed("setup.exe"), Ok);
  EXPECT_TRUE(ReadFileBytes(place.File("keep-real/setup.exe")) == kContent);
  EXPECT_TRUE(fs::is_symlink(place.Dest()));
}

// --- Trees ---------------------------------------------------------------------------------

// A tree made by hand, not compressed or encrypted: payloads in the order given and the
// catalogue as given, the last file's payload said to run on by overrun bytes.
Bytes HandMadeTree(const std::vector<FixtureTreeEntry>& entries, std::uint64_t overrun = 0) {
  Bytes bytes = FixtureStub(64);
  CatalogueWriter catalogue(0, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const FixtureTreeEntry& entry = entries[i];
    if (entry.directory) {
      catalogue.AddDirectory(entry.name, entry.mode, {1700000000, 0});
      continue;
    }
    const std::uint64_t size = entry.content.size() + (i + 1 == entries.size() ? overrun : 0);
    catalogue.AddFile(entry.name, false, entry.mode, {1700000000, 0}, static_cast<std::uint32_t>(size),
                      {bytes.size(), size, 0});
    bytes.insert(bytes.end(), entry.content.begin(), entry.content.end());
  }
  const std::vector<std::uint8_t> tail = catalogue.Finish(bytes.size());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

struct HostileTreeCase {
  const char* what;
  std::vector<FixtureTreeEntry> entries;
  std::uint64_t overrun;
};

void PrintTo(const HostileTreeCase& c, std::ostream* out) { *out << c.what; }

class HostileTreeTest : public HostilePlaceTest, public ::testing::WithParamInterface<HostileTreeCase> {};

// Refused as damaged (126) by the extraction itself, before a file or a directory is made.
TEST_P(HostileTreeTest, IsRefusedBeforeAnythingIsMade) {
  WriteFileBytes(place.File("archive.exe"), HandMadeTree(GetParam().entries, GetParam().overrun));
  const std::string archive = place.File("archive.exe");
  ExpectStatus(RunIsolated([&] { return ExtractAsTheStubDoes(archive, "secret"); }, 5), BadArchive);
  EXPECT_TRUE(place.DestEntries().empty());
}

const Bytes kFive{'1', '2', '3', '4', '5'};

INSTANTIATE_TEST_SUITE_P(
    Robustness, HostileTreeTest,
    ::testing::Values(HostileTreeCase{"a file and then a directory of its name",
                                      {{"a", false, kFive}, {"a", true, {}, 0755}, {"a/b", false, kFive}}, 0},
                      HostileTreeCase{"a name twice", {{"d", true, {}, 0755}, {"d/a", false, kFive}, {"d/a", false, kFive}}, 0},
                      HostileTreeCase{"a payload past the end of the file",
                                      {{"d", true, {}, 0755}, {"d/a", false, kFive}, {"d/b", false, kFive}}, 1u << 20}),
    [](const auto& info) { return CaseName(info.param.what); });

// A link planted at a file's name before the run is replaced by the file, never written
// through: the sentinel it names stays as it was. One to a directory outside is refused
// (127), and the file's temporary file is gone.
TEST_F(HostilePlaceTest, ALinkAtAFilesNameInATreeIsNeverWrittenThrough) {
  const std::vector<FixtureTreeEntry> tree = {{"docs", true, {}, 0755}, {"docs/a.txt", false, kFive},
                                              {"setup.sh", false, kContent, 0755}};
  WriteFileBytes(place.File("archive.exe"), HandMadeTree(tree));
  const std::string archive = place.File("archive.exe");
  Link(place.File("sentinel"), place.Dest("setup.sh"));
  ExpectStatus(RunIsolated([&] { return ExtractAsTheStubDoes(archive, "secret"); }, 5), Ok);
  EXPECT_EQ(fs::symlink_status(place.Dest("setup.sh")).type(), fs::file_type::regular);
  EXPECT_TRUE(ReadFileBytes(place.Dest("setup.sh")) == kContent);

  place.ClearDest();
  fs::create_directory(place.File("keep-directory"));
  fs::create_directory(place.Dest("docs"));
  Link(place.File("keep-directory"), place.Dest("docs/a.txt"));
  ExpectStatus(RunIsolated([&] { return ExtractAsTheStubDoes(archive, "secret"); }, 5), CreateFailed);
  EXPECT_TRUE(fs::is_empty(place.File("keep-directory"))) << "nothing written through the link";
  EXPECT_EQ(fs::symlink_status(place.Dest("docs/a.txt")).type(), fs::file_type::symlink);
  EXPECT_EQ(std::distance(fs::directory_iterator(place.Dest("docs")), fs::directory_iterator()), 1)
      << "no temporary file left";
}

// --- A name shown on the terminal -------------------------------------------------------

class ShownNameTest : public ::testing::TestWithParam<const char*> {
 protected:
  ScratchDirectory scratch;
};

// The stub lists and checks an archive whose name holds control characters without
// sending them to the terminal, and refuses to extract it.
TEST_P(ShownNameTest, ControlCharactersAreShownNotSent) {
  const std::string archive = scratch.File("archive.exe");
  const Bytes stub = ReadFileBytes(ProgramDirectory() + "/varkstone-stub");
  WriteFileBytes(archive, MakeArchive(FixtureOptions(GetParam(), "secret"), kContent, stub));
  fs::permissions(archive, fs::perms::owner_all);
  const std::vector<std::string> password = {"VARKSTONE_PASSWORD=secret"};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--list"}, {"--check"}, {"--target", scratch.File("out"), "--yes"}}) {
    const ProgramRun run = RunProgram(archive, args, password);
    SCOPED_TRACE(args.front());
    for (const std::string* shown : {&run.out, &run.err}) {
      EXPECT_EQ(shown->find('\x1b'), std::string::npos) << *shown;
      EXPECT_EQ(shown->find('\x07'), std::string::npos) << *shown;
      EXPECT_LE(std::count(shown->begin(), shown->end(), '\n'), 1) << *shown;
    }
    if (args.front() == "--target") {
      EXPECT_EQ(run.exitCode, CreateFailed);
    }
  }
  EXPECT_TRUE(!fs::exists(scratch.File("out")) || fs::is_empty(scratch.File("out")));
}

INSTANTIATE_TEST_SUITE_P(Robustness, ShownNameTest, ::testing::Values("esc\x1b[2J\x1b]0;title\x07", "two\nlines"), kPrintedCaseName);

}  // namespace

namespace {

// The command line knows the name before anything else happens: a name that names a
// path is refused with 127 before a password is asked for (none is to be had here) and
// before the target or any of its parents is made.
TEST(PathNameTest, TheCommandLineRefusesItBeforeMakingAnything) {
  ScratchDirectory scratch;
  const std::string archive = scratch.File("archive.exe");
  const Bytes stub = ReadFileBytes(ProgramDirectory() + "/varkstone-stub");
  WriteFileBytes(archive, MakeArchive(FixtureOptions("sub/setup.exe", "secret"), kContent, stub));
  fs::permissions(archive, fs::perms::owner_all);
  const ProgramRun run = RunProgram(archive, {"--target", scratch.File("out/new"), "--yes"});
  EXPECT_EQ(run.exitCode, CreateFailed);
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find("could not be created"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(scratch.File("out")));
}

}  // namespace
