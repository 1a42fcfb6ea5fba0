// Damaged archives of every kind: cut at every byte offset and every byte flipped in
// turn. Never a crash or a hang, never a file left behind after a failure, and the
// sentinel beside the destination stays. Success gives one file with the original
// content (a flipped byte of the name may change its name). Only an entry that is not
// compressed has no check value over its content: a flipped byte there arrives as
// changed, in its own place (with encryption, within the two cipher blocks it touches).
// Its recorded size is held to the payload's length (within an encrypted payload's
// padding, which no flipped byte of a size stays in), so a changed size is damage.
#include <gtest/gtest.h>

#include <functional>

#include "tests/robustness/sweep.h"
#include "tests/support/fixture_tree.h"

namespace {

const Bytes kContent = SampleContent(700, 7);
constexpr std::size_t kStubSize = 64;

struct Kind {
  const char* what;
  bool compress;
  bool encrypt;
  bool zstd = false;  // a tree's files only
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.what; }

Bytes ArchiveOf(const Kind& kind) {
  EntryOptions options = FixtureOptions("setup.exe", "secret");
  options.compress = kind.compress;
  if (!kind.encrypt) options.cipherKind = 0;
  return MakeArchive(options, kContent, FixtureStub(kStubSize));
}

// What both sweeps share: each damaged archive extracted in a child, the ways a case
// can break before what it left is looked at, and the one change that may pass.
class DamageSweep : public ::testing::TestWithParam<Kind> {
 protected:
  // Every cut and every flipped byte of archive, each judged by judge(outcome) once
  // the child has ended; dest/ is emptied after each.
  void SweepEveryCutAndFlip(const Bytes& archive, const std::function<void(const CaseOutcome&)>& judge) {
    const auto run = [&](const Bytes& damaged, const std::string& what) {
      SCOPED_TRACE(what);
      ++figures.cases;
      WriteFileBytes(place.File("archive.exe"), damaged);
      const std::string path = place.File("archive.exe");
      const CaseOutcome outcome = ExtractIsolated(path, "secret");
      if (!CountedAsBroken(outcome, figures)) judge(outcome);
      place.ClearDest();
    };
    for (std::size_t length = 0; length < archive.size(); ++length) {
      run(Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length)), "cut at " + std::to_string(length));
    }
    for (std::size_t at = 0; at < archive.size(); ++at) {
      Bytes flipped = archive;
      flipped[at] ^= 0xFF;
      run(flipped, "byte " + std::to_string(at) + " flipped");
    }
    place.ExpectNothingOutsideChanged();
  }

  // Content that is not compressed, the same size, every difference within one byte
  // (stored) or 16 (encrypted: the block flipped and the one after it).
  bool PassedThrough(const Bytes& written, const Bytes& original) const {
    if (GetParam().compress || written.size() != original.size()) return false;
    std::size_t first = written.size(), last = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (written[i] == original[i]) continue;
      first = std::min(first, i);
      last = i;
    }
    return last - first < (GetParam().encrypt ? 16u : 1u);
  }

  DestinationPlace place;
  SweepFigures figures;
};

class DamageSweepTest : public DamageSweep {
 protected:
  // Success is one file with the original content; a failure leaves nothing.
  void Judge(const CaseOutcome& outcome) {
    const std::vector<std::string> left = place.DestEntries();
    if (outcome.status == Ok) {
      JudgeSuccess(left);
    } else if (!left.empty()) {
      ++figures.filesLost;
      ADD_FAILURE() << "status " << outcome.status << " left " << left.front();
    }
  }

  void JudgeSuccess(const std::vector<std::string>& left) {
    const Bytes written = left.size() == 1 ? ReadFileBytes(place.Dest(left.front())) : Bytes{};
    if (left.size() == 1 && written == kContent) return;
    if (left.size() == 1 && PassedThrough(written, kContent)) {
      ++figures.passedThrough;
      return;
    }
    ++figures.wrongSuccess;
    ADD_FAILURE() << "status 0 without the original content";
  }
};

TEST_P(DamageSweepTest, EveryCutAndEveryFlippedByte) {
  SweepEveryCutAndFlip(ArchiveOf(GetParam()), [&](const CaseOutcome& outcome) { Judge(outcome); });
  ReportFigures(std::string("damage sweep, ") + GetParam().what, figures);
}

INSTANTIATE_TEST_SUITE_P(Robustness, DamageSweepTest,
                         ::testing::Values(Kind{"stored", false, false}, Kind{"compressed", true, false},
                                           Kind{"encrypted", false, true}, Kind{"compressed and encrypted", true, true}),
                         [](const auto& info) { return CaseName(info.param.what); });

}  // namespace

// --- An archive of many entries -------------------------------------------------------

// Files of a few hundred bytes, so that every byte of the payloads and the catalogue
// is cut at and flipped in a sweep of reasonable length.
const std::vector<FixtureTreeEntry> kTree = {{"docs", true, {}, 0755},
                                             {"docs/a.txt", false, Bytes{'h', 'e', 'l', 'l', 'o'}},
                                             {"docs/empty", true, {}, 0750},
                                             {"docs/sub", true, {}, 0755},
                                             {"docs/sub/b.bin", false, SampleContent(300, 5)},
                                             {"setup.sh", false, SampleContent(200, 9), 0755}};

class TreeDamageSweepTest : public DamageSweep {
 protected:
  // Success is the whole tree; after a failure only files of the tree, each whole, and
  // its directories may stay.
  void Judge(const CaseOutcome& outcome) {
    const TreeLeft left = LookAtTreeLeft(place, kTree);
    if (!left.strays.empty()) {
      ++figures.filesLost;
      ADD_FAILURE() << "status " << outcome.status << " left " << left.strays.front();
    } else if (!left.changed.empty()) {
      JudgeChanged(left);
    } else if (outcome.status == Ok && !left.complete) {
      ++figures.wrongSuccess;
      ADD_FAILURE() << "status 0 without the whole tree";
    }
  }

  // A file of other content: only a flipped byte of content kept without a check value,
  // in its place alone.
  void JudgeChanged(const TreeLeft& left) {
    for (const FixtureTreeEntry& entry : kTree) {
      if (entry.name != left.changed.front()) continue;
      if (left.changed.size() == 1 && PassedThrough(ReadFileBytes(place.Dest(entry.name)), entry.content)) {
        ++figures.passedThrough;
        return;
      }
    }
    ++figures.wrongSuccess;
    ADD_FAILURE() << "changed content in " << left.changed.front();
  }
};

TEST_P(TreeDamageSweepTest, EveryCutAndEveryFlippedByte) {
  EntryOptions options = FixtureOptions("", "secret");
  options.compress = GetParam().compress;
  options.zstd = GetParam().zstd;
  if (!GetParam().encrypt) options.cipherKind = 0;
  const Bytes archive = MakeTreeArchive(kTree, options, FixtureStub(kStubSize));
  WriteFileBytes(place.File("archive.exe"), archive);
  ASSERT_EQ(ExtractAsTheStubDoes(place.File("archive.exe"), "secret"), Ok);
  ASSERT_TRUE(LookAtTreeLeft(place, kTree).complete) << "the archive undamaged gives the whole tree";
  place.ClearDest();
  SweepEveryCutAndFlip(archive, [&](const CaseOutcome& outcome) { Judge(outcome); });
  ReportFigures(std::string("damage sweep, tree, ") + GetParam().what, figures);
}

INSTANTIATE_TEST_SUITE_P(Robustness, TreeDamageSweepTest,
                         ::testing::Values(Kind{"stored", false, false}, Kind{"compressed and encrypted", true, true},
                                           Kind{"zstd", true, false, true}),
                         [](const auto& info) { return CaseName(info.param.what); });
