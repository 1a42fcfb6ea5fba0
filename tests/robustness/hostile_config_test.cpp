// A hostile configuration slot in an archive's stub: offsets outside the slot, texts
// without their zero byte, a length or capacity field that lies. The stub shows the
// damaged-archive message (string 8) and nothing else, --info ends with 126, and
// neither reads outside the slot (the sanitized build would report it).
#include <gtest/gtest.h>

#include <filesystem>

#include "resources/config_slot.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/process.h"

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
  // The offset means something only when the search succeeds, hence the ASSERT before any byte is
  // changed.
  const resources::SlotPlace place = resources::FindConfigSlot(file.data(), file.size());
  ASSERT_EQ(place.result, resources::SlotSearch::Found);
  GetParam().damage(file, place.offset);
  const std::string archive = scratch.File("archive.exe");
  WriteFileBytes(archive, file);
  // WriteFileBytes need not leave the file executable, and it is run as a program below.
  fs::permissions(archive, fs::perms::owner_all);

  WriteFileBytes(scratch.File("script"), Bytes{});
  // The script expects message 8 first, so a stub that opened a dialog before it would not match.
  const std::string script = "wait message 8\nanswer ok\n";
  WriteFileBytes(scratch.File("script"), Bytes(script.begin(), script.end()));
  const ProgramRun dialogs = RunProgram(archive, {}, {"VARKSTONE_SCRIPT=" + scratch.File("script")});
  EXPECT_EQ(dialogs.exitCode, 1) << "the message's OK, after no dialog: " << dialogs.err;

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

}  // namespace
