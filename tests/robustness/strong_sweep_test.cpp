// Strong archives damaged every way: cut at every byte offset and every byte flipped in
// turn. Never a crash, a hang or a success with other content; after a failure every
// file left is one completed whole before the damage (a tree keeps those), no partial
// or temporary file is left, and an existing file of the entry's name stays as it was.
// Unlike the legacy format, a flipped byte never passes through: only the stub's image,
// which is no part of the archive, may change and still extract.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/robustness/sweep.h"
#include "tests/support/strong_archive.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStubSize = 64;
const Bytes kOld = {'o', 'l', 'd', '\n'};

struct Kind {
  const char* what;
  std::vector<StrongEntry> entries;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.what; }

class StrongSweepTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    for (const StrongEntry& entry : GetParam().entries) {
      if (!entry.directory) originals[entry.name] = entry.content;
    }
  }

  // Each case starts with an old file of the first file's name in the destination.
  void TryCase(const Bytes& damaged, const std::string& what) {
    ++figures.cases;
    WriteFileBytes(place.File("archive.exe"), damaged);
    const std::string first = GetParam().entries.front().name;
    WriteFileBytes(place.Dest(first), kOld);
    const std::string archive = place.File("archive.exe");
    const CaseOutcome outcome = ExtractIsolated(archive, "pw");
    SCOPED_TRACE(what);
    if (!CountedAsBroken(outcome, figures)) Judge(outcome.status == Ok);
    place.ClearDest();
  }

  // Every file in dest/ is whole: an original, or the old file where the run never
  // got to replace it. Success has every original.
  void Judge(bool succeeded) {
    std::size_t originalsFound = 0;
    for (const auto& item : fs::recursive_directory_iterator(place.Dest())) {
      if (item.is_directory()) continue;
      const std::string name = fs::relative(item.path(), place.Dest()).string();
      const Bytes content = ReadFileBytes(item.path().string());
      const auto original = originals.find(name);
      if (original != originals.end() && content == original->second) {
        ++originalsFound;
      } else if (!(name == GetParam().entries.front().name && content == kOld && !succeeded)) {
        ++(succeeded ? figures.wrongSuccess : figures.filesLost);
        ADD_FAILURE() << (succeeded ? "status 0, and " : "a failure left ") << name << " not as it was";
      }
    }
    if (succeeded && originalsFound != originals.size()) {
      ++figures.wrongSuccess;
      ADD_FAILURE() << "status 0 without every file";
    }
  }

  DestinationPlace place;
  SweepFigures figures;
  std::map<std::string, Bytes> originals;
};

TEST_P(StrongSweepTest, EveryCutAndEveryFlippedByte) {
  const Bytes archive = MakeStrongArchive(GetParam().entries, "pw", FixtureStub(kStubSize));
  for (std::size_t length = 0; length < archive.size(); ++length) {
    TryCase(Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length)),
            "cut at " + std::to_string(length));
  }
  for (std::size_t at = 0; at < archive.size(); ++at) {
    Bytes flipped = archive;
    flipped[at] ^= 0xFF;
    TryCase(flipped, "byte " + std::to_string(at) + " flipped");
  }
  place.ExpectNothingOutsideChanged();
  ReportFigures(std::string("strong damage sweep, ") + GetParam().what, figures);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, StrongSweepTest,
    ::testing::Values(Kind{"one compressed file", {{"one.txt", false, true, SampleContent(700, 7)}}},
                      Kind{"one zstd file", {{"one.txt", false, true, SampleContent(700, 7), 3, {}, true}}},
                      Kind{"a tree", {{"a.txt", false, false, SampleContent(300, 8)},
                                      {"d", true, false, {}},
                                      {"d/b.txt", false, true, SampleContent(700, 9)},
                                      {"d/empty", false, false, {}}}}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
