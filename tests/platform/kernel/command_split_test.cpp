// Command lines split into a program and its arguments, by the rules of Windows programs.
#include "platform/kernel/command_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

using Words = std::vector<std::string>;

// Each row pairs a raw command line with the exact words it must yield, and one parameterized test
// passes the line to win::SplitCommandLine and compares the whole vector, so a missing, extra or
// reordered word fails. A line with no words must give an empty vector, not one empty string.
struct SplitCase {
  const char* description;
  const char* commandLine;
  Words words;
};
// Without this overload a failing case would be printed as the raw bytes of the struct.
inline void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.commandLine; }

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheWords) {
  EXPECT_EQ(win::SplitCommandLine(GetParam().commandLine), GetParam().words) << GetParam().commandLine;
}

// The first word follows its own rule: a backslash before its closing quote stays plain, so
// "C:\Program Files\x\" ends there. In later words backslashes before a quote pair up: a\\\"b has
// three, which give one backslash and a literal quote.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"program alone", "setup.exe", {"setup.exe"}},
        SplitCase{"blanks around", " \t setup.exe  a\tb  ", {"setup.exe", "a", "b"}},
        SplitCase{"empty", "", {}}, SplitCase{"only blanks", "  \t ", {}},
        SplitCase{"quoted program keeps backslashes", "\"C:\\Program Files\\x\\\" /s", {"C:\\Program Files\\x\\", "/s"}},
        SplitCase{"program in drive form", "C:\\bin\\tool a", {"C:\\bin\\tool", "a"}},
        SplitCase{"quotes group", "p \"a b\" c", {"p", "a b", "c"}},
        SplitCase{"quotes inside a word", "p a\"b c\"d", {"p", "ab cd"}},
        SplitCase{"empty quoted argument", "p \"\" x", {"p", "", "x"}},
        SplitCase{"doubled quote inside quotes", "p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        SplitCase{"escaped quote", "p a\\\"b", {"p", "a\"b"}},
        SplitCase{"even backslashes before a quote", "p \"a\\\\\" b", {"p", "a\\", "b"}},
        SplitCase{"odd backslashes before a quote", "p a\\\\\\\"b", {"p", "a\\\"b"}},
        SplitCase{"plain backslashes", "p C:\\dir\\ x\\\\y", {"p", "C:\\dir\\", "x\\\\y"}},
        SplitCase{"unclosed quote runs to the end", "p \"a b", {"p", "a b"}},
        SplitCase{"shell syntax is plain", "p a;b $(c) `d` |e >f &", {"p", "a;b", "$(c)", "`d`", "|e", ">f", "&"}}),
    [](const auto& info) { return CaseName(info.param.description); });

}  // namespace
