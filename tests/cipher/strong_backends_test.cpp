// The libgcrypt backend of the strong primitives gives libsodium's bytes: the same
// vectors (strong_vectors.cpp) through libsodium here and through libgcrypt in a program
// of this system and in one of Windows under Wine, line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/cipher/strong_vectors.h"
#include "tests/support/stub_runner.h"

namespace {

struct Backend {
  const char* what;
  const StubRunner* runner;
  const char* program;  // in the build's programs
};

void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.what; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line as a failure shows it: long results cut short.
std::string Shown(const std::string& line) { return line.size() > 160 ? line.substr(0, 160) + "..." : line; }

TEST(StrongVectorsTest, LibsodiumGivesEveryResult) {
  const std::string report = StrongVectorReport();
  EXPECT_EQ(report.find("failed"), std::string::npos) << report;
  EXPECT_EQ(report.find("not the content"), std::string::npos);
  EXPECT_EQ(report.find("opened,"), std::string::npos) << "a changed bit was let through";
  EXPECT_EQ(report.find("not cleared"), std::string::npos) << "a refused chunk kept bytes";
  EXPECT_EQ(report.find("same bytes: same differ"), report.rfind("same bytes: "));
}

class StrongBackendTest : public ::testing::TestWithParam<Backend> {};

TEST_P(StrongBackendTest, GivesLibsodiumsBytesForEveryVector) {
  const Backend& backend = GetParam();
  if (const std::string missing = backend.runner->Missing(); !missing.empty()) GTEST_SKIP() << missing;
  const std::string program = ProgramDirectory() + "/" + backend.program;
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "this build made no " << backend.program;
  const ProgramRun run = backend.runner->Run(program, {});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> expected = Lines(StrongVectorReport());
  const std::vector<std::string> made = Lines(run.out);
  ASSERT_EQ(made.size(), expected.size()) << run.out.substr(0, 2000);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(made[i], expected[i]) << "libsodium: " << Shown(expected[i]) << "\n" << backend.what << ": " << Shown(made[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Native, StrongBackendTest,
                         ::testing::Values(Backend{"libgcrypt", &StubRunner::Native(), "strong_vectors_gcrypt"}),
                         [](const auto&) { return std::string("Libgcrypt"); });
INSTANTIATE_TEST_SUITE_P(Wine, StrongBackendTest,
                         ::testing::Values(Backend{"libgcrypt on Windows", &StubRunner::Wine(),
                                                   "strong_vectors-windows-x86_64.exe"}),
                         [](const auto&) { return std::string("Libgcrypt"); });

}  // namespace
