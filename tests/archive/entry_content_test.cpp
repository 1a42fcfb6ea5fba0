// An entry's content as the check and the extraction both open it: a payload that ends at the record, a
// stored payload that holds its content and no more, and the empty file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>

#include "archive/check.h"
#include "archive/extract.h"
#include "destination/progress_stack.h"
#include "platform/kernel/faults.h"
#include "tests/support/program_state.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/zlib_stream.h"

namespace {

const Bytes kContent = SampleContent(5000, 21);
const Bytes kShort = {'h', 'e', 'l', 'l', 'o'};

// Bytes that deflate cannot shorten: its stream is the content and a little more.
Bytes Incompressible(std::size_t size) {
  Bytes bytes(size);
  std::uint32_t state = 12345;
  for (auto& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<std::uint8_t>(state >> 23);
  }
  return bytes;
}
const Bytes kNoise = Incompressible(200000);

EntryOptions Options(bool compress, bool encrypt) {
  EntryOptions options = FixtureOptions("setup.exe", "secret");
  options.compress = compress;
  if (!encrypt) options.cipherKind = 0;
  return options;
}

// The builder's payload for content, changed by change, in an archive whose records match it.
Bytes Rebuilt(const EntryOptions& options, const Bytes& content, const std::function<void(Bytes&)>& change,
              const EntryOptions& recorded) {
  Bytes payload = PayloadOf(MakeArchive(options, content), options);
  change(payload);
  return ArchiveWithPayload(recorded, static_cast<std::uint32_t>(content.size()), payload);
}
Bytes Rebuilt(const EntryOptions& options, const Bytes& content, const std::function<void(Bytes&)>& change) {
  return Rebuilt(options, content, change, options);
}

std::function<void(Bytes&)> CutBy(std::size_t bytes) {
  return [bytes](Bytes& payload) { payload.resize(payload.size() - bytes); };
}
std::function<void(Bytes&)> CutTo(std::size_t bytes) {
  return [bytes](Bytes& payload) { payload.resize(bytes); };
}
std::function<void(Bytes&)> LengthenBy(std::size_t bytes) {
  return [bytes](Bytes& payload) { payload.insert(payload.end(), bytes, 0x5A); };
}
void Unchanged(Bytes&) {}

Bytes Plus(const Bytes& bytes, std::size_t more) {
  Bytes longer = bytes;
  longer.insert(longer.end(), more, 0x5A);
  return longer;
}

struct ContentCase {
  const char* what;
  std::function<Bytes()> archive;
  StatusCode expected;
  Bytes content = {};  // what a successful extraction writes
};

void PrintTo(const ContentCase& c, std::ostream* out) { *out << c.what; }

// The destination is the current directory, as the destination check leaves it.
class EntryContentTest : public ::testing::TestWithParam<ContentCase> {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::create_directory(scratch.File("dest"));
    std::filesystem::current_path(scratch.File("dest"));
    ResetExtractionState();
  }
  void TearDown() override {
    EXPECT_EQ(win::faults::OpenFiles(), 0);
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    std::filesystem::current_path(saved_);
  }

  StatusCode Check(const char* password = "secret") { return WalkArchive(CheckEntry, const_cast<char*>(password)); }
  StatusCode Extract() {
    PushProgress(1);
    const StatusCode status = WalkArchive(ExtractEntry, const_cast<char*>("secret"));
    PopProgress();
    return status;
  }
  void UseArchive(const Bytes& archive) {
    WriteFileBytes(scratch.File("archive.exe"), archive);
    module_.emplace(scratch.File("archive.exe"));
  }

  ScratchDirectory scratch;

 private:
  std::filesystem::path saved_;
  std::optional<ModuleFileOverride> module_;
};

// Whatever the check says, the extraction does: the file whole, or nothing at all.
TEST_P(EntryContentTest, CheckAndExtractionAgree) {
  const ContentCase& c = GetParam();
  UseArchive(c.archive());
  EXPECT_EQ(Check(), c.expected) << "check";
  EXPECT_EQ(Extract(), c.expected) << "extraction";
  const std::string target = scratch.File("dest/setup.exe");
  if (c.expected == Ok) {
    EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"archive.exe", "dest"}));
    ASSERT_TRUE(FileExists(target));
    EXPECT_TRUE(ReadFileBytes(target) == c.content);
  } else {
    EXPECT_TRUE(std::filesystem::is_empty(scratch.File("dest"))) << "written after all";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Archive, EntryContentTest,
    ::testing::Values(
        // The payload ends where the record begins: the records are never content.
        ContentCase{"stored size one byte too large",
                    [] { return StoredArchive(kContent, kContent.size() + 1, false); }, EndOfData},
        ContentCase{"stored size as large as the records",
                    [] { return StoredArchive(kContent, kContent.size() + 28, false); }, EndOfData},
        ContentCase{"stored payload cut", [] { return Rebuilt(Options(false, false), kContent, CutBy(25)); },
                    EndOfData},
        // A block that cannot end inside the payload is what a wrong key's noisy skipCount
        // gives; it is told as a wrong password. Only a payload too short for any block is damage.
        ContentCase{"encrypted payload cut inside its key-check block",
                    [] { return Rebuilt(Options(true, true), kContent, CutTo(24)); }, BadPassword},
        ContentCase{"encrypted payload cut shorter than any key-check block",
                    [] { return Rebuilt(Options(true, true), kContent, CutTo(16)); }, EndOfData},
        ContentCase{"encrypted payload cut inside a block",
                    [] { return Rebuilt(Options(false, true), kContent, CutBy(3)); }, EndOfData},
        ContentCase{"encrypted payload cut by a block",
                    [] { return Rebuilt(Options(false, true), kContent, CutBy(8)); }, EndOfData},
        ContentCase{"compressed encrypted payload cut inside a block",
                    [] { return Rebuilt(Options(true, true), kContent, CutBy(1)); }, EndOfData},
        ContentCase{"zlib stream cut before its check value",
                    [] { return Rebuilt(Options(true, false), kContent, CutBy(4)); }, EndOfData},
        // A stored payload is as long as its content needs, no longer.
        ContentCase{"compressed flag cleared", [] { return StoredArchive(Deflated(kNoise), kNoise.size(), false); },
                    EndOfData},
        ContentCase{"compressed flag cleared on an encrypted entry",
                    [] { return Rebuilt(Options(true, true), kNoise, Unchanged, Options(false, true)); }, EndOfData},
        ContentCase{"stored payload one byte too long", [] { return StoredArchive(Plus(kContent, 1), 5000, false); },
                    EndOfData},
        ContentCase{"encrypted payload a block too long",
                    [] { return Rebuilt(Options(false, true), kContent, LengthenBy(8)); }, EndOfData},
        ContentCase{"short encrypted payload a block past the shortest",
                    [] { return Rebuilt(Options(false, true), kShort, LengthenBy(8)); }, EndOfData},
        ContentCase{"stored empty entry with a payload", [] { return StoredArchive({0}, 0, false); }, EndOfData},
        ContentCase{"stored as built", [] { return MakeArchive(Options(false, false), kContent); }, Ok, kContent},
        ContentCase{"encrypted as built", [] { return MakeArchive(Options(false, true), kContent); }, Ok, kContent},
        ContentCase{"short encrypted at the shortest payload", [] { return MakeArchive(Options(false, true), kShort); },
                    Ok, kShort},
        // An empty file is a file, once a compressed one's stream has ended whole.
        ContentCase{"empty stored", [] { return MakeArchive(Options(false, false), {}); }, Ok},
        ContentCase{"empty compressed", [] { return MakeArchive(Options(true, false), {}); }, Ok},
        ContentCase{"empty encrypted", [] { return MakeArchive(Options(false, true), {}); }, Ok},
        ContentCase{"empty compressed and encrypted", [] { return MakeArchive(Options(true, true), {}); }, Ok},
        ContentCase{"empty with a wrong check value", [] { return StoredArchive(FlipLast(Deflated({})), 0, true); },
                    StatusFromInflater(Z_DATA_ERROR)},
        ContentCase{"empty stream without its end",
                    [] { return Rebuilt(Options(true, false), {}, CutBy(4)); }, EndOfData}),
    [](const auto& info) { return CaseName(info.param.what); });

// Every padding the builder makes is accepted: each length of the key-check block and of
// the content, around the shortest payload and well past it.
TEST_F(EntryContentTest, EveryPayloadTheBuilderMakesChecks) {
  for (const std::uint16_t keyBits : {40, 56}) {
    for (const int skipCount : {0, 3, 255}) {
      for (std::size_t size = 0; size <= 320; ++size) {
        EntryOptions options = Options(false, true);
        options.keyBits = keyBits;
        UseArchive(MakeArchive(options, Bytes(kContent.begin(), kContent.begin() + static_cast<long>(size)),
                               FixtureStub(), skipCount));
        ASSERT_EQ(Check(), Ok) << "key bits " << keyBits << ", skipCount " << skipCount << ", size " << size;
      }
    }
  }
}

// The shortest payload holds the longest key-check block, so that a wrong password is
// still told as such, whatever its first byte decrypts to.
TEST_F(EntryContentTest, AWrongPasswordOnTheShortestPayloadIsAWrongPassword) {
  UseArchive(MakeArchive(Options(false, true), kShort));
  for (const char* wrong : {"Secret", "a", "another password", "x1", "x2", "x3", "x4"}) {
    EXPECT_EQ(Check(wrong), BadPassword) << wrong;
  }
}

}  // namespace
