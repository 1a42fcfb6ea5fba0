// The whole of the window system as the program calls it, in one include.
#pragma once

#include "platform/gdi/brushes.h"
#include "platform/gdi/mul_div.h"
#include "platform/gdi/rectangles.h"
#include "platform/gdi/system_colours.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/styles.h"
#include "platform/user/types.h"
#include "platform/user/window.h"
