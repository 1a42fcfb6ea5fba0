// For tests: the window system as it is when the program starts.
#pragma once

namespace win {

// Destroys every window, forgets the program's classes, empties the queue, clears the
// keyboard state and reads the Windows version anew for the built-in classes. The
// installed driver stays.
void ResetWindowSystem();

}  // namespace win
