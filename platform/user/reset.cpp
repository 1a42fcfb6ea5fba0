// ResetWindowSystem: the window system as the program finds it when it starts (tests only).
#include "platform/user/reset.h"

#include "platform/user/internal/focus.h"
#include "platform/user/internal/queue_internal.h"
#include "platform/user/internal/window_classes.h"
#include "platform/user/internal/window_object.h"

namespace win {

void ResetWindowSystem() {
  user::ForgetAllWindows();
  user::ForgetFocus();
  user::ForgetQueue();
  user::ForgetClasses();
}

}  // namespace win
