// The stub's start-up end to end: on either Windows version it reaches the dialogs; a bad configuration ends it at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "resources/config_slot.h"
#include "tests/stub/stub_session.h"

namespace {

using namespace stub;

const Bytes kContent = SampleContent(70000, 4);

// The version the platform reports decides which progress bar the main dialog gets:
// below 3.95 there is no system bar, and the dialog exists only because the program
// registered its own class.
struct VersionCase {
  const char* what;
  std::vector<std::string> environment;
  std::vector<std::string> removed;
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.what; }

class StartUpVersionTest : public ::testing::TestWithParam<VersionCase> {
 protected:
  StubSession session;
};

TEST_P(StartUpVersionTest, ExtractsWithAProgressBar) {
  ASSERT_TRUE(session.Build(kContent, {"--no-run-command"}));
  const ProgramRun run = session.Run(StartAt("{dest}") + kGivePassword + "expect shown 70\n" + kAcknowledgeSuccess,
                                     GetParam().environment, GetParam().removed);
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  EXPECT_TRUE(ReadFileBytes(session.Dest() + "/setup.exe") == kContent);
}

INSTANTIATE_TEST_SUITE_P(Stub, StartUpVersionTest,
                         ::testing::Values(VersionCase{"Windows 3.10", {"VARKSTONE_WINVER=3.10"}, {}},
                                           VersionCase{"Windows 3.95", {"VARKSTONE_WINVER=3.95"}, {}},
                                           VersionCase{"the default version", {}, {"VARKSTONE_WINVER"}}),
                         [](const auto& info) { return CaseName(info.param.what); });

// The stub as it is shipped carries no archive: the size pass finds none.
TEST(NoArchiveTest, ShowsTheDamagedArchiveMessageAfterThePassword) {
  StubSession session;
  std::filesystem::copy_file(ProgramDirectory() + "/varkstone-stub", session.Archive());
  std::filesystem::permissions(session.Archive(), std::filesystem::perms::owner_all);
  const ProgramRun run = session.Run(StartAt("{dest}") + kGivePassword + "wait message 8\nanswer ok\n");
  EXPECT_EQ(run.exitCode, 126) << Transcript(run);  // no archive
  EXPECT_TRUE(EntriesOf(session.Dest()).empty());
}

// --- A configuration slot that is missing or damaged -----------------------------

constexpr std::size_t kLengthAt = 20;  // in the slot, after the marker and the capacity

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct SlotCase {
  const char* what;
  std::function<void(Bytes& file, std::size_t slot)> damage;
};

void PrintTo(const SlotCase& c, std::ostream* out) { *out << c.what; }

class BadConfigurationTest : public ::testing::TestWithParam<SlotCase> {
 protected:
  StubSession session;
};

TEST_P(BadConfigurationTest, ShowsTheDamagedArchiveMessageAndEnds) {
  ASSERT_TRUE(session.Build(kContent, {}));
  Bytes file = ReadFileBytes(session.Archive());
  const resources::SlotPlace place = resources::FindConfigSlot(file.data(), file.size());
  ASSERT_EQ(place.result, resources::SlotSearch::Found);
  GetParam().damage(file, place.offset);
  WriteFileBytes(session.Archive(), file);

  // Nothing but the message: no dialog comes before it, and none after.
  const ProgramRun run = session.Run("wait message 8\nexpect caption Varkstone\nanswer ok\n");
  EXPECT_EQ(run.exitCode, 126) << Transcript(run);
  EXPECT_TRUE(EntriesOf(session.Work()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stub, BadConfigurationTest,
    ::testing::Values(
        SlotCase{"empty slot", [](Bytes& file, std::size_t slot) { PutU32(file, slot + kLengthAt, 0); }},
        SlotCase{"shorter than its header", [](Bytes& file, std::size_t slot) { PutU32(file, slot + kLengthAt, 9); }},
        SlotCase{"title offset outside",
                 [](Bytes& file, std::size_t slot) {
                   file[slot + resources::kConfigSlotHeaderSize + 4] = 0xFF;
                   file[slot + resources::kConfigSlotHeaderSize + 5] = 0xFF;
                 }},
        // The title begins inside the resource, its zero byte lies beyond the end.
        SlotCase{"resource cut short inside the title",
                 [](Bytes& file, std::size_t slot) { PutU32(file, slot + kLengthAt, 30); }}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
