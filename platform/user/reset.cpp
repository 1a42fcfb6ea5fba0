// ResetWindowSystem: the window system as the program finds it when it starts (tests only).
#include "platform/user/reset.h"

#include "platform/user/focus.h"
#include "platform/user/queue_internal.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"

namespace win {

void ResetWindowSystem() {
  user::ForgetAllWindows();
  user::ForgetFocus();
  user::ForgetQueue();
  user::ForgetClasses();
}

}  // namespace win
