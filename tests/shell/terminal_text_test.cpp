// Texts from an archive on the terminal: control characters shown as \xNN, every other character kept.
#include "shell/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch.h"

namespace {

struct TextCase {
  const char* what;
  const char* text;
  bool lineBreaks;
  const char* shown;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.what; }

class TerminalTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TerminalTextTest, ShowsControlsAndKeepsTheRest) {
  EXPECT_EQ(TerminalText(GetParam().text, GetParam().lineBreaks), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TerminalTextTest,
    ::testing::Values(
        TextCase{"plain text and a tab", "setup.exe\tv2", false, "setup.exe\tv2"},
        TextCase{"escape, bell and delete", "\x1b]0;owned\x07\x7f", false, "\\x1B]0;owned\\x07\\x7F"},
        TextCase{"line breaks where a text may have them", "a\r\nb\nc\rd", true, "a\r\nb\nc\\x0Dd"},
        TextCase{"line breaks in a name", "a\r\nb", false, "a\\x0D\\x0Ab"},
        TextCase{"C1 controls as lone bytes", "\x9b" "2J \x80\x9f", false, "\\x9B2J \\x80\\x9F"},
        TextCase{"C1 controls in UTF-8", "\xc2\x9b" "2J \xc2\x80\xc2\x9f", false, "\\xC2\\x9B2J \\xC2\\x80\\xC2\\x9F"},
        // Continuation bytes of other characters lie in 80 to 9F as well: they stay.
        TextCase{"other UTF-8 characters", "caf\xc3\xa9 \xe2\x80\xa6 \xc4\x9b \xc2\xa0 \xf0\x9f\x98\x80", false,
                 "caf\xc3\xa9 \xe2\x80\xa6 \xc4\x9b \xc2\xa0 \xf0\x9f\x98\x80"},
        // An overlong form is no character: its bytes stand alone, and those of 80 to 9F are shown.
        TextCase{"an overlong C1 control", "\xe0\x82\x9b", false, "\xe0\\x82\\x9B"},
        TextCase{"a sequence cut short", "\xe2\x80", false, "\xe2\\x80"},
        TextCase{"Windows-1252 bytes", "\x93quoted\x94 \xe9t\xe9", false, "\\x93quoted\\x94 \xe9t\xe9"}),
    [](const auto& info) { return CaseName(info.param.what); });

// A catalogue's reason names the entry: a zero byte in the name is shown, and the
// reason after it is kept.
TEST(TerminalTextZeroByteTest, ShowsItAndWhatFollowsIt) {
  const char text[] = "a\0b: the name has a control character";
  const std::string problem(text, sizeof text - 1);
  EXPECT_EQ(TerminalText(problem, false), "a\\x00b: the name has a control character");
}

}  // namespace
