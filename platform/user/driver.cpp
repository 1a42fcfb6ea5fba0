// The installed driver, and the notifications the window system sends it.
#include "platform/user/driver.h"

#include "platform/user/internal/changes.h"

namespace win {
namespace driver {
namespace {

Driver* installed = nullptr;

}  // namespace

void Install(Driver* driver) { installed = driver; }
Driver* Installed() { return installed; }

void LendTerminal(bool lent) {
  if (installed != nullptr) installed->LendTerminal(lent);
}

}  // namespace driver

namespace user {

void Changed(HWND window) {
  if (window != nullptr && driver::Installed() != nullptr) driver::Installed()->WindowChanged(window);
}

}  // namespace user
}  // namespace win
