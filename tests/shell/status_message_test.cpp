// Which message tells the user about each final status.
#include "shell/status_message.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "platform/kernel/module.h"
#include "platform/kernel/strings.h"

namespace {

// One expected row of the mapping: the text's number in the string table and the style that goes
// with it.
struct MessageCase {
  StatusCode status;
  std::uint16_t textId;
  std::uint16_t style;
};

class StatusMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(StatusMessageTest, MapsStatusToTextAndStyle) {
  const StatusMessage message = MessageForStatus(GetParam().status);
  EXPECT_EQ(message.textId, GetParam().textId);
  EXPECT_EQ(message.style, GetParam().style);
}

// EndOfData and BadArchive share text 8, while statuses without a text of their own, such as 5 and
// 200, fall back to 11. Both inflater codes are there because zlib's Z_DATA_ERROR is negative and
// Z_NEED_DICT positive; each must end at the fallback.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusMessageTest,
    ::testing::Values(MessageCase{Cancelled, kNoMessage, 0}, MessageCase{BadPassword, 5, 0x35},
                      MessageCase{NoMemory, 6, 0x30}, MessageCase{DiskFull, 7, 0x30}, MessageCase{EndOfData, 8, 0x30},
                      MessageCase{BadArchive, 8, 0x30}, MessageCase{CreateFailed, 9, 0x30},
                      MessageCase{ExecFailed, 10, 0x30}, MessageCase{Ok, 12, 0x40}, MessageCase{5, 11, 0x30},
                      MessageCase{200, 11, 0x30}, MessageCase{StatusFromInflater(Z_DATA_ERROR), 11, 0x30},
                      MessageCase{StatusFromInflater(Z_NEED_DICT), 11, 0x30}));

// An archive that was never encrypted says extracted where the others say decrypted;
// every other message is the status's own.
TEST(StatusMessageTest, AnArchiveNotEncryptedSaysExtracted) {
  for (const StatusCode status : {Ok, ExecFailed, BadPassword, BadArchive, CreateFailed, Cancelled}) {
    EXPECT_EQ(MessageForOutcome(status, true).textId, MessageForStatus(status).textId) << status;
  }
  EXPECT_EQ(MessageForOutcome(Ok, false).textId, 16);
  EXPECT_EQ(MessageForOutcome(Ok, false).style, 0x40);
  EXPECT_EQ(MessageForOutcome(ExecFailed, false).textId, 17);
  EXPECT_EQ(MessageForOutcome(ExecFailed, false).style, 0x30);
  EXPECT_EQ(MessageForOutcome(CreateFailed, false).textId, 9);
  char text[1024];
  win::LoadString(win::ProgramInstance(), 16, text, sizeof text);
  EXPECT_STREQ(text, "The file(s) have been extracted.  The archive is not encrypted.");
}

TEST(StringTableTest, LoadsTextsAndCutsToBuffer) {
  char text[1024];
  EXPECT_EQ(win::LoadString(win::ProgramInstance(), 4, text, sizeof text), 9);
  EXPECT_STREQ(text, "Varkstone");
  EXPECT_EQ(win::LoadString(win::ProgramInstance(), 8, text, sizeof text), 46);
  EXPECT_STREQ(text, "The archive file is corrupted or has an error.");
  EXPECT_EQ(win::LoadString(win::ProgramInstance(), 4, text, 4), 3);
  EXPECT_STREQ(text, "Var");
  for (unsigned id : {0u, 23u, 999u}) {
    EXPECT_EQ(win::LoadString(win::ProgramInstance(), static_cast<win::UINT>(id), text, sizeof text), 0) << id;
    EXPECT_STREQ(text, "");
  }
  for (unsigned id = 1; id <= 22; ++id) {
    EXPECT_GT(win::LoadString(win::ProgramInstance(), static_cast<win::UINT>(id), text, sizeof text), 0) << id;
  }
}

}  // namespace
