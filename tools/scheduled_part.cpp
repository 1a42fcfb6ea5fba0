#include "tools/scheduled_part.h"

#include <charconv>
#include <cstring>

#include "cipher/key_space.h"

namespace {

constexpr const char* kTaskId = "SLURM_ARRAY_TASK_ID";
constexpr const char* kTaskCount = "SLURM_ARRAY_TASK_COUNT";
constexpr const char* kTaskMin = "SLURM_ARRAY_TASK_MIN";
constexpr const char* kTaskMax = "SLURM_ARRAY_TASK_MAX";
constexpr const char* kTaskStep = "SLURM_ARRAY_TASK_STEP";
constexpr const char* kCompletionIndex = "JOB_COMPLETION_INDEX";

// Slurm's task ids and counts are 32-bit; bounding them so keeps MIN + (COUNT-1) * STEP
// within 64 bits.
constexpr std::uint64_t kMostTaskValue = 0xffffffff;

// A variable's value, null when unset or empty.
const char* ValueOf(const EnvironmentLookup& lookup, const char* name) {
  const char* value = lookup(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::string Setting(const char* name, std::uint64_t value) { return std::string(name) + '=' + std::to_string(value); }

// A value as the messages show it: whatever set it, its control bytes reach no terminal
// (\xHH in their place), and a long one is cut.
std::string Shown(const char* text) {
  constexpr std::size_t kMostShown = 64;
  std::string shown;
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    if (i == kMostShown) return shown + "...";
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) {
      const char* const kDigits = "0123456789abcdef";
      shown += std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 15];
    } else {
      shown += text[i];
    }
  }
  return shown;
}

// Reads variable name as a whole number in decimal digits from least to most; empty, or
// why not.
std::string ReadNumber(const EnvironmentLookup& lookup, const char* name, std::uint64_t least, std::uint64_t most,
                       std::uint64_t& value) {
  const char* text = ValueOf(lookup, name);
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end) {
    return "bad " + std::string(name) + '=' + Shown(text) + " (a whole number is needed)";
  }
  if (value < least || value > most) {
    return "bad " + std::string(name) + '=' + Shown(text) + " (from " + std::to_string(least) + " to " +
           std::to_string(most) + ')';
  }
  return "";
}

// Slurm numbers an array's tasks by their ids, which need not start at 0 (--array=4-7) and
// may step (--array=0-12:4): the part is the task's place among them. A list of ids that
// does not step evenly (--array=1,3,7) gives no place from the variables alone.
std::string PartFromSlurm(const EnvironmentLookup& lookup, ScheduledPart& part) {
  for (const char* name : {kTaskCount, kTaskMin, kTaskMax, kTaskStep}) {
    if (ValueOf(lookup, name) == nullptr) return std::string(kTaskId) + " is set without " + name + ": give --part K/N";
  }
  std::uint64_t id = 0, count = 0, min = 0, max = 0, step = 0;
  std::string problem = ReadNumber(lookup, kTaskId, 0, kMostTaskValue, id);
  if (problem.empty()) problem = ReadNumber(lookup, kTaskCount, 1, kMostTaskValue, count);
  if (problem.empty()) problem = ReadNumber(lookup, kTaskMin, 0, kMostTaskValue, min);
  if (problem.empty()) problem = ReadNumber(lookup, kTaskMax, 0, kMostTaskValue, max);
  if (problem.empty()) problem = ReadNumber(lookup, kTaskStep, 1, kMostTaskValue, step);
  if (!problem.empty()) return problem;
  const std::string array = Setting(kTaskMin, min) + ", " + Setting(kTaskMax, max) + ", " + Setting(kTaskStep, step) +
                            ", " + Setting(kTaskCount, count);
  if (max < min || max - min != (count - 1) * step) {
    return "the array's task ids do not step evenly (" + array +
           "): submit it as --array=FROM-TO or FROM-TO:STEP, or give --part K/N";
  }
  if (id < min || id > max || (id - min) % step != 0) {
    return Setting(kTaskId, id) + " is not one of the array's task ids (" + array + ')';
  }
  part.part = (id - min) / step + 1;
  part.parts = count;
  part.source = Setting(kTaskId, id) + " of the array " + std::to_string(min) + '-' + std::to_string(max) +
                (step > 1 ? ':' + std::to_string(step) : "");
  return "";
}

// An indexed Job numbers its pods from 0 to completions - 1; the count is ours to give.
std::string PartFromIndexedJob(const EnvironmentLookup& lookup, ScheduledPart& part) {
  if (ValueOf(lookup, kPartsVariable) == nullptr) {
    return std::string(kCompletionIndex) + " is set without " + kPartsVariable +
           ": set it to the Job's completions, or give --part K/N";
  }
  std::uint64_t index = 0, parts = 0;
  std::string problem = ReadNumber(lookup, kPartsVariable, 1, kKeySpaceSize, parts);
  if (problem.empty()) problem = ReadNumber(lookup, kCompletionIndex, 0, parts - 1, index);
  if (!problem.empty()) return problem;
  part.part = index + 1;
  part.parts = parts;
  part.source = Setting(kCompletionIndex, index) + " of " + Setting(kPartsVariable, parts);
  return "";
}

}  // namespace

std::string PartFromScheduler(const EnvironmentLookup& lookup, ScheduledPart& part) {
  part = ScheduledPart();
  const bool slurm = ValueOf(lookup, kTaskId) != nullptr;
  const bool indexedJob = ValueOf(lookup, kCompletionIndex) != nullptr;
  if (slurm && indexedJob) {
    return std::string("both ") + kTaskId + " and " + kCompletionIndex + " are set: give --part K/N";
  }
  if (slurm) return PartFromSlurm(lookup, part);
  if (indexedJob) return PartFromIndexedJob(lookup, part);
  if (ValueOf(lookup, kPartsVariable) != nullptr) {
    return std::string(kPartsVariable) + " is set without " + kCompletionIndex +
           ": run an indexed Job (completionMode: Indexed), or give --part K/N";
  }
  return "";
}
