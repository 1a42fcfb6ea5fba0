// The stub in a terminal with text outside ASCII: typed in UTF-8, drawn as characters in their columns.
#include <filesystem>
#include <sstream>

#include "tests/platform/terminal/terminal_fixture.h"
#include "tests/support/typed_text.h"

namespace {

// The locale a person's terminal has: characters are UTF-8.
constexpr const char* kUtf8Locale = "LC_ALL=C.UTF-8";

// The screen's lines as characters, one column each (the texts here have no wide ones).
std::vector<std::u32string> Columns(const Screen& screen) {
  std::vector<std::u32string> lines;
  std::istringstream text(screen.Text());
  for (std::string line; std::getline(text, line);) {
    std::u32string columns;
    for (std::size_t at = 0; at < line.size();) {
      const auto byte = static_cast<unsigned char>(line[at]);
      const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      char32_t point = length == 1 ? byte : byte & (0x3F >> (length - 1));
      for (std::size_t i = 1; i < length && at + i < line.size(); ++i) point = point << 6 | (line[at + i] & 0x3F);
      columns += point;
      at += length;
    }
    lines.push_back(columns);
  }
  return lines;
}

class TerminalTypedTextTest : public TerminalStubTest, public ::testing::WithParamInterface<TypedTextCase> {};

TEST_P(TerminalTypedTextTest, PasswordAndDestinationAreTakenAsTyped) {
  const Bytes content = SampleContent(3000);
  const TypedTextCase& c = GetParam();
  WriteFileBytes(scratch.File("password"), c.archivePassword);
  Open(BuildArchive(content), 100, 30, kUtf8Locale);
  const std::string destination = scratch.File(c.destination);
  terminal->Type(destination);
  ASSERT_TRUE(WaitFor(destination)) << "the destination as typed, in its characters\n" << screen.Text();
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("does not exist")) << screen.Text();
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Password:")) << screen.Text();
  terminal->Type(c.typed);
  ASSERT_TRUE(WaitFor("****")) << "one star for each character\n" << screen.Text();
  EXPECT_FALSE(screen.Shows("*****")) << "one star for each character, not each byte\n" << screen.Text();
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("have been decrypted")) << screen.Text();
  EXPECT_EQ(ReadFileBytes(destination + "/setup.exe"), content);
  terminal->Keys({"Enter"});
  ExpectRestored(0);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalTypedTextTest, ::testing::ValuesIn(TypedTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Started in a directory whose name is UTF-8, the stub offers it as the destination: its
// characters are drawn as themselves, each in one column, and the frame stays in line.
TEST_F(TerminalStubTest, AUtf8CurrentDirectoryKeepsTheDialogFramedInLine) {
  const std::string archive = BuildArchive(SampleContent(2000));
  const std::string directory = scratch.File("Über–café ✓");
  std::filesystem::create_directory(directory);
  terminal = std::make_unique<TmuxTerminal>(100, 30, directory,
                                            std::string("env -u VARKSTONE_SCRIPT TERM=xterm ") + kUtf8Locale + " " +
                                                ShellQuoted(archive));
  ASSERT_TRUE(WaitFor(kMainCaption)) << screen.Text();
  WaitUntilDrawn();
  ASSERT_TRUE(screen.Shows("Über–café ✓")) << screen.Text();
  EXPECT_FALSE(screen.Shows("~")) << "no character drawn as ~\n" << screen.Text();
  int captionRow = 0;
  int captionColumn = 0;
  ASSERT_TRUE(screen.Find(kMainCaption, captionRow, captionColumn));
  // Every line of the dialog below its caption ends at the same column: its right frame.
  const std::vector<std::u32string> lines = Columns(screen);
  const std::size_t frame = lines[static_cast<std::size_t>(captionRow)].find_last_not_of(U' ');
  int framed = 0;
  for (std::size_t row = static_cast<std::size_t>(captionRow) + 1; row < lines.size(); ++row) {
    const std::size_t last = lines[row].find_last_not_of(U' ');
    if (last == std::u32string::npos) break;
    EXPECT_EQ(last, frame) << "row " << row << "\n" << screen.Text();
    ++framed;
  }
  EXPECT_GT(framed, 5) << screen.Text();
}

}  // namespace
