// What the robustness sweeps share: an extraction as the stub's dialogs run it, a
// destination with a sentinel file beside it, cases run in a child process that may
// crash or hang without taking the test with it, and the figures each sweep reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/status.h"
#include "tests/support/fixture_archive.h"

// The two passes of the main dialog's Start: the sizes for the progress bar, then the
// extraction inside the archive's range (of one entry or a tree). The archive is the program's own file; the
// destination is the current directory.
StatusCode ExtractAsTheStubDoes(const std::string& archivePath, const char* password);

// A scratch directory holding dest/ (the current directory while a case runs) and a
// sentinel file beside it. The shell's state is as the dialogs leave it before Start,
// with existing files replaced without a question.
class DestinationPlace {
 public:
  DestinationPlace();
  ~DestinationPlace();

  std::string Dest(const std::string& name = "") const { return scratch_.File("dest") + (name.empty() ? "" : "/" + name); }
  std::string File(const std::string& name) const { return scratch_.File(name); }
  // A failure unless the sentinel and the scratch directory's entries are as they were.
  void ExpectNothingOutsideChanged() const;
  // Names in dest/, sorted.
  std::vector<std::string> DestEntries() const;
  // Empties dest/ (links are removed, never followed).
  void ClearDest() const;

 private:
  ScratchDirectory scratch_;
  std::string saved_;
};

// How one case in a child process ended.
struct CaseOutcome {
  enum Kind { Finished, Crashed, Hung } kind = Finished;
  StatusCode status = 0;  // when finished: what the case returned
  std::string detail;     // when crashed: the signal or exit code
};

// Runs run in a child process, killed after seconds. The child's sanitizer reports
// and crashes end it without a status: Crashed.
CaseOutcome RunIsolated(const std::function<StatusCode()>& run, unsigned seconds = 10);

// The stub's extraction of archivePath (ExtractAsTheStubDoes) in a child process; a case
// that ends holding blocks or files says kStillHolding instead of its status.
inline constexpr StatusCode kStillHolding = 0xFFFF;
CaseOutcome ExtractIsolated(const std::string& archivePath, const char* password);

// The counts a sweep reports; zero of each but cases is the aim.
struct SweepFigures {
  unsigned long cases = 0;
  unsigned long crashes = 0;
  unsigned long hangs = 0;
  unsigned long wrongSuccess = 0;  // status 0 with content different from the original
  unsigned long filesLost = 0;     // an existing file changed, or anything left behind after a failure
  unsigned long leaks = 0;         // blocks or files still held after a case
  // Flipped bytes of content that is not compressed (no Adler-32; CBC has no check value
  // either): delivered changed, only where they were.
  unsigned long passedThrough = 0;
};

// Counts and reports a case that crashed, hung or held what it took: true when it did,
// false when it finished with a status for the sweep to judge.
bool CountedAsBroken(const CaseOutcome& outcome, SweepFigures& figures);

// Prints the figures on one line and keeps them in the build's robustness/ directory
// (one file per sweep), where the CI run collects them for the README.
void ReportFigures(const std::string& sweep, const SweepFigures& figures);
