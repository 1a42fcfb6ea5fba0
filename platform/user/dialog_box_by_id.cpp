// DialogBox by resource number: the program's own dialog templates.
#include "platform/user/dialog.h"
#include "resources/dialogs.h"

namespace win {

int DialogBox(HINSTANCE instance, unsigned templateId, HWND owner, DLGPROC procedure) {
  return DialogBoxIndirect(instance, resources::FindDialogTemplate(templateId), owner, procedure);
}

}  // namespace win
