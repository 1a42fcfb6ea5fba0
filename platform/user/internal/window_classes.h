// Inside the window system: finding a window class by name, the program's before the built-in ones.
#pragma once

#include "platform/user/internal/window_object.h"

namespace win::user {

// The class of that name, or null.
const WindowClass* FindClass(const char* name);

// Forgets the program's classes and the built-in ones; the built-in classes are made
// again, for the Windows version reported then, when a class is next looked for.
void ForgetClasses();

// Names are compared without regard to case, as the system compares them.
bool SameName(const std::string& a, const char* b);

}  // namespace win::user
