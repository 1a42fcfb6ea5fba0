// What the robustness sweeps share.
#include "tests/robustness/sweep.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "archive/archive_actions.h"
#include "destination/progress_stack.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/faults.h"
#include "shell/shell_state.h"
#include "shell/stub_config.h"
#include "tests/support/program_state.h"

namespace fs = std::filesystem;

namespace {

// Runs extraction cases, directly or in a forked child, and tallies how they ended. A
// DestinationPlace has to exist first, because the extraction writes to the current directory and
// the constructor moves into dest/. ExtractIsolated wraps the extraction in RunIsolated, whose
// child sends its status back through a pipe, so that a crash or hang costs one case and not the
// test. CountedAsBroken then sorts the outcome into the figures, and ReportFigures writes the
// totals.
const Bytes kSentinel = {'s', 'e', 'n', 't', 'i', 'n', 'e', 'l', '\n'};

}  // namespace

StatusCode ExtractAsTheStubDoes(const std::string& archivePath, const char* password) {
  // Lives until the function returns, so it covers both the summary and the extraction.
  ModuleFileOverride module(archivePath);
  ArchiveSummary summary;
  if (StatusCode status = SummarizeArchive(summary)) return status;
  PushProgress(summary.totalSize);
  TreeRunReport report;
  // The status is kept, not returned at once, so that the progress pushed above is popped after a
  // failure too.
  const StatusCode status = ExtractArchive(password, report);
  PopProgress();
  return status;
}

DestinationPlace::DestinationPlace() : saved_(fs::current_path()) {
  fs::create_directory(Dest());
  WriteFileBytes(File("sentinel"), kSentinel);
  fs::current_path(Dest());
  ResetExtractionState();
}

// The body runs before scratch_ is destroyed, so the process has left dest/ by the time the
// directory goes.
DestinationPlace::~DestinationPlace() {
  fs::current_path(saved_);
  ResetProgramState();
}

void DestinationPlace::ExpectNothingOutsideChanged() const {
  EXPECT_TRUE(ReadFileBytes(File("sentinel")) == kSentinel) << "the sentinel beside the destination changed";
  for (const std::string& entry : scratch_.Entries()) {
    // rfind from position 0 is a prefix test: "keep-a" passes, "a-keep-" does not.
    EXPECT_TRUE(entry == "dest" || entry == "sentinel" || entry == "archive.exe" || entry.rfind("keep-", 0) == 0)
        << "made beside the destination: " << entry;
  }
}

std::vector<std::string> DestinationPlace::DestEntries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Dest())) names.push_back(entry.path().filename());
  // A directory iterator gives no fixed order; sorting lets callers compare with a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

void DestinationPlace::ClearDest() const {
  for (const auto& entry : fs::directory_iterator(Dest())) fs::remove_all(entry.path());
}

namespace {

// The child's status through the pipe: two bytes, little-endian.
void SendStatus(int pipe, StatusCode status) {
  // Status 39 travels as 0x27, 0x00.
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(status >> 8)};
  if (::write(pipe, bytes, 2) != 2) ::_exit(3);
}

// Reads the child's two status bytes until they arrive, the child ends (the pipe
// closes) or the time is up; false only when the time ran out.
bool ReadStatus(int pipe, unsigned seconds, std::uint8_t bytes[2], ssize_t& got) {
  // Fixed once, so neither an interrupted poll nor a lone first byte extends the time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  got = 0;
  while (got < 2) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Less than a millisecond left counts as none. This also keeps a negative timeout, which would
    // wait forever, away from poll.
    if (left.count() <= 0) return false;
    pollfd ready{pipe, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(pipe, bytes + got, static_cast<std::size_t>(2 - got));
    // End of file before the second byte: the caller sees from got below 2 that no full status
    // came.
    if (n <= 0) return true;
    got += n;
  }
  return true;
}

}  // namespace

CaseOutcome ExtractIsolated(const std::string& archivePath, const char* password) {
  return RunIsolated([&] {
    const StatusCode status = ExtractAsTheStubDoes(archivePath, password);
    const bool holding = win::faults::OpenFiles() != 0 || win::faults::LiveGlobalBlocks() != 0;
    return holding ? kStillHolding : status;
  });
}

// The status is looked at only once the kind is known to be Finished, and one case raises at most
// one figure.
bool CountedAsBroken(const CaseOutcome& outcome, SweepFigures& figures) {
  if (outcome.kind == CaseOutcome::Crashed) {
    ++figures.crashes;
    ADD_FAILURE() << "crashed: " << outcome.detail;
  } else if (outcome.kind == CaseOutcome::Hung) {
    ++figures.hangs;
    ADD_FAILURE() << "hung";
  } else if (outcome.status == kStillHolding) {
    ++figures.leaks;
    ADD_FAILURE() << "blocks or files still held";
  } else {
    return false;
  }
  return true;
}

CaseOutcome RunIsolated(const std::function<StatusCode()>& run, unsigned seconds) {
  int channel[2];
  if (::pipe(channel) != 0) return {CaseOutcome::Crashed, 0, "no pipe"};
  // Text still buffered at the fork would exist in both processes and could be printed twice.
  std::cout.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // The child then leaves by _exit, which skips the exit handlers and static destructors
    // inherited from the test program.
    SendStatus(channel[1], run());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::uint8_t bytes[2] = {};
  ssize_t got = 0;
  // The parent has closed its own write end by now; otherwise the pipe would never report its end
  // when the child dies.
  const bool ended = ReadStatus(channel[0], seconds, bytes, got);
  ::close(channel[0]);
  // The kill must precede waitpid, which has no time limit and would block on a hung child.
  if (!ended) ::kill(child, SIGKILL);
  int waitStatus = 0;
  ::waitpid(child, &waitStatus, 0);
  if (!ended) return {CaseOutcome::Hung, 0, "killed after " + std::to_string(seconds) + " s"};
  // Both bytes and exit code 0 are needed, so a short write in SendStatus, which exits with 3,
  // ends here too.
  if (got != 2 || !WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0) {
    const std::string detail = WIFSIGNALED(waitStatus) ? "signal " + std::to_string(WTERMSIG(waitStatus))
                                                       : "exit code " + std::to_string(WEXITSTATUS(waitStatus));
    return {CaseOutcome::Crashed, 0, detail};
  }
  return {CaseOutcome::Finished, static_cast<StatusCode>(bytes[0] | bytes[1] << 8), ""};
}

void ReportFigures(const std::string& sweep, const SweepFigures& figures) {
  std::string line = sweep + ": " + std::to_string(figures.cases) + " cases, " +
                           std::to_string(figures.crashes) + " crashes, " + std::to_string(figures.hangs) +
                           " hangs, " + std::to_string(figures.wrongSuccess) + " wrong successes, " +
                           std::to_string(figures.filesLost) + " files lost or left, " +
                           std::to_string(figures.leaks) + " leaks";
  if (figures.passedThrough > 0) {
    line += " (" + std::to_string(figures.passedThrough) +
            " changes to content that is not compressed delivered as changed: the format keeps no check value for it)";
  }
  std::cout << "[ FIGURES  ] " << line << std::endl;
  fs::create_directories(VARKSTONE_FIGURES_DIR);
  // Opening truncates, so the file holds the latest run only, and sweeps need distinct names.
  std::ofstream(std::string(VARKSTONE_FIGURES_DIR) + "/" + CaseName(sweep) + ".txt") << line << "\n";
}
