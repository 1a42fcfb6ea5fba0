#include "platform/drivers/window/window.h"

namespace win::window {

bool DisplayNamed() { return false; }

bool Install(std::string& error) {
  error = "not yet";
  return false;
}

}  // namespace win::window
