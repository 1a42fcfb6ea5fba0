// The terminal driver's interface on Windows, where there is no curses front: the console
// takes the command line, and the dialogs show in windows.
#include "platform/drivers/terminal/terminal.h"

namespace win::terminal {

bool StandardStreamsAreTerminal() { return false; }

bool Install(std::string& error) {
  error = "the Windows stub has no terminal front; its dialogs show in windows";
  return false;
}

}  // namespace win::terminal
