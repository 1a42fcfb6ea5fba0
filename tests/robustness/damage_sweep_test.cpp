// Damaged archives of every kind: cut at every byte offset and every byte flipped in
// turn. Never a crash or a hang, never a file left behind after a failure, and the
// sentinel beside the destination stays. Success gives one file with the original
// content (a flipped byte of the name may change its name). Only an entry that is not
// compressed has no check value over its content: a flipped byte there arrives as
// changed, in its own place (with encryption, within the two cipher blocks it touches).
// Its recorded size is held to the payload's length (within an encrypted payload's
// padding, which no flipped byte of a size stays in), so a changed size is damage.
#include <gtest/gtest.h>

#include "tests/robustness/sweep.h"

namespace {

const Bytes kContent = SampleContent(700, 7);
constexpr std::size_t kStubSize = 64;

struct Kind {
  const char* what;
  bool compress;
  bool encrypt;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.what; }

Bytes ArchiveOf(const Kind& kind) {
  EntryOptions options = FixtureOptions("setup.exe", "secret");
  options.compress = kind.compress;
  if (!kind.encrypt) options.cipherKind = 0;
  return MakeArchive(options, kContent, FixtureStub(kStubSize));
}

class DamageSweepTest : public ::testing::TestWithParam<Kind> {
 protected:
  // One damaged archive, extracted in a child; what it left is judged here.
  void TryCase(const Bytes& damaged, const std::string& what) {
    ++figures.cases;
    WriteFileBytes(place.File("archive.exe"), damaged);
    const std::string archive = place.File("archive.exe");
    const CaseOutcome outcome = ExtractIsolated(archive, "secret");
    SCOPED_TRACE(what);
    const std::vector<std::string> left = place.DestEntries();
    const bool broken = CountedAsBroken(outcome, figures);
    if (!broken && outcome.status == Ok) {
      JudgeSuccess(left);
    } else if (!broken && !left.empty()) {
      ++figures.filesLost;
      ADD_FAILURE() << "status " << outcome.status << " left " << left.front();
    }
    place.ClearDest();
  }

  void JudgeSuccess(const std::vector<std::string>& left) {
    const Bytes written = left.size() == 1 ? ReadFileBytes(place.Dest(left.front())) : Bytes{};
    if (left.size() == 1 && written == kContent) return;
    if (left.size() == 1 && !GetParam().compress && ChangedOnlyNearOneByte(written)) {
      ++figures.passedThrough;
      return;
    }
    ++figures.wrongSuccess;
    ADD_FAILURE() << "status 0 without the original content";
  }

  // Same size, and every difference within one byte (stored) or 16 (encrypted: the
  // block flipped and the one after it).
  bool ChangedOnlyNearOneByte(const Bytes& written) const {
    if (written.size() != kContent.size()) return false;
    std::size_t first = written.size(), last = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (written[i] == kContent[i]) continue;
      first = std::min(first, i);
      last = i;
    }
    return last - first < (GetParam().encrypt ? 16u : 1u);
  }

  DestinationPlace place;
  SweepFigures figures;
};

TEST_P(DamageSweepTest, EveryCutAndEveryFlippedByte) {
  const Bytes archive = ArchiveOf(GetParam());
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
  ReportFigures(std::string("damage sweep, ") + GetParam().what, figures);
}

INSTANTIATE_TEST_SUITE_P(Robustness, DamageSweepTest,
                         ::testing::Values(Kind{"stored", false, false}, Kind{"compressed", true, false},
                                           Kind{"encrypted", false, true}, Kind{"compressed and encrypted", true, true}),
                         [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
