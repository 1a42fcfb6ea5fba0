// What a step looks at and what it does: waits and expectations read the window state, actions post input.
#pragma once

#include <string>

#include "platform/drivers/headless/script.h"

namespace win::headless {

// True when the wait is met now.
bool WaitMet(const Step& step);

// What a wait waits for, for messages.
std::string Awaited(const Step& step);

// True when the expectation holds; otherwise why says what was found instead.
bool ExpectationHolds(const Step& step, std::string& why);

// Posts the step's input; false, with why, when there is nothing to give it to.
bool PerformAction(const Step& step, std::string& why);

}  // namespace win::headless
