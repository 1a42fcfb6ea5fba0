// The password judged on archives of other builders: every skipCount of a key-check block
// as short as it can be, short payloads padded to the next block only, and both forms of
// a password typed outside ASCII. Checked and extracted as every front does
// (archive_actions.h), so the check and the extraction cannot judge apart.
#include "archive/key_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_actions.h"
#include "destination/progress_stack.h"
#include "platform/kernel/faults.h"
#include "tests/support/base_layout.h"
#include "tests/support/program_state.h"

namespace {

namespace fs = std::filesystem;

// Passwords that are not the one the archives were made under ("secret").
const std::vector<const char*> kWrongPasswords = {"Secret", "secret ", "x", "", "a much longer password than that"};

class ForeignKeyCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::create_directory(scratch.File("dest"));
    fs::current_path(scratch.File("dest"));
    ResetExtractionState();
  }
  void TearDown() override {
    module_.reset();
    EXPECT_EQ(win::faults::OpenFiles(), 0);
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    fs::current_path(saved_);
  }

  void UseArchive(const Bytes& archive) {
    module_.reset();
    WriteFileBytes(scratch.File("archive.exe"), archive);
    module_.emplace(scratch.File("archive.exe"));
  }
  StatusCode Check(const char* password) {
    TreeRunReport report;
    return CheckArchive(password, report);
  }
  // The extraction's status; what it wrote is taken away again, and compared with
  // content when it succeeded.
  StatusCode Extract(const char* password, const Bytes& content) {
    PushProgress(1);
    TreeRunReport report;
    const StatusCode status = ExtractArchive(password, report);
    PopProgress();
    const std::string written = scratch.File("dest/setup.exe");
    if (status == Ok) {
      EXPECT_TRUE(ReadFileBytes(written) == content) << "the content as made";
    } else {
      EXPECT_TRUE(fs::is_empty(scratch.File("dest"))) << "written after all";
    }
    fs::remove(written);
    return status;
  }

  ScratchDirectory scratch;

 private:
  fs::path saved_;
  std::optional<ModuleFileOverride> module_;
};

// Short contents, stored and compressed, under both lengths of key-check block.
struct Made {
  std::uint16_t keyBits;
  bool compress;
};
const Made kMade[] = {{40, false}, {40, true}, {56, false}, {56, true}};

BaseLayoutEntry EntryAt(const Made& made, int skipCount, const std::string& password) {
  BaseLayoutEntry entry;
  entry.content = SampleContent(static_cast<std::size_t>(skipCount % 9), static_cast<std::uint32_t>(skipCount + 1));
  entry.compress = made.compress;
  entry.keyBits = made.keyBits;
  entry.password = password;
  entry.skipCount = static_cast<std::uint8_t>(skipCount);
  entry.seed = static_cast<std::uint32_t>(skipCount * 4 + made.keyBits + made.compress);
  return entry;
}

std::string Describe(const Made& made, int skipCount) {
  return std::to_string(made.keyBits) + "-bit key, " + (made.compress ? "compressed" : "stored") + ", skipCount " +
         std::to_string(skipCount);
}

// Under a wrong key skipCount is noise, and its block mostly runs past so short a
// payload: that is a wrong password still, which the person may try again, never damage.
TEST_F(ForeignKeyCheckTest, AWrongPasswordIsAWrongPasswordAtEverySkipCount) {
  for (const Made& made : kMade) {
    for (int skipCount = 0; skipCount <= 255; ++skipCount) {
      const BaseLayoutEntry entry = EntryAt(made, skipCount, "secret");
      UseArchive(BaseLayoutArchive(entry));
      for (const char* wrong : kWrongPasswords) {
        ASSERT_EQ(Check(wrong), BadPassword) << Describe(made, skipCount) << ", \"" << wrong << "\" checked";
        ASSERT_EQ(Extract(wrong, entry.content), BadPassword) << Describe(made, skipCount) << ", \"" << wrong << "\"";
      }
    }
  }
}

TEST_F(ForeignKeyCheckTest, TheRightPasswordOpensEverySkipCount) {
  for (const Made& made : kMade) {
    for (int skipCount = 0; skipCount <= 255; ++skipCount) {
      const BaseLayoutEntry entry = EntryAt(made, skipCount, "secret");
      UseArchive(BaseLayoutArchive(entry));
      ASSERT_EQ(Check("secret"), Ok) << Describe(made, skipCount) << ", checked";
      ASSERT_EQ(Extract("secret", entry.content), Ok) << Describe(made, skipCount);
    }
  }
}

// An archive made on Windows digested "päss" as its Windows-1252 bytes; typed here in
// UTF-8 it fails as typed, and that failure must be the wrong password that earns the
// second try, whatever the UTF-8 form's key makes of skipCount.
TEST_F(ForeignKeyCheckTest, APasswordTypedInUtf8OpensEverySkipCountMadeUnderItsWindows1252Bytes) {
  for (const Made& made : kMade) {
    for (int skipCount = 0; skipCount <= 255; ++skipCount) {
      const BaseLayoutEntry entry = EntryAt(made, skipCount, "p\xE4ss");
      UseArchive(BaseLayoutArchive(entry));
      ASSERT_EQ(Check("päss"), Ok) << Describe(made, skipCount) << ", checked";
      ASSERT_EQ(Extract("päss", entry.content), Ok) << Describe(made, skipCount);
      ASSERT_EQ(Check("pöss"), BadPassword) << Describe(made, skipCount) << ", typed wrong";
    }
  }
}

// Around the shortest key-check block: a payload that cannot hold one under any key
// is damage whatever the password; one that can is judged by its key check.
TEST_F(ForeignKeyCheckTest, OnlyAPayloadShorterThanAnyKeyCheckBlockIsDamage) {
  struct Case {
    const char* what;
    std::uint16_t keyBits;
    std::size_t payloadSize;  // the made payload cut or kept at this length
    StatusCode right;         // under the password it was made with
    StatusCode wrong;
  };
  const Case cases[] = {
      {"empty", 40, 0, EndOfData, EndOfData},
      {"one block, 56-bit key", 56, 8, EndOfData, EndOfData},
      {"two blocks, 40-bit key", 40, 16, EndOfData, EndOfData},
      {"two blocks hold the shortest block of a 56-bit key", 56, 16, Ok, BadPassword},
      {"three blocks hold the shortest block of a 40-bit key", 40, 24, Ok, BadPassword},
  };
  for (const Case& c : cases) {
    // skipCount 0 and an empty content: the shortest block, padded to its next whole block.
    BaseLayoutEntry entry;
    entry.keyBits = c.keyBits;
    entry.password = "secret";
    Bytes payload = BaseLayoutPayload(entry);
    ASSERT_GE(payload.size(), c.payloadSize) << c.what;
    payload.resize(c.payloadSize);
    RawArchive raw;
    raw.header = MakeEntryHeader(c.keyBits, 2, 0, static_cast<std::uint8_t>(raw.name.size()));
    raw.payload = payload;
    UseArchive(raw.Assemble());
    EXPECT_EQ(Check("secret"), c.right) << c.what;
    EXPECT_EQ(Extract("secret", {}), c.right) << c.what;
    for (const char* wrong : kWrongPasswords) {
      EXPECT_EQ(Check(wrong), c.wrong) << c.what << ", \"" << wrong << "\"";
      EXPECT_EQ(Extract(wrong, {}), c.wrong) << c.what << ", \"" << wrong << "\"";
    }
  }
}

}  // namespace
