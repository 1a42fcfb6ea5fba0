// Every call of one kind failing in turn: the first, then the second, and so on.
#pragma once

#include <functional>

#include "common/status.h"
#include "platform/kernel/faults.h"

// One run with the n-th call of the kind failing.
struct InjectedRun {
  unsigned n = 0;          // which call of the kind was armed to fail
  StatusCode status = Ok;  // what the run returned
  bool reached = false;    // false for the last run, which made fewer than n such calls
};

// Runs run with the first call of that kind failing, then with the second, and so on,
// until a run makes fewer calls of the kind than the one armed; that last run must end
// as the run does when nothing fails (unharmed). prepare comes before each run (the
// faults not yet armed), check after each, the last one included, with the faults
// disarmed again. Returns how many of the runs that reached their failure ended
// otherwise than unharmed.
unsigned FailEachCallInTurn(win::faults::Call call, const std::function<void()>& prepare,
                            const std::function<StatusCode()>& run,
                            const std::function<void(const InjectedRun&)>& check, StatusCode unharmed = Ok);
