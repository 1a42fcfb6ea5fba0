// The part of the key space a job scheduler's array gives this run, when the command line
// names none: each array task searches one slice, and the tasks together search all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The variable that gives an indexed Kubernetes Job's number of parts: Kubernetes sets
// the index (JOB_COMPLETION_INDEX) but not the count, which the Job's manifest repeats here.
inline constexpr const char* kPartsVariable = "VARKSTONE_RECOVER_PARTS";

struct ScheduledPart {
  std::uint64_t part = 1;  // 1 to parts, as --part K/N counts
  std::uint64_t parts = 1;
  // Where the part came from, for the program's output ("SLURM_ARRAY_TASK_ID=5, ..."):
  // empty when no scheduler's index is set and the whole range is this run's.
  std::string source;
};

// An environment variable's value, or null when it is not set (an empty one counts as not set).
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The part from Slurm's array (SLURM_ARRAY_TASK_ID, counted from SLURM_ARRAY_TASK_MIN in
// steps of SLURM_ARRAY_TASK_STEP, SLURM_ARRAY_TASK_COUNT tasks up to SLURM_ARRAY_TASK_MAX)
// or from an indexed Job's JOB_COMPLETION_INDEX (from 0) of VARKSTONE_RECOVER_PARTS.
// Empty with part filled, or why the variables cannot be used, naming the variable.
std::string PartFromScheduler(const EnvironmentLookup& lookup, ScheduledPart& part);
