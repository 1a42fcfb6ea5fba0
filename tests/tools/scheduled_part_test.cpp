// varkstone-recover's part taken from a scheduler's array when no --part is given: an
// indexed Kubernetes Job's JOB_COMPLETION_INDEX with VARKSTONE_RECOVER_PARTS, Slurm's
// array variables, and every value that cannot be used refused naming its variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/tools/recovery_example.h"

namespace {

using Strings = std::vector<std::string>;

// The container's command line of the README's indexed Job, but for the archive's path.
Strings IndexedJobCommand(const std::string& archive) { return {"--range", kExampleRange, archive}; }

// What Slurm sets in a task of an array submitted as --array=min-max:step.
Strings SlurmTask(const std::string& id, const std::string& min, const std::string& max, const std::string& step,
                  const std::string& count) {
  return {"SLURM_ARRAY_JOB_ID=17",         "SLURM_ARRAY_TASK_ID=" + id,     "SLURM_ARRAY_TASK_MIN=" + min,
          "SLURM_ARRAY_TASK_MAX=" + max,   "SLURM_ARRAY_TASK_STEP=" + step, "SLURM_ARRAY_TASK_COUNT=" + count};
}

Strings IndexedPod(const std::string& index, const std::string& parts) {
  return {"JOB_COMPLETION_INDEX=" + index, "VARKSTONE_RECOVER_PARTS=" + parts};
}

Strings Joined(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ScheduledPartTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteExampleArchive(archive, SampleContent(70000, 9)); }
  ProgramRun Recover(const Strings& args, const Strings& environment) {
    return RunProgram(ProgramDirectory() + "/varkstone-recover", args, environment);
  }
  ScratchDirectory scratch;
  const std::string archive = scratch.File("setup.exe");
};

// The Job's four pods, each run as Kubernetes runs it: the one whose part holds the key
// prints it and exits 0, the others print nothing and exit 1, and the key opens the archive.
TEST_F(ScheduledPartTest, IndexedJobsPartsCombineToTheKey) {
  ASSERT_TRUE(PartHoldsTheKey(3, 4)) << "the example's key is meant for part 3 of 4";
  std::string printed;
  for (int index = 0; index < 4; ++index) {
    SCOPED_TRACE("JOB_COMPLETION_INDEX=" + std::to_string(index));
    const ProgramRun run = Recover(IndexedJobCommand(archive), IndexedPod(std::to_string(index), "4"));
    EXPECT_EQ(run.exitCode, index == 2 ? 0 : 1) << run.err;
    EXPECT_NE(run.err.find("part " + std::to_string(index + 1) + "/4 from JOB_COMPLETION_INDEX=" +
                           std::to_string(index) + " of VARKSTONE_RECOVER_PARTS=4: indices "),
              std::string::npos)
        << run.err;
    if (index != 2) {
      EXPECT_NE(run.err.find("no key in part " + std::to_string(index + 1) + "/4"), std::string::npos);
    }
    printed += run.out;
  }
  ASSERT_EQ(printed.size(), 17u) << printed;
  const ProgramRun check =
      RunProgram(ProgramDirectory() + "/varkstone-stub", {"--check", "--key", printed.substr(0, 16), archive});
  EXPECT_EQ(check.exitCode, 0) << check.err;
}

struct Environment {
  const char* what;
  Strings environment;
  Strings options;      // before the indexed Job's command line
  std::uint64_t part;   // the part taken, of parts; 0 for a usage error
  std::uint64_t parts;
  std::string said;     // on standard error
};

void PrintTo(const Environment& row, std::ostream* out) { *out << row.what; }

const std::string kSearchedWhole = "searching 16777216 keys";

class EnvironmentTest : public ScheduledPartTest, public ::testing::WithParamInterface<Environment> {};

// Each environment gives its part, said with where it came from, or is a usage error (64)
// that names the variable, before anything is searched.
TEST_P(EnvironmentTest, GivesItsPartOrNamesTheVariable) {
  const Environment& row = GetParam();
  const ProgramRun run = Recover(Joined(row.options, IndexedJobCommand(archive)), row.environment);
  EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
  if (row.part == 0) {
    EXPECT_EQ(run.exitCode, 64) << run.err;
    EXPECT_EQ(run.err.find("searching"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    return;
  }
  if (row.said == kSearchedWhole) {
    EXPECT_EQ(run.err.find("part 1/1"), std::string::npos) << run.err;
  }
  const bool holds = PartHoldsTheKey(row.part, row.parts);
  EXPECT_EQ(run.exitCode, holds ? 0 : 1) << run.err;
  EXPECT_EQ(run.out.size(), holds ? 17u : 0u) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnvironmentTest,
    ::testing::Values(
        // Kubernetes numbers its pods from 0; the count is ours to give.
        Environment{"indexed pod", IndexedPod("1", "4"), {}, 2, 4,
                    "part 2/4 from JOB_COMPLETION_INDEX=1 of VARKSTONE_RECOVER_PARTS=4"},
        Environment{"indexed pod, leading zero", IndexedPod("02", "4"), {}, 3, 4,
                    "part 3/4 from JOB_COMPLETION_INDEX=2"},
        Environment{"one pod of one", IndexedPod("0", "1"), {}, 1, 1, "part 1/1 from JOB_COMPLETION_INDEX=0"},
        Environment{"index without count", {"JOB_COMPLETION_INDEX=1"}, {}, 0, 0,
                    "JOB_COMPLETION_INDEX is set without VARKSTONE_RECOVER_PARTS"},
        Environment{"count without index", {"VARKSTONE_RECOVER_PARTS=4"}, {}, 0, 0,
                    "VARKSTONE_RECOVER_PARTS is set without JOB_COMPLETION_INDEX"},
        Environment{"index past count", IndexedPod("4", "4"), {}, 0, 0, "bad JOB_COMPLETION_INDEX=4 (from 0 to 3)"},
        Environment{"negative index", IndexedPod("-1", "4"), {}, 0, 0, "bad JOB_COMPLETION_INDEX=-1"},
        Environment{"signed index", IndexedPod("+1", "4"), {}, 0, 0, "bad JOB_COMPLETION_INDEX=+1"},
        Environment{"index with a space", IndexedPod(" 1", "4"), {}, 0, 0, "bad JOB_COMPLETION_INDEX= 1"},
        Environment{"hexadecimal index", IndexedPod("0x1", "4"), {}, 0, 0, "bad JOB_COMPLETION_INDEX=0x1"},
        Environment{"index beyond 64 bits", IndexedPod("18446744073709551616", "4"), {}, 0, 0,
                    "bad JOB_COMPLETION_INDEX=18446744073709551616"},
        Environment{"zero count", IndexedPod("0", "0"), {}, 0, 0, "bad VARKSTONE_RECOVER_PARTS=0"},
        Environment{"count past the key space", IndexedPod("0", "1099511627777"), {}, 0, 0,
                    "bad VARKSTONE_RECOVER_PARTS=1099511627777"},
        Environment{"count in words", IndexedPod("0", "four"), {}, 0, 0, "bad VARKSTONE_RECOVER_PARTS=four"},
        Environment{"count with a control byte", IndexedPod("0", "4\x1b[2J"), {}, 0, 0,
                    "bad VARKSTONE_RECOVER_PARTS=4\\x1b[2J (a whole number is needed)"},
        // Empty is unset, as for VARKSTONE_PASSWORD: the whole range, and no part said.
        Environment{"empty index", {"JOB_COMPLETION_INDEX="}, {}, 1, 1, kSearchedWhole},
        Environment{"no scheduler", {}, {}, 1, 1, kSearchedWhole},
        // --part is the command line's own choice: no variable is even read.
        Environment{"--part over a bad index", IndexedPod("x", "4"), {"--part", "3/4"}, 3, 4, "part 3/4 from --part"},
        Environment{"two schedulers", Joined(SlurmTask("0", "0", "3", "1", "4"), IndexedPod("0", "4")), {}, 0, 0,
                    "both SLURM_ARRAY_TASK_ID and JOB_COMPLETION_INDEX are set"},
        // Slurm's task ids count from the array's first (--array=4-7) in its steps.
        Environment{"Slurm 0-3, task 2", SlurmTask("2", "0", "3", "1", "4"), {}, 3, 4,
                    "part 3/4 from SLURM_ARRAY_TASK_ID=2 of the array 0-3: indices "},
        Environment{"Slurm 4-7, task 5", SlurmTask("5", "4", "7", "1", "4"), {}, 2, 4,
                    "part 2/4 from SLURM_ARRAY_TASK_ID=5 of the array 4-7"},
        Environment{"Slurm 4-7, task 6", SlurmTask("6", "4", "7", "1", "4"), {}, 3, 4,
                    "part 3/4 from SLURM_ARRAY_TASK_ID=6"},
        Environment{"Slurm 0-12:4, task 8", SlurmTask("8", "0", "12", "4", "4"), {}, 3, 4,
                    "part 3/4 from SLURM_ARRAY_TASK_ID=8 of the array 0-12:4"},
        Environment{"Slurm list 1,3,7", SlurmTask("3", "1", "7", "1", "3"), {}, 0, 0,
                    "the array's task ids do not step evenly (SLURM_ARRAY_TASK_MIN=1, SLURM_ARRAY_TASK_MAX=7"},
        Environment{"Slurm task below the first", SlurmTask("3", "4", "7", "1", "4"), {}, 0, 0,
                    "SLURM_ARRAY_TASK_ID=3 is not one of the array's task ids"},
        Environment{"Slurm task between steps", SlurmTask("5", "0", "12", "4", "4"), {}, 0, 0,
                    "SLURM_ARRAY_TASK_ID=5 is not one of the array's task ids"},
        Environment{"Slurm task without count", {"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_TASK_MIN=0"}, {}, 0, 0,
                    "SLURM_ARRAY_TASK_ID is set without SLURM_ARRAY_TASK_COUNT"},
        Environment{"Slurm task id in words", SlurmTask("one", "0", "3", "1", "4"), {}, 0, 0,
                    "bad SLURM_ARRAY_TASK_ID=one"},
        Environment{"Slurm task id beyond 32 bits", SlurmTask("4294967296", "0", "3", "1", "4"), {}, 0, 0,
                    "bad SLURM_ARRAY_TASK_ID=4294967296"},
        Environment{"Slurm zero step", SlurmTask("0", "0", "3", "0", "4"), {}, 0, 0, "bad SLURM_ARRAY_TASK_STEP=0"},
        Environment{"Slurm zero count", SlurmTask("0", "0", "3", "1", "0"), {}, 0, 0, "bad SLURM_ARRAY_TASK_COUNT=0"}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
