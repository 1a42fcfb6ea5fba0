// The builder run in this process, where a test can stand between its reading of a file
// and its last look at it: a file rewritten in place keeps its size, so only its times
// tell that the archive would hold some of its old content and some of its new.
#include "tools/build_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fixture_archive.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tools/build_progress.h"

namespace fs = std::filesystem;

namespace {

struct Layout {
  const char* what;
  bool strong;
  bool compress;
  bool inDirectory;  // a tree's file rather than the single entry's
  std::size_t size;
};

void PrintTo(const Layout& c, std::ostream* out) { *out << c.what; }

// What happens to the file once the builder has read it.
struct Change {
  const char* what;
  std::function<void(const std::string& path)> make;  // null: nothing
};

void PrintTo(const Change& c, std::ostream* out) { *out << c.what; }

timespec ChangeTimeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ctim;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The same number of bytes, none of them as they were.
void RewriteInPlace(const std::string& path) {
  const Bytes content = ReadFileBytes(path);
  Bytes other(content);
  for (std::uint8_t& byte : other) byte = static_cast<std::uint8_t>(~byte);
  const int file = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(file, 0) << path;
  EXPECT_EQ(::pwrite(file, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
  ::close(file);
}

// The file's times are set long past before the build, so a rewrite moves its
// modification time for certain. Its change time the system alone sets: where the file
// system keeps coarse times, the rewrite is made again until the change time has moved.
void RewriteUntilChanged(const std::string& path, bool putModificationTimeBack) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  do {
    RewriteInPlace(path);
    if (putModificationTimeBack) {
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
  } while (SameTime(ChangeTimeOf(path), before.st_ctim));
}

const Layout kLayouts[] = {
    {"single entry stored", false, false, false, 5000},
    {"single entry compressed", false, true, false, 5000},
    {"single entry in pieces", false, true, false, (3u << 20) + 77},
    {"tree small file", false, true, true, 5000},
    {"tree large file", false, true, true, (2u << 20) + 77},
    {"strong small file", true, true, false, 5000},
    {"strong large file", true, false, false, (2u << 20) + 77},
};

const Change kChanges[] = {
    {"nothing", nullptr},
    {"rewritten in place", [](const std::string& path) { RewriteUntilChanged(path, false); }},
    {"rewritten and its modification time put back", [](const std::string& path) { RewriteUntilChanged(path, true); }},
};

class RewrittenFileTest : public ::testing::TestWithParam<std::tuple<Layout, Change>> {
 protected:
  ScratchDirectory scratch;
};

TEST_P(RewrittenFileTest, IsRefusedAndNothingIsLeft) {
  const auto& [layout, change] = GetParam();
  const std::string path = scratch.File(layout.inDirectory ? "tree/content.bin" : "content.bin");
  if (layout.inDirectory) fs::create_directory(scratch.File("tree"));
  WriteFileBytes(path, SampleContent(layout.size, 5));
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
  const std::vector<std::string> before = scratch.Entries();

  const std::string output = scratch.File("out.exe");
  const std::string input = layout.inDirectory ? scratch.File("tree") : path;
  build::Options options;
  options.output = output.c_str();
  options.file = input.c_str();
  options.paths = {input};
  options.strong = layout.strong;
  options.entry.name = "content.bin";
  options.entry.compress = layout.compress;
  options.entry.password = "rewritten";
  options.entry.threads = 3;
  options.quiet = true;

  std::vector<std::string> read;
  ::testing::internal::CaptureStderr();
  // The real stub: a strong archive authenticates the configuration in its slot.
  static const Bytes stub = ReadFileBytes(ProgramDirectory() + "/varkstone-stub");
  const bool built = build::Build(options, stub, [&](const std::string& file) {
    read.push_back(file);
    if (change.make) change.make(file);
  });
  const std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(read, std::vector<std::string>{path}) << "told once, of the file itself";
  if (!change.make) {
    EXPECT_TRUE(built) << said;
    EXPECT_TRUE(FileExists(output));
    return;
  }
  EXPECT_FALSE(built) << "stored torn";
  EXPECT_EQ(said, "varkstone-build: the file changed while it was being read: " + path + "\n");
  EXPECT_EQ(scratch.Entries(), before) << "no archive and no temporary file";
}

INSTANTIATE_TEST_SUITE_P(Build, RewrittenFileTest,
                         ::testing::Combine(::testing::ValuesIn(kLayouts), ::testing::ValuesIn(kChanges)),
                         [](const auto& info) {
                           return CaseName(std::string(std::get<0>(info.param).what) + " " +
                                           std::get<1>(info.param).what);
                         });

}  // namespace


namespace {

// The summary's wording and figures: the content, what the archive holds beyond the stub
// and its share of the content, the whole archive, the time.
struct SummaryCase {
  const char* what;
  BuildFigures figures;
  const char* line;
};

void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.what; }

class BuildSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(BuildSummaryTest, SaysTheContentThePayloadAndTheWhole) {
  EXPECT_EQ(FormatBuildSummary("out.run", GetParam().figures), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Build, BuildSummaryTest,
    ::testing::Values(
        SummaryCase{"a tiny file grows", {458, 2000000, 2002048, 120},
                    "out.run: 458 B of content in 2.0 KiB after the stub (447.2%), 1.9 MiB in all, 0.1 s"},
        SummaryCase{"a text shrinks", {268435456, 2000000, 2000000 + 85144371, 1900},
                    "out.run: 256.0 MiB of content in 81.2 MiB after the stub (31.7%), 83.1 MiB in all, 1.9 s"},
        SummaryCase{"no content at all", {0, 2000000, 2000160, 0},
                    "out.run: 0 B of content in 160 B after the stub (-), 1.9 MiB in all, 0.0 s"},
        SummaryCase{"stored as it is", {1024, 1000, 2024, 4},
                    "out.run: 1.0 KiB of content in 1.0 KiB after the stub (100.0%), 2.0 KiB in all, 0.0 s"}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
