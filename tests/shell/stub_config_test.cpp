// The stub's configuration: the shipped one decoded, hostile resources refused without a read past their end, the encoder, and the slot found in a file.
#include "shell/stub_config.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/kernel/faults.h"
#include "resources/config_slot.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/scratch.h"

namespace {

using std::string_literals::operator""s;

// Bytes placed at the very end of a readable page, with an unreadable page after
// them: a reader that goes one byte too far stops the test with a fault, whether or
// not the build has a sanitizer.
class GuardedBytes {
 public:
  // The mapping is the pages the bytes need plus one guard page. With pages of 4096, 28 bytes give
  // a span of 8192 and start at base_ + 4068, so that byte 28 would be the first of the guard
  // page.
  explicit GuardedBytes(const Bytes& bytes) : size_(bytes.size()) {
    page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t span = ((size_ + page_ - 1) / page_ + 1) * page_;
    base_ = static_cast<std::uint8_t*>(::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    span_ = span;
    ::mprotect(base_ + span - page_, page_, PROT_NONE);
    data_ = base_ + span - page_ - size_;
    // For no bytes data_ is the start of the guard page itself, so even a read of one byte faults.
    // The copy is skipped because the source pointer may then be null.
    if (size_ > 0) std::memcpy(data_, bytes.data(), size_);
  }
  // Releases data and guard page together, so pointers decoded out of the bytes end with this
  // object.
  ~GuardedBytes() { ::munmap(base_, span_); }
  // A copy would unmap the same pages a second time.
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0, page_ = 0, span_ = 0;
  std::uint8_t* base_ = nullptr;
  std::uint8_t* data_ = nullptr;
};

// A resource put together field by field: flags, reserved, three offsets, then body.
Bytes Resource(std::uint16_t flags, std::uint16_t title, std::uint16_t message, std::uint16_t command,
               const std::string& body) {
  // Numbers are stored low byte first: flags of 0x8018 become 0x18, 0x80. The two reserved bytes
  // are zero, which one of the cases below relies on.
  Bytes bytes = {static_cast<std::uint8_t>(flags), static_cast<std::uint8_t>(flags >> 8), 0, 0};
  for (std::uint16_t offset : {title, message, command}) {
    bytes.push_back(static_cast<std::uint8_t>(offset));
    bytes.push_back(static_cast<std::uint8_t>(offset >> 8));
  }
  // The body goes in unchanged and gets no closing zero byte, so a case can leave a text
  // unterminated. It starts at offset 10, after four bytes and three offsets of two.
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// The length is given because a string made from the bare literal would end at the first zero
// byte. 6 + 8 + 4 bytes make 18.
const std::string kTexts("Title\0Message\0cmd\0", 18);  // at offsets 10, 16, 24; 28 bytes in all

TEST(DecodeStubConfigTest, ShippedConfigurationAsTheDialogsUseIt) {
  StubConfig config;
  ASSERT_EQ(DecodeStubConfig(resources::ConfigResource(), resources::ConfigResourceSize(), config), Ok);
  EXPECT_EQ(config.flags, ShowContents | RunCommand);
  EXPECT_EQ(config.storedFlags, 0x0018);
  // The decoded texts are pointers into the resource, not copies, so the resource has to outlive
  // the configuration.
  EXPECT_EQ(config.title, reinterpret_cast<const char*>(resources::ConfigResource()) + 10) << "read in place";
  EXPECT_STREQ(config.title, "Varkstone Strongbox Self-Decrypting Archive");
  EXPECT_EQ(std::string(config.message).substr(0, 17), "Type the location");
  EXPECT_NE(std::string(config.message).find("Browse.\r\n\r\nWhen"), std::string::npos);
  EXPECT_STREQ(config.command, "setup.exe");
}

// The command stays null for refused resources, where the test does not look at it.
struct ResourceCase {
  const char* what;
  Bytes resource;
  StatusCode status;
  const char* command = nullptr;  // what the command reads as, when accepted
};

class HostileResourceTest : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(HostileResourceTest, StaysInsideTheResource) {
  const GuardedBytes resource(GetParam().resource);
  StubConfig config;
  // A marker value: a decoder that stored the title before it had checked the other two offsets
  // would be caught by it.
  config.title = "untouched";
  EXPECT_EQ(DecodeStubConfig(resource.data(), resource.size(), config), GetParam().status);
  if (GetParam().status == Ok) {
    EXPECT_STREQ(config.command, GetParam().command);
  } else {
    EXPECT_STREQ(config.title, "untouched") << "a refused resource changes nothing";
  }
}

// The resource built on kTexts is 28 bytes long, so offset 28 is already outside and 27 the last
// one inside. Offsets are held against the end of the resource and not against the header: 3
// points at the second reserved byte, which is zero, and reads as an empty command.
INSTANTIATE_TEST_SUITE_P(
    Resources, HostileResourceTest,
    ::testing::Values(
        ResourceCase{"empty", {}, BadArchive},
        ResourceCase{"shorter than the header", Bytes(9, 0), BadArchive},
        ResourceCase{"header alone", Resource(0, 10, 10, 10, ""), BadArchive},
        ResourceCase{"title offset past the end", Resource(0, 0xFFFF, 16, 24, kTexts), BadArchive},
        ResourceCase{"message offset at the end", Resource(0, 10, 28, 24, kTexts), BadArchive},
        ResourceCase{"command offset one past the end", Resource(0, 10, 16, 29, kTexts), BadArchive},
        ResourceCase{"last text without its zero byte", Resource(0, 10, 16, 24, "Title\0Message\0cmd"s), BadArchive},
        ResourceCase{"no zero byte anywhere", Resource(0, 10, 10, 10, "no end in sight"), BadArchive},
        ResourceCase{"zero byte as the last byte", Resource(0, 10, 16, 24, kTexts), Ok, "cmd"},
        ResourceCase{"all three at one empty text", Resource(0, 10, 10, 10, std::string(1, '\0')), Ok, ""},
        ResourceCase{"command pointing into the header", Resource(0, 10, 16, 3, kTexts), Ok, ""}),
    [](const auto& info) { return CaseName(info.param.what); });

struct FlagsCase {
  std::uint16_t stored;
  StubFlags meaningful;
};

class StoredFlagsTest : public ::testing::TestWithParam<FlagsCase> {};

// The low six bits, 0x003F, carry meaning. 0x8018 thus gives 0x0018 in flags, while storedFlags
// keeps all 16 bits as they were read.
TEST_P(StoredFlagsTest, BitsAboveAutoStartAreIgnored) {
  const GuardedBytes resource(Resource(GetParam().stored, 10, 16, 24, kTexts));
  StubConfig config;
  ASSERT_EQ(DecodeStubConfig(resource.data(), resource.size(), config), Ok);
  EXPECT_EQ(config.flags, GetParam().meaningful);
  EXPECT_EQ(config.storedFlags, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Flags, StoredFlagsTest,
                         ::testing::Values(FlagsCase{0xFFC0, 0}, FlagsCase{0x0040, 0}, FlagsCase{0xFFFF, 0x003F},
                                           FlagsCase{0x8018, ShowContents | RunCommand},
                                           FlagsCase{0x0020, AutoStart}, FlagsCase{0x0001, DefaultToTemp}),
                         [](const auto& info) { return std::to_string(info.param.stored); });

// The installer's extension, right after the command's zero byte: read only when it lies
// whole inside the resource behind its magic, so that no other configuration (whatever
// its flags word holds) becomes an installer.
struct InstallerCase {
  const char* what;
  std::uint16_t flags;
  std::string after;  // the bytes after the command's zero byte
  InstallerFlags installer;
};

void PrintTo(const InstallerCase& c, std::ostream* out) { *out << c.what; }

class InstallerExtensionTest : public ::testing::TestWithParam<InstallerCase> {};

TEST_P(InstallerExtensionTest, IsReadOnlyWholeAndBehindItsMagic) {
  const InstallerCase& c = GetParam();
  const GuardedBytes resource(Resource(c.flags, 10, 16, 24, kTexts + c.after));
  StubConfig config;
  ASSERT_EQ(DecodeStubConfig(resource.data(), resource.size(), config), Ok);
  EXPECT_EQ(config.installer, c.installer);
  EXPECT_STREQ(config.command, "cmd");
}

INSTANTIATE_TEST_SUITE_P(
    Installer, InstallerExtensionTest,
    ::testing::Values(InstallerCase{"padding only", 0, std::string(4, '\0'), 0},
                      InstallerCase{"every undefined flag and no extension", 0xFFC0, std::string(4, '\0'), 0},
                      InstallerCase{"an installer", 0, "vins\x01\0\0\0\0\0\0\0"s, RunAsInstaller},
                      InstallerCase{"an installer that keeps its directory", 0, "vins\x03\0\0\0"s,
                                    RunAsInstaller | KeepByDefault},
                      InstallerCase{"the extension cut by the resource's end", 0, "vins\x01\0\0"s, 0},
                      InstallerCase{"another magic", 0, "vinz\x01\0\0\0"s, 0}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(EncodeStubConfigTest, AnInstallerRoundTripsAndIsDigestedApart) {
  StubConfigContent content = {ShowContents, "Setup", "Welcome", "./setup.sh --fast", RunAsInstaller};
  Bytes out(100);
  std::size_t size = 0;
  ASSERT_EQ(EncodeStubConfig(content, out.data(), out.size(), size), Ok);
  EXPECT_EQ(size, EncodedStubConfigSize(content));
  const GuardedBytes resource(Bytes(out.begin(), out.begin() + static_cast<long>(size)));
  StubConfig config;
  ASSERT_EQ(DecodeStubConfig(resource.data(), resource.size(), config), Ok);
  EXPECT_EQ(config.installer, RunAsInstaller);
  EXPECT_EQ(config.flags, ShowContents);
  EXPECT_STREQ(config.command, "./setup.sh --fast");

  // Each word digests apart, and none as the same configuration without the extension.
  std::uint8_t digests[3][32];
  for (const InstallerFlags word : {0, 1, 3}) {
    config.installer = word;
    DigestStubConfig(config, digests[word == 3 ? 2 : word]);
  }
  EXPECT_NE(std::memcmp(digests[0], digests[1], 32), 0);
  EXPECT_NE(std::memcmp(digests[1], digests[2], 32), 0);
  EXPECT_NE(std::memcmp(digests[0], digests[2], 32), 0);
}

TEST(EncodeStubConfigTest, ShippedContentGivesTheShippedBytes) {
  StubConfig shipped;
  ASSERT_EQ(DecodeStubConfig(resources::ConfigResource(), resources::ConfigResourceSize(), shipped), Ok);
  // Filled with a value other than zero, so that a byte written beyond the reported size shows up.
  Bytes out(resources::kConfigSlotCapacity, 0xEE);
  std::size_t size = 0;
  // Takes storedFlags and not flags: the masked value would lose any higher bits, and the bytes
  // could then differ from the source.
  ASSERT_EQ(EncodeStubConfig({shipped.storedFlags, shipped.title, shipped.message, shipped.command}, out.data(),
                             out.size(), size),
            Ok);
  // An ASSERT, since the ranges below take 288 bytes from both sides.
  ASSERT_EQ(size, 288u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 288),
            Bytes(resources::ConfigResource(), resources::ConfigResource() + 288));
  EXPECT_EQ(out[288], 0xEE) << "nothing written past the size";
}

TEST(EncodeStubConfigTest, RoundTripsThroughTheReader) {
  // Covers what a round trip could lose: flag bits without a meaning, an empty text, line breaks,
  // quotes and a backslash. The size is 17 + 0 + 19 + 21 = 57 bytes.
  const StubConfigContent content = {0xFFC1, "", "line one\r\nline two\n", "setup.exe /s \"C:\\dir\""};
  Bytes out(100);
  std::size_t size = 0;
  ASSERT_EQ(EncodeStubConfig(content, out.data(), out.size(), size), Ok);
  EXPECT_EQ(size, EncodedStubConfigSize(content));
  // Cut to the reported size, so the decoder has to manage with exactly the encoded bytes and
  // faults if it needs one more.
  const GuardedBytes resource(Bytes(out.begin(), out.begin() + static_cast<long>(size)));
  StubConfig config;
  ASSERT_EQ(DecodeStubConfig(resource.data(), resource.size(), config), Ok);
  EXPECT_EQ(config.storedFlags, 0xFFC1);
  EXPECT_EQ(config.flags, DefaultToTemp);
  EXPECT_STREQ(config.title, "");
  EXPECT_STREQ(config.message, "line one\r\nline two\n");
  EXPECT_STREQ(config.command, "setup.exe /s \"C:\\dir\"");
}

struct EncodeCase {
  const char* what;
  std::string title, message, command;
  std::size_t capacity;
  StatusCode status;
};

class EncodeLimitTest : public ::testing::TestWithParam<EncodeCase> {};

// A zero byte inside a text would end it early on reading, so it is refused instead of being cut.
// In the last case room is not the problem: the command would start at 10 + 1 + 70001 = 70012,
// which a 16-bit offset cannot hold.
TEST_P(EncodeLimitTest, RefusesWhatCannotBeReadBackAndLeavesOutAlone) {
  const EncodeCase& c = GetParam();
  // The encoder is told of c.capacity bytes; the 16 behind them would show a write past that
  // limit. After a refusal the whole buffer and the size must still hold their starting values.
  Bytes out(c.capacity + 16, 0xEE);
  std::size_t size = 12345;
  EXPECT_EQ(EncodeStubConfig({0, c.title, c.message, c.command}, out.data(), c.capacity, size), c.status);
  if (c.status != Ok) {
    EXPECT_EQ(out, Bytes(c.capacity + 16, 0xEE));
    EXPECT_EQ(size, 12345u);
  }
}

// Header 10, three zero bytes, padding 4: 17 bytes besides the texts.
INSTANTIATE_TEST_SUITE_P(
    Limits, EncodeLimitTest,
    ::testing::Values(EncodeCase{"exactly the capacity", "t", std::string(8173, 'm'), "c", 8192, Ok},
                      EncodeCase{"one byte over", "t", std::string(8174, 'm'), "c", 8192, BadArchive},
                      EncodeCase{"empty texts in a small room", "", "", "", 17, Ok},
                      EncodeCase{"no room for the padding", "", "", "", 16, BadArchive},
                      EncodeCase{"zero byte in the title", "a\0b"s, "", "", 100, BadArchive},
                      EncodeCase{"zero byte in the message", "", "line\0more"s, "", 100, BadArchive},
                      EncodeCase{"zero byte in the command", "", "", "x\0"s, 100, BadArchive},
                      EncodeCase{"offsets beyond 16 bits", "", std::string(70000, 'm'), "c", 80000, BadArchive}),
    [](const auto& info) { return CaseName(info.param.what); });

// --- Finding the slot in a program's file -----------------------------------------

Bytes SlotHolding(const Bytes& resource) {
  // Zeros fill whatever the marker, the capacity and the resource leave free.
  Bytes slot(resources::kConfigSlotSize, 0);
  std::memcpy(slot.data(), resources::ConfigSlotMarker(), resources::kConfigSlotMarkerSize);
  // The high byte of a number stored low byte first: 0x2000 is 8192.
  slot[17] = 0x20;  // capacity 8192
  // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing.
  EXPECT_TRUE(resources::WriteSlotResource(slot.data(), resource.data(), resource.size()));
  return slot;
}

// Filler of the given length puts the slot at offset, and 3000 more bytes follow, so the slot does
// not end with the file. The flags 0x21 are AutoStart and DefaultToTemp together.
Bytes ProgramWithSlotAt(std::size_t offset, const Bytes& resource = Resource(0x21, 10, 16, 24, kTexts)) {
  Bytes program = FixtureStub(offset);
  const Bytes slot = SlotHolding(resource);
  program.insert(program.end(), slot.begin(), slot.end());
  const Bytes tail = FixtureStub(3000);
  program.insert(program.end(), tail.begin(), tail.end());
  return program;
}

class ProgramFileConfigTest : public ::testing::Test {
 protected:
  // Clears a planned failure, so it cannot strike in the next test.
  void TearDown() override { win::faults::Reset(); }
  // ReadProgramFileConfig takes no path and looks up the program's own file. The override points
  // that lookup at the scratch file and lasts until this function returns.
  StatusCode ReadFrom(const Bytes& file) {
    WriteFileBytes(scratch.File("program"), file);
    const ModuleFileOverride program(scratch.File("program"));
    return ReadProgramFileConfig(copy);
  }
  ScratchDirectory scratch;
  // A member, so the tests can still look at the texts after ReadFrom has returned and the
  // override has ended.
  StubConfigCopy copy;
};

// The file is searched in blocks of 32768 bytes: slots on and across their edges.
class SlotPlaceTest : public ProgramFileConfigTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SlotPlaceTest, FindsTheSlotWhereverItLies) {
  ASSERT_EQ(ReadFrom(ProgramWithSlotAt(GetParam())), Ok);
  EXPECT_EQ(copy.config.storedFlags, 0x21);
  EXPECT_STREQ(copy.config.title, "Title");
  EXPECT_STREQ(copy.config.message, "Message");
  EXPECT_STREQ(copy.config.command, "cmd");
}

// At 32768 - 1 a single byte of the slot lies in the first block, at 32768 - 8 eight bytes do, and
// at 32768 the slot opens the second. 65536 - 15 + 32768 is 15 bytes before the end of the third
// block, which tests a later edge.
INSTANTIATE_TEST_SUITE_P(Offsets, SlotPlaceTest,
                         ::testing::Values(0, 1, 32768 - 16, 32768 - 15, 32768 - 8, 32768 - 1, 32768, 65536 - 15 + 32768,
                                           200000),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

TEST_F(ProgramFileConfigTest, SearchesOnlyTheImageInFrontOfTheArchive) {
  // The stored file is itself a program with a slot, stored as it is: only the outer one counts.
  const Bytes inner = ProgramWithSlotAt(500, Resource(0x01, 10, 10, 10, std::string("inner\0", 6)));
  EntryOptions options = FixtureOptions();
  // Stored without compression or cipher, the inner program's slot stands in the archive byte for
  // byte. Otherwise a search that ran too far would not meet it and the test would prove nothing.
  options.compress = false;
  options.cipherKind = 0;
  const Bytes archive = MakeArchive(options, inner, ProgramWithSlotAt(100));
  ASSERT_EQ(ReadFrom(archive), Ok);
  // A search over the whole file would meet two slots, which is refused, and one that took the
  // inner slot would read "inner" and 0x01.
  EXPECT_STREQ(copy.config.title, "Title");
  EXPECT_EQ(copy.config.storedFlags, 0x21);
}

struct BadFileCase {
  const char* what;
  Bytes file;
};

class BadProgramFileTest : public ProgramFileConfigTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadProgramFileTest, IsABadArchive) {
  EXPECT_EQ(ReadFrom(GetParam().file), BadArchive);
  // A refusal has to close the file and free the search's memory just as a success does.
  EXPECT_EQ(win::faults::OpenFiles(), 0);
  EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
}

// Both slots are well formed; the file is refused because nothing tells which of them counts.
Bytes TwoSlots() {
  Bytes file = ProgramWithSlotAt(40000);
  const Bytes second = ProgramWithSlotAt(10);
  file.insert(file.end(), second.begin(), second.end());
  return file;
}

Bytes SlotCutOff() {
  Bytes file = ProgramWithSlotAt(100);
  // Drops the filler behind the slot and the slot's last byte. The marker is still whole, so
  // finding it is not enough: the entire slot must fit in the file.
  file.resize(100 + resources::kConfigSlotSize - 1);
  return file;
}

// Offset 900 lies inside the slot but outside its resource of 28 bytes. The resource's own length
// is the limit, even though the zeros behind it would read as an empty text.
INSTANTIATE_TEST_SUITE_P(
    Files, BadProgramFileTest,
    ::testing::Values(BadFileCase{"empty", {}}, BadFileCase{"no slot", FixtureStub(100000)},
                      BadFileCase{"two slots", TwoSlots()}, BadFileCase{"slot cut off", SlotCutOff()},
                      BadFileCase{"offset outside the resource", ProgramWithSlotAt(0, Resource(0, 10, 16, 900, kTexts))},
                      BadFileCase{"resource shorter than its header", ProgramWithSlotAt(7, Bytes(5, 0))}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(ProgramFileConfigTest, MissingFileIsABadArchive) {
  const ModuleFileOverride program(scratch.File("missing"));
  EXPECT_EQ(ReadProgramFileConfig(copy), BadArchive);
}

// /dev/zero never ends, and its size is 0: the search reads no further than the size.
TEST_F(ProgramFileConfigTest, ADeviceIsSearchedNoFurtherThanItsSize) {
  const ModuleFileOverride program("/dev/zero");
  EXPECT_EQ(ReadProgramFileConfig(copy), BadArchive);
  // Shows that the search stopped because of the size; a loop waiting for the end of the data
  // would never finish here.
  EXPECT_LE(win::faults::CallCount(win::faults::Call::Read), 1u) << "the walk's look for an archive, no search";
  EXPECT_EQ(win::faults::OpenFiles(), 0);
}

TEST_F(ProgramFileConfigTest, NoMemoryForTheSearchIsReportedAndNothingIsHeld) {
  // Planned before ReadFrom, so the first allocation fails. The result must be NoMemory, distinct
  // from the BadArchive of a damaged file.
  win::faults::FailNthCall(win::faults::Call::Allocation, 1);
  EXPECT_EQ(ReadFrom(ProgramWithSlotAt(10)), NoMemory);
  EXPECT_EQ(win::faults::OpenFiles(), 0);
  EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
}

TEST_F(ProgramFileConfigTest, EveryFailedReadOfTheSearchIsABadArchiveAndNothingIsHeld) {
  win::faults::Reset();
  ASSERT_EQ(ReadFrom(ProgramWithSlotAt(40000)), Ok);
  // A run without failures tells how many reads there are. The number is kept here because the
  // Reset in the loop starts the count again.
  const unsigned reads = win::faults::CallCount(win::faults::Call::Read);
  // The first read is the walk's look for an archive: when it fails the whole file
  // is searched, which changes nothing here. Every later one belongs to the search.
  ASSERT_GE(reads, 4u);
  for (unsigned n = 1; n <= reads; ++n) {
    // Each round starts from a fresh count, so n means the nth read of this run and not of all the
    // runs so far.
    win::faults::Reset();
    win::faults::FailNthCall(win::faults::Call::Read, n);
    EXPECT_EQ(ReadFrom(ProgramWithSlotAt(40000)), n == 1 ? Ok : BadArchive) << "read " << n;
    EXPECT_EQ(win::faults::OpenFiles(), 0) << "read " << n;
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0) << "read " << n;
  }
}

}  // namespace
