// Ctrl-C as a request to stop: for a front end that ends its work cleanly instead of dying.
#pragma once

namespace host {

// From now on SIGINT, SIGTERM and SIGHUP only note that they came (a signal that the
// parent told us to ignore stays ignored). A read from the terminal that one of them
// interrupts ends as if the input had ended.
void CatchInterrupts();

// Whether one of them has come since CatchInterrupts.
bool InterruptArrived();

}  // namespace host
