// Every call of one kind failing in turn.
#include "tests/support/failing_calls.h"

#include <gtest/gtest.h>

#include <string>

// Arms one failure per round and moves it one call further each time, until a round ends without
// reaching it. If run makes three such calls, there are four rounds, and the fourth shows the
// undisturbed result. prepare must restore whatever run changes, or a round would start from the
// leftovers of the failed one before.
unsigned FailEachCallInTurn(win::faults::Call call, const std::function<void()>& prepare,
                            const std::function<StatusCode()>& run,
                            const std::function<void(const InjectedRun&)>& check, StatusCode unharmed) {
  unsigned failures = 0;
  for (unsigned n = 1;; ++n) {
    prepare();
    win::faults::Reset();
    win::faults::FailNthCall(call, n);
    InjectedRun outcome;
    outcome.n = n;
    outcome.status = run();
    outcome.reached = win::faults::CallCount(call) >= n;
    win::faults::Reset();
    SCOPED_TRACE(std::string(win::faults::CallName(call)) + " " + std::to_string(n) + " failed, status " +
                 std::to_string(outcome.status));
    if (!outcome.reached) {
      EXPECT_EQ(outcome.status, unharmed) << "the run without a failure";
    }
    check(outcome);
    // The unreached round leaves here, before the count, so it never adds to failures.
    if (!outcome.reached) return failures;
    if (outcome.status != unharmed) ++failures;
  }
}
