// WinExec: programs started without a shell, found as Windows finds them, not waited for.
//
// The programs are small scripts written into a scratch directory; each writes what it
// received to a file, which the test waits for (the program runs on its own, so only
// its file tells when it has run).
#include "platform/kernel/exec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tests/platform/kernel/host_state.h"
#include "tests/support/scratch.h"

namespace {

// Waits, within a generous bound, until a program has written path (it renames the
// file into place when done, so a file that exists is complete).
bool WaitForFile(const std::string& path) {
  for (int polls = 0; polls < 2000; ++polls) {
    if (FileExists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteProgram(const std::string& path, const std::string& text, mode_t mode = 0755) {
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// A shell script only as the program's body: its arguments arrive through "$@", which
// the script never lets the shell look into.
std::string Script(const std::string& body) { return "#!/bin/sh\n" + body + "\n"; }

// A program that writes each of its arguments on a line of its own to output.
std::string Recorder(const std::string& output) {
  return Script("printf '%s\\n' \"$@\" > '" + output + ".part' && mv '" + output + ".part' '" + output + "'");
}

// A program that writes word to output.
std::string Announcer(const std::string& output, const std::string& word) {
  return Script("echo " + word + " > '" + output + ".part' && mv '" + output + ".part' '" + output + "'");
}

class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(scratch.File("bin").c_str(), 0755), 0);
    ASSERT_EQ(::chdir(scratch.path().c_str()), 0);
    environment.Set("PATH", scratch.File("bin") + ":/usr/bin:/bin");
  }
  ScopedWorkingDirectory workingDirectory;
  ScopedEnvironment environment;
  ScratchDirectory scratch;
};

TEST_F(ExecTest, StartsTheProgramAndDoesNotWaitForIt) {
  // The program waits for the test's "go" before it answers: had WinExec waited for
  // the program, it would have answered "gave up" instead.
  WriteProgram(scratch.File("waiter"),
               Script("for i in $(seq 1 200); do [ -e '" + scratch.File("go") + "' ] && break; sleep 0.05; done\n"
                      "if [ -e '" + scratch.File("go") + "' ]; then w=went; else w='gave up'; fi\n"
                      "echo \"$w\" > out.part && mv out.part out"));
  EXPECT_GE(win::WinExec("waiter", 5), 32u);
  WriteFileBytes(scratch.File("go"), {});
  ASSERT_TRUE(WaitForFile(scratch.File("out")));
  EXPECT_EQ(ReadText(scratch.File("out")), "went\n") << "the program ran in the current directory";

  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "no child of ours is left to reap";
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ExecTest, CurrentDirectoryComesBeforePath) {
  WriteProgram(scratch.File("tool"), Announcer(scratch.File("out"), "current"));
  WriteProgram(scratch.File("bin/tool"), Announcer(scratch.File("out"), "path"));
  ASSERT_GE(win::WinExec("tool", 5), 32u);
  ASSERT_TRUE(WaitForFile(scratch.File("out")));
  EXPECT_EQ(ReadText(scratch.File("out")), "current\n");

  ASSERT_EQ(::unlink(scratch.File("out").c_str()), 0);
  ASSERT_EQ(::unlink(scratch.File("tool").c_str()), 0);
  ASSERT_GE(win::WinExec("tool", 5), 32u);
  ASSERT_TRUE(WaitForFile(scratch.File("out")));
  EXPECT_EQ(ReadText(scratch.File("out")), "path\n");
}

// Every word reaches the program as it was split; nothing runs that the line seems to
// ask a shell for.
TEST_F(ExecTest, ShellSyntaxArrivesAsPlainArguments) {
  WriteProgram(scratch.File("record"), Recorder(scratch.File("out")));
  const std::string commandLine = DriveFormOfHostPath(scratch.File("record")) +
                                  " a;touch\\ semi $(touch sub) `touch back` \"two words\" | >redirect & $HOME";
  ASSERT_GE(win::WinExec(commandLine.c_str(), 5), 32u);
  ASSERT_TRUE(WaitForFile(scratch.File("out")));
  EXPECT_EQ(ReadText(scratch.File("out")),
            "a;touch\\\nsemi\n$(touch\nsub)\n`touch\nback`\ntwo words\n|\n>redirect\n&\n$HOME\n");
  for (const char* made : {"semi", "sub", "back", "redirect", ")", "`"}) {
    EXPECT_FALSE(FileExists(scratch.File(made))) << made << " was made by a shell";
  }
}

struct RefusalCase {
  const char* description;
  const char* commandLine;
  win::UINT result;
};
inline void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.description; }

// Programs that cannot be started, each with its reason. "bad" has the execute bit
// but no format the system knows, and "orphan" names an interpreter that does not
// exist: both are refused only by execve, after the fork.
class ExecRefusalTest : public ExecTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    environment.Unset("VARKSTONE_DRIVE_E");
    WriteProgram(scratch.File("plain"), Script("exit 0"), 0644);
    WriteProgram(scratch.File("bad"), "\x01\x02 not a program\n");
    WriteProgram(scratch.File("orphan"), "#!/no/such/interpreter\n");
    ASSERT_EQ(::mkdir(scratch.File("folder").c_str(), 0755), 0);
  }
};

TEST_P(ExecRefusalTest, ReportsWhy) { EXPECT_EQ(win::WinExec(GetParam().commandLine, 5), GetParam().result); }

INSTANTIATE_TEST_SUITE_P(
    Refusals, ExecRefusalTest,
    ::testing::Values(RefusalCase{"empty line", "", win::kExecFileNotFound},
                      RefusalCase{"only blanks", "   ", win::kExecFileNotFound},
                      RefusalCase{"no such program", "varkstone-no-such-program x", win::kExecFileNotFound},
                      RefusalCase{"no such file in a directory", ".\\missing", win::kExecFileNotFound},
                      RefusalCase{"missing directory", ".\\nowhere\\tool", win::kExecPathNotFound},
                      RefusalCase{"unmapped drive", "E:\\tool", win::kExecPathNotFound},
                      RefusalCase{"not executable", "plain", win::kExecBadFormat},
                      RefusalCase{"a directory", ".\\folder", win::kExecBadFormat},
                      RefusalCase{"unknown format", "bad", win::kExecBadFormat},
                      RefusalCase{"missing interpreter", "orphan", win::kExecFileNotFound}),
    [](const auto& info) { return CaseName(info.param.description); });

}  // namespace
