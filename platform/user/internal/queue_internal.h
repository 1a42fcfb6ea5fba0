// Inside the window system: emptying the task's queue (ResetWindowSystem).
#pragma once

namespace win::user {

void ForgetQueue();

}  // namespace win::user
