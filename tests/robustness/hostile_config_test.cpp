// A hostile configuration slot in an archive's stub: offsets outside the slot, texts
// without their zero byte, a length or capacity field that lies. The stub shows the
// damaged-archive message (string 8) and nothing else, --info ends with 126, and
// neither reads outside the slot (the sanitized build would report it). And a
// well-formed configuration that is not the archive's: another stub image put in front
// of a strong archive's payloads is refused before anything is made or started.
#include <gtest/gtest.h>

#include <filesystem>

#include "resources/config_slot.h"
#include "shell/stub_config.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/process.h"
#include "tests/support/strong_archive.h"
#include "tests/stub/stub_session.h"
#include "tools/config_writer.h"

namespace fs = std::filesystem;

namespace {

// Byte positions counted from the slot's first byte. The fields at 16 and 20 are four bytes each,
// and the resource starts where the header ends.
constexpr std::size_t kCapacityAt = 16;
constexpr std::size_t kLengthAt = 20;
constexpr std::size_t kResourceAt = resources::kConfigSlotHeaderSize;

// Low byte first, so 8200 (0x2008) is stored as 08 20. Nothing checks the range: at + 1 must lie
// inside bytes.
void PutU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads back what PutU32 stores, from the highest byte down: 2C 01 00 00 gives 300. The cases need
// it because the real length depends on the stub's texts.
std::uint32_t LengthOf(const Bytes& file, std::size_t slot) {
  std::uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | file[slot + kLengthAt + i];
  return length;
}

// The damage gets the whole file and the slot's offset in it, and overwrites bytes in place. The
// file must keep its size, or what follows the slot would move too.
struct SlotDamage {
  const char* what;
  std::function<void(Bytes& file, std::size_t slot)> damage;
};

// GoogleTest finds this by argument type and prints the case's words instead of the struct's raw
// bytes.
void PrintTo(const SlotDamage& c, std::ostream* out) { *out << c.what; }

class HostileConfigTest : public ::testing::TestWithParam<SlotDamage> {
 protected:
  ScratchDirectory scratch;
};

TEST_P(HostileConfigTest, IsTheDamagedArchiveMessageAnd126) {
  Bytes file = MakeArchive(FixtureOptions("setup.exe", "secret"), SampleContent(1000),
                           ReadFileBytes(ProgramDirectory() + "/varkstone-stub"));
  const resources::SlotPlace place = resources::FindConfigSlot(file.data(), file.size());
  ASSERT_EQ(place.result, resources::SlotSearch::Found);
  GetParam().damage(file, place.offset);
  const std::string archive = scratch.File("archive.exe");
  WriteFileBytes(archive, file);
  fs::permissions(archive, fs::perms::owner_all);

  WriteFileBytes(scratch.File("script"), Bytes{});
  const std::string script = "wait message 8\nanswer ok\n";
  WriteFileBytes(scratch.File("script"), Bytes(script.begin(), script.end()));
  const ProgramRun dialogs = RunProgram(archive, {}, {"VARKSTONE_SCRIPT=" + scratch.File("script")});
  EXPECT_EQ(dialogs.exitCode, 126) << "the damaged-archive message, after no dialog: " << dialogs.err;

  const ProgramRun info = RunProgram(archive, {"--info"});
  EXPECT_EQ(info.exitCode, 126) << info.out << info.err;
  EXPECT_EQ(info.out, "");
  EXPECT_EQ(info.ErrLines(), 1) << info.err;
}

// The title, message and command offsets are the 16-bit fields at 4, 6 and 8 in the resource.
INSTANTIATE_TEST_SUITE_P(
    Robustness, HostileConfigTest,
    ::testing::Values(
        SlotDamage{"title offset outside the slot",
                   [](Bytes& f, std::size_t slot) { PutU16(f, slot + kResourceAt + 4, 0xFFFF); }},
        SlotDamage{"message offset at the resource's end",
                   [](Bytes& f, std::size_t slot) {
                     // The first offset that is out of range: with a length of 40, the last byte
                     // is at 39.
                     PutU16(f, slot + kResourceAt + 6, static_cast<std::uint16_t>(LengthOf(f, slot)));
                   }},
        SlotDamage{"command offset past the capacity",
                   [](Bytes& f, std::size_t slot) { PutU16(f, slot + kResourceAt + 8, 8200); }},
        SlotDamage{"texts without their zero byte",
                   [](Bytes& f, std::size_t slot) {
                     // Starts at 10, just after the three offsets, so they stay valid and only the
                     // missing zero byte is wrong.
                     std::fill(f.begin() + static_cast<std::ptrdiff_t>(slot + kResourceAt + 10),
                               f.begin() + static_cast<std::ptrdiff_t>(slot + resources::kConfigSlotSize), 'x');
                     // The largest length that is not itself a lie, so the x bytes up to the
                     // capacity count as text.
                     PutU32(f, slot + kLengthAt, resources::kConfigSlotCapacity);
                   }},
        SlotDamage{"length one past the capacity",
                   [](Bytes& f, std::size_t slot) { PutU32(f, slot + kLengthAt, resources::kConfigSlotCapacity + 1); }},
        SlotDamage{"length of 4 GiB less one",
                   [](Bytes& f, std::size_t slot) { PutU32(f, slot + kLengthAt, 0xFFFFFFFF); }},
        SlotDamage{"length shorter than the header", [](Bytes& f, std::size_t slot) { PutU32(f, slot + kLengthAt, 4); }},
        SlotDamage{"length cutting the command's zero byte",
                   [](Bytes& f, std::size_t slot) { PutU32(f, slot + kLengthAt, LengthOf(f, slot) - 5); }},
        SlotDamage{"capacity that is not ours",
                   [](Bytes& f, std::size_t slot) { PutU32(f, slot + kCapacityAt, 0xFFFFFFFF); }}),
    [](const auto& info) { return CaseName(info.param.what); });

// The strong archive's payloads and catalogue behind another stub image, one configured
// to replace files without asking and to start a command of its own after extracting.
class ForgedConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Bytes stub = ReadFileBytes(ProgramDirectory() + "/varkstone-stub");
    genuine = MakeStrongArchive({{"d", true, false, {}}, {"d/a.txt", false, true, SampleContent(3000, 4)}}, "pw", stub);
    Bytes forgedStub = stub;
    ConfigChanges changes;
    changes.setFlags = NoOverwritePrompt | RunCommand;
    changes.command = "touch " + scratch.File("started");
    changes.title = "Forged";
    ASSERT_EQ(ConfigureStub(forgedStub, changes), "");
    forged = forgedStub;
    forged.insert(forged.end(), genuine.begin() + static_cast<std::ptrdiff_t>(stub.size()), genuine.end());
    WriteFileBytes(scratch.File("password"), Bytes{'p', 'w', '\n'});
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    WriteFileBytes(scratch.File(name), bytes);
    fs::permissions(scratch.File(name), fs::perms::owner_all);
    return scratch.File(name);
  }

  ScratchDirectory scratch;
  Bytes genuine;
  Bytes forged;
};

TEST_F(ForgedConfigTest, ExtractionMakesAndStartsNothing) {
  const std::string archive = Write("forged.run", forged);
  const std::string target = scratch.File("out");
  // Awaited: a command it started has ended when the run returns, so its file would be there.
  const ProgramRun run = RunProgram(
      archive, {"--target", target, "--exec", "--password-file", scratch.File("password"), archive}, {},
      Descendants::Awaited);
  EXPECT_EQ(run.exitCode, 126) << run.out << run.err;
  EXPECT_NE(run.err.find("configuration"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(target)) << "made before the configuration was refused";
  EXPECT_EQ(run.out.find("Starting:"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(scratch.File("started"))) << "the forged command ran";

  const ProgramRun check = RunProgram(archive, {"--check", "--password-file", scratch.File("password"), archive});
  EXPECT_EQ(check.exitCode, 126) << check.out << check.err;

  // The genuine archive extracts, and would start only the command it was made with.
  const std::string good = Write("genuine.run", genuine);
  const ProgramRun extracted = RunProgram(good, {"--target", target, "--password-file", scratch.File("password"), good});
  EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_TRUE(fs::exists(target + "/d/a.txt"));
}

// The dialogs, played by a script: Start, the password, then the damaged-archive message
// (string 8); the file already at the destination stays, though the forged flags say to
// replace it without asking, and the forged command never starts.
TEST_F(ForgedConfigTest, TheDialogsMakeAndStartNothing) {
  stub::StubSession session;
  WriteFileBytes(session.Archive(), forged);
  fs::permissions(session.Archive(), fs::perms::owner_all);
  fs::create_directory(session.Dest() + "/d");
  const Bytes old = {'o', 'l', 'd', '\n'};
  WriteFileBytes(session.Dest() + "/d/a.txt", old);
  const ProgramRun dialogs = session.Run(stub::StartAt("{dest}") +
                                         "wait dialog 102\ntype 20 pw\nclick 1\nwait message 8\nanswer ok\n");
  EXPECT_EQ(dialogs.exitCode, 126) << stub::Transcript(dialogs);
  EXPECT_TRUE(ReadFileBytes(session.Dest() + "/d/a.txt") == old) << "replaced under a forged NoOverwritePrompt";
  EXPECT_FALSE(fs::exists(scratch.File("started"))) << "the forged command ran";
}

// --info cannot authenticate without the password: it says so of a configuration that
// matches the key record, and refuses one that does not, showing it as it is.
TEST_F(ForgedConfigTest, InfoSaysWhetherTheConfigurationIsTheArchivesOwn) {
  const ProgramRun forgedInfo = RunProgram(Write("forged.run", forged), {"--info"});
  EXPECT_EQ(forgedInfo.exitCode, 126) << forgedInfo.out << forgedInfo.err;
  EXPECT_NE(forgedInfo.out.find("Configuration: not the one this archive was made with"), std::string::npos)
      << forgedInfo.out;
  EXPECT_NE(forgedInfo.out.find("Forged"), std::string::npos) << forgedInfo.out;

  const ProgramRun genuineInfo = RunProgram(Write("genuine.run", genuine), {"--info"});
  EXPECT_EQ(genuineInfo.exitCode, 0) << genuineInfo.err;
  EXPECT_NE(genuineInfo.out.find("Configuration: the archive's own, authenticated once the password is checked"),
            std::string::npos)
      << genuineInfo.out;
}

// An installer's word put in front of a strong archive, or taken away, or changed, is
// another configuration: refused before anything is made under TEMP or started.
struct ForgedInstallerCase {
  const char* what;
  std::vector<std::string> built;  // the builder's options for the genuine archive
  ConfigChanges forged;            // what the forger changes in front of it
};

void PrintTo(const ForgedInstallerCase& c, std::ostream* out) { *out << c.what; }

ConfigChanges InstallerChange(std::uint16_t set, std::uint16_t clear, StubFlags setFlags = 0) {
  ConfigChanges changes;
  changes.setInstaller = set;
  changes.clearInstaller = clear;
  changes.setFlags = setFlags;
  return changes;
}

class ForgedInstallerTest : public ::testing::TestWithParam<ForgedInstallerCase> {
 protected:
  ScratchDirectory scratch;
};

TEST_P(ForgedInstallerTest, IsRefusedBeforeAnythingIsMadeOrRun) {
  const ForgedInstallerCase& c = GetParam();
  const std::string marker = scratch.File("started");
  WriteFileBytes(scratch.File("setup.sh"), stub::StubSession::AsBytes("#!/bin/sh\ntouch " + marker + "\n"));
  fs::permissions(scratch.File("setup.sh"), fs::perms::owner_all);
  WriteFileBytes(scratch.File("password"), Bytes{'p', 'w', '\n'});
  std::vector<std::string> args = {"--strong", "--password-file", scratch.File("password"), "-o", scratch.File("a.run")};
  args.insert(args.end(), c.built.begin(), c.built.end());
  args.push_back(scratch.File("setup.sh"));
  const ProgramRun built = RunBuilder(args);
  ASSERT_EQ(built.exitCode, 0) << built.err;

  Bytes archive = ReadFileBytes(scratch.File("a.run"));
  ConfigChanges forged = c.forged;
  if (!forged.command) forged.command = "./setup.sh";
  ASSERT_EQ(ConfigureStub(archive, forged), "");
  WriteFileBytes(scratch.File("forged.run"), archive);
  fs::permissions(scratch.File("forged.run"), fs::perms::owner_all);
  fs::create_directory(scratch.File("tmp"));

  const ProgramRun run = RunProgram(scratch.File("forged.run"),
                                    {"--extract", "--password-file", scratch.File("password")},
                                    {"TEMP=" + scratch.File("tmp")}, Descendants::Awaited);
  EXPECT_EQ(run.exitCode, 126) << run.out << run.err;
  EXPECT_NE(run.err.find("not the one the archive was made with"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(scratch.File("tmp"))) << "made under TEMP before the configuration was refused";
  EXPECT_FALSE(fs::exists(marker)) << "the forged command ran";
}

INSTANTIATE_TEST_SUITE_P(
    Installer, ForgedInstallerTest,
    ::testing::Values(
        ForgedInstallerCase{"an installer put in front of a plain archive", {}, InstallerChange(RunAsInstaller, 0)},
        ForgedInstallerCase{"an installer made to keep its directory", {"--installer", "./setup.sh"},
                            InstallerChange(KeepByDefault, 0)},
        ForgedInstallerCase{"an installer made a plain archive that starts its command",
                            {"--installer", "./setup.sh"}, InstallerChange(0, 0xFFFF, RunCommand)}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
