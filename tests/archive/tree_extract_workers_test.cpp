// A strong tree's small files on the workers: the same check over any number of threads,
// each damaged file named in tree order with the status the serial reading gives it.
#include "archive/tree_extract_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_actions.h"
#include "archive/extraction_client.h"
#include "archive/tree_extract.h"
#include "archive/tree_walk.h"
#include "platform/kernel/files.h"
#include "platform/kernel/faults.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/program_state.h"
#include "tests/support/strong_archive.h"
#include "tests/support/zlib_stream.h"

namespace fs = std::filesystem;

namespace {

// Many small files, compressed and stored, in a few directories, and one beyond what a
// round takes, which is read serially between them.
std::vector<StrongEntry> ManySmallFiles(std::vector<std::string>& files) {
  std::vector<StrongEntry> entries;
  for (int d = 0; d < 3; ++d) {
    const std::string directory = "d" + std::to_string(d);
    entries.push_back({directory, true, false, {}});
    for (int f = 0; f < 40; ++f) {
      const std::string name = directory + (f < 10 ? "/f0" : "/f") + std::to_string(f);
      entries.push_back({name, false, f % 3 != 0, SampleContent(1 + (f * 37) % 3000, 100 * d + f)});
      files.push_back(name);
      if (d == 1 && f == 20) {
        entries.push_back({directory + "/f20x", false, false, SampleContent((1 << 20) + 5, 7)});
        files.push_back(directory + "/f20x");
      }
    }
  }
  return entries;
}

// A stream that inflates to its content but whose Adler-32 disagrees, or that has a byte
// after its end: sealed as it stands, so only the stream itself tells.
Bytes WithWrongAdler(const Bytes& content) {
  Bytes stream = Deflated(content);
  stream.back() ^= 1;
  return stream;
}
Bytes WithByteAfterIt(const Bytes& content) {
  Bytes stream = Deflated(content);
  stream.push_back(0);
  return stream;
}

class TreeWorkersTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    setenv("VARKSTONE_THREADS", GetParam(), 1);
    ResetProgramState();
  }
  void TearDown() override {
    unsetenv("VARKSTONE_THREADS");
    win::faults::Reset();
    EXPECT_EQ(win::faults::OpenFiles(), 0);
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    ResetProgramState();
  }

  StatusCode Check(const Bytes& archive) {
    WriteFileBytes(scratch.File("a.run"), archive);
    ModuleFileOverride module(scratch.File("a.run"));
    return CheckArchive("pw", report);
  }

  ScratchDirectory scratch;
  TreeRunReport report;
};

TEST_P(TreeWorkersTest, ASoundTreeIsCheckedWhole) {
  std::vector<std::string> files;
  const std::vector<StrongEntry> entries = ManySmallFiles(files);
  std::uint64_t bytes = 0;
  for (const StrongEntry& entry : entries) bytes += entry.content.size();
  EXPECT_EQ(Check(MakeStrongArchive(entries, "pw", FixtureStub(64))), Ok) << report.problem;
  EXPECT_EQ(report.filesDone, files.size());
  EXPECT_EQ(report.bytesDone, bytes);
  EXPECT_TRUE(report.damaged.empty());
}

// Every kind of damage a worker can meet, in files spread over the rounds' places (the
// first, one after the large file, the last): each is named, in tree order, and the
// status is the first one's, as the serial reading judges it.
TEST_P(TreeWorkersTest, EveryDamagedFileIsNamedInTreeOrder) {
  std::vector<std::string> files;
  std::vector<StrongEntry> entries = ManySmallFiles(files);
  const auto find = [&](const std::string& name) -> StrongEntry& {
    for (StrongEntry& entry : entries) {
      if (entry.name == name) return entry;
    }
    return entries.front();
  };
  find("d1/f22").stream = WithWrongAdler(find("d1/f22").content);
  find("d1/f22").compress = true;
  find("d2/f39").stream = WithByteAfterIt(find("d2/f39").content);
  find("d2/f39").compress = true;
  StrongLayout layout;
  Bytes archive = MakeStrongArchive(entries, "pw", FixtureStub(64), &layout);
  archive[layout.payloadStarts[0] + 3] ^= 0x40;  // d0/f00: its chunk no longer opens
  EXPECT_NE(Check(archive), Ok);
  EXPECT_EQ(report.damaged, (std::vector<std::string>{"d0/f00", "d1/f22", "d2/f39"}));
  EXPECT_EQ(report.entry, "d0/f00");
  EXPECT_EQ(report.filesDone, files.size() - 3);
}

INSTANTIATE_TEST_SUITE_P(Threads, TreeWorkersTest, ::testing::Values("1", "2", "8"),
                         [](const auto& info) { return std::string("threads_") + info.param; });

// The status of a damaged file does not depend on who found the damage first.
TEST(TreeWorkersStatusTest, TheFirstDamagedFilesStatusIsTheSerialReadings) {
  std::vector<std::string> files;
  std::vector<StrongEntry> entries = ManySmallFiles(files);
  entries[1].stream = WithWrongAdler(entries[1].content);
  entries[1].compress = true;
  const Bytes archive = MakeStrongArchive(entries, "pw", FixtureStub(64));
  std::vector<StatusCode> statuses;
  for (const char* threads : {"1", "8"}) {
    setenv("VARKSTONE_THREADS", threads, 1);
    ResetProgramState();
    ScratchDirectory scratch;
    WriteFileBytes(scratch.File("a.run"), archive);
    ModuleFileOverride module(scratch.File("a.run"));
    TreeRunReport report;
    statuses.push_back(CheckArchive("pw", report));
    EXPECT_EQ(report.damaged, std::vector<std::string>{"d0/f00"});
  }
  unsetenv("VARKSTONE_THREADS");
  ResetProgramState();
  EXPECT_NE(statuses[0], Ok);
  EXPECT_EQ(statuses[0], statuses[1]);
}

// --- Extraction -------------------------------------------------------------------------

// What one extraction left and said.
struct Outcome {
  StatusCode status = Ok;
  std::string entry;
  std::uint32_t filesDone = 0;
  std::vector<std::string> left;  // every name below the destination, files with their content's size

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "status " << o.status << " at '" << o.entry << "', " << o.filesDone << " files, " << o.left.size()
       << " names left";
}

unsigned theProgressCalls = 0;
unsigned theCancelAt = 0;  // the progress call from which on the answer is Cancel; 0 for none

StatusCode CountProgress(std::uint32_t) {
  return ++theProgressCalls >= theCancelAt && theCancelAt != 0 ? Cancelled : Ok;
}

// Extracts the archive into a new directory with that many threads, a Cancel at the
// cancelAt-th progress call.
Outcome ExtractWith(const char* threads, const Bytes& archive, unsigned cancelAt = 0, const char* password = "pw") {
  setenv("VARKSTONE_THREADS", threads, 1);
  ResetProgramState();
  ScratchDirectory scratch;
  WriteFileBytes(scratch.File("a.run"), archive);
  const fs::path saved = fs::current_path();
  fs::create_directory(scratch.File("dest"));
  fs::current_path(scratch.File("dest"));
  ResetExtractionState();
  ExtractionClient counting = TheExtractionClient();
  counting.AdvanceProgress = CountProgress;
  SetExtractionClient(&counting);
  theProgressCalls = 0;
  theCancelAt = cancelAt;
  Outcome outcome;
  {
    ModuleFileOverride module(scratch.File("a.run"));
    TreeRunReport report;
    outcome.status = ExtractArchive(password, report);
    outcome.entry = report.entry;
    outcome.filesDone = report.filesDone;
  }
  for (const auto& item : fs::recursive_directory_iterator(".")) {
    const std::string name = fs::relative(item.path(), ".").string();
    outcome.left.push_back(item.is_directory() ? name + "/" : name + " " + std::to_string(fs::file_size(item.path())));
  }
  std::sort(outcome.left.begin(), outcome.left.end());
  fs::current_path(saved);
  EXPECT_EQ(win::faults::OpenFiles(), 0);
  EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
  unsetenv("VARKSTONE_THREADS");
  ResetProgramState();
  return outcome;
}

// The same tree, stopped at the same file with the same status and the same files left,
// whether the files were made whole on the workers or read serially: a sound tree, one
// whose file in the middle is damaged (the files before it stay, it goes, nothing after
// it is made), and a Cancel in the middle (the file being written goes).
TEST(TreeWorkersExtractTest, AnyNumberOfThreadsMakesTheSameTree) {
  std::vector<std::string> files;
  std::vector<StrongEntry> entries = ManySmallFiles(files);
  const Bytes sound = MakeStrongArchive(entries, "pw", FixtureStub(64));
  for (StrongEntry& entry : entries) {
    if (entry.name == "d1/f22") {
      entry.stream = WithWrongAdler(entry.content);
      entry.compress = true;
    }
  }
  const Bytes damaged = MakeStrongArchive(entries, "pw", FixtureStub(64));

  const Outcome whole = ExtractWith("1", sound);
  EXPECT_EQ(whole.status, Ok);
  EXPECT_EQ(whole.filesDone, files.size());
  EXPECT_EQ(whole.left.size(), files.size() + 3);
  const Outcome stopped = ExtractWith("1", damaged);
  EXPECT_NE(stopped.status, Ok);
  EXPECT_EQ(stopped.entry, "d1/f22");
  EXPECT_EQ(std::count(stopped.left.begin(), stopped.left.end(), "d1/"), 1);
  const Outcome cancelled = ExtractWith("1", sound, 30);
  EXPECT_EQ(cancelled.status, Cancelled);
  EXPECT_FALSE(cancelled.entry.empty());
  EXPECT_LT(cancelled.filesDone, files.size());
  for (const char* threads : {"2", "8"}) {
    EXPECT_EQ(ExtractWith(threads, sound), whole) << threads;
    EXPECT_EQ(ExtractWith(threads, damaged), stopped) << threads;
    EXPECT_EQ(ExtractWith(threads, sound, 30), cancelled) << threads;
  }
}

// Where each file's payload lies in a tree archive, and how long it is, by name.
std::vector<std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>>> PayloadsOf(const Bytes& archive) {
  ScratchDirectory scratch;
  WriteFileBytes(scratch.File("a.run"), archive);
  const win::HFILE file = win::_lopen(scratch.File("a.run").c_str(), win::OF_READ);
  TreeSummary summary;
  std::string problem;
  std::vector<std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>>> payloads;
  EXPECT_EQ(CheckTree(file, summary, problem), Ok) << problem;
  const auto note = [](win::HFILE, const TreeVisit& visit, void* context) -> StatusCode {
    auto& found = *static_cast<std::vector<std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>>>*>(context);
    if (IsTreeFile(visit.entry)) found.push_back({std::string(visit.name), {visit.payloadStart, visit.entry.payloadSize}});
    return Ok;
  };
  EXPECT_EQ(VisitTree(file, summary, note, &payloads), Ok);
  win::_lclose(file);
  return payloads;
}

// A legacy tree, encrypted and not, the same way: its compressed files decrypted and
// inflated on the workers, its stored ones read serially between them.
TEST(TreeWorkersExtractTest, ALegacyTreeIsTheSameForAnyNumberOfThreads) {
  std::vector<FixtureTreeEntry> tree;
  for (int d = 0; d < 3; ++d) {
    tree.push_back({"d" + std::to_string(d), true, {}, 0755});
    for (int f = 10; f < 50; ++f) {
      tree.push_back({"d" + std::to_string(d) + "/f" + std::to_string(f), false,
                      SampleContent(1 + (f * 53) % 4000, 10 * d + f), 0644});
    }
  }
  for (const std::uint8_t cipherKind : {std::uint8_t{2}, std::uint8_t{0}}) {
    EntryOptions options = FixtureOptions("", "pw");
    options.cipherKind = cipherKind;
    const Bytes sound = MakeTreeArchive(tree, options);
    Bytes damaged = sound;
    for (const auto& [name, payload] : PayloadsOf(sound)) {
      if (name == "d1/f33") damaged[payload.first + payload.second * 3 / 4] ^= 0x08;
    }
    const Outcome whole = ExtractWith("1", sound);
    EXPECT_EQ(whole.status, Ok);
    EXPECT_EQ(whole.filesDone, 120u);
    const Outcome stopped = ExtractWith("1", damaged);
    EXPECT_NE(stopped.status, Ok);
    EXPECT_EQ(stopped.entry, "d1/f33");
    for (const char* threads : {"2", "8"}) {
      EXPECT_EQ(ExtractWith(threads, sound), whole) << threads;
      EXPECT_EQ(ExtractWith(threads, damaged), stopped) << threads;
    }
  }
}

// More entries than one round holds: the rounds follow one another in tree order, the
// disk writing back the first while the next are made, for any number of threads.
TEST(TreeWorkersExtractTest, ARunOfManyRoundsIsTheSame) {
  std::vector<StrongEntry> entries;
  for (int d = 0; d < 9; ++d) {
    const std::string directory = "d" + std::to_string(d);
    entries.push_back({directory, true, false, {}});
    for (int f = 1000; f < 1500; ++f) {
      entries.push_back({directory + "/f" + std::to_string(f), false, f % 2 == 0, SampleContent(1 + f % 7, f)});
    }
  }
  StrongLayout layout;
  const Bytes archive = MakeStrongArchive(entries, "pw", FixtureStub(64), &layout);
  const Outcome whole = ExtractWith("1", archive);
  EXPECT_EQ(whole.status, Ok);
  EXPECT_EQ(whole.filesDone, 4500u);
  EXPECT_EQ(ExtractWith("8", archive), whole);

  // The check names a damaged file of the first round and one of the second, in order.
  Bytes damaged = archive;
  damaged[layout.payloadStarts[1]] ^= 1;     // d0/f1001
  damaged[layout.payloadStarts[4200]] ^= 1;  // d8/f1200, beyond the first round's 4,096 entries
  for (const char* threads : {"1", "8"}) {
    setenv("VARKSTONE_THREADS", threads, 1);
    ResetProgramState();
    ScratchDirectory scratch;
    WriteFileBytes(scratch.File("a.run"), damaged);
    ModuleFileOverride module(scratch.File("a.run"));
    TreeRunReport report;
    EXPECT_NE(CheckArchive("pw", report), Ok);
    EXPECT_EQ(report.damaged, (std::vector<std::string>{"d0/f1001", "d8/f1200"})) << threads;
    EXPECT_EQ(report.filesDone, 4498u) << threads;
  }
  unsetenv("VARKSTONE_THREADS");
  ResetProgramState();
}

}  // namespace
