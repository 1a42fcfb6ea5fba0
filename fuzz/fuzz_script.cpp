// Fuzz target: the headless driver's script reader over an arbitrary script. It
// either reads every step or names the malformed line; never a crash, never a step
// whose line number lies outside the script.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/drivers/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<win::headless::Step> steps;
  std::string error;
  const bool parsed = win::headless::ParseScript(script, steps, error);
  if (!parsed && error.empty()) std::abort();
  const auto lines = static_cast<int>(std::count(script.begin(), script.end(), '\n')) + 1;
  for (const win::headless::Step& step : steps) {
    if (step.line < 1 || step.line > lines) std::abort();
  }
  return 0;
}
