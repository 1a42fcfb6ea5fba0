// The active window as a failure message shows it: its kind, caption and every control with its state.
#pragma once

#include <string>

namespace win::headless {

std::string ReportActiveWindow();

}  // namespace win::headless
