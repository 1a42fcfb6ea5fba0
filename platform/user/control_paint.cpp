// Drawing helpers of the built-in controls.
#include "platform/user/internal/control_paint.h"

#include <algorithm>

#include "platform/gdi/brushes.h"
#include "platform/gdi/pens.h"
#include "platform/gdi/rectangles.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text.h"

namespace win::user {
namespace {

// Draws the parts of controls in system colours given by index, building them from filled areas,
// frames and one-pixel lines. DrawPushButton works from the outside in, shrinking its own copy of
// the area after each outline, so that the bevel, label and focus rectangle go by what is left.
// Each line makes and deletes its own pen, so no pen outlives a call.
HBRUSH SystemBrush(int colourIndex) {
  // FillRect and FrameRect take a colour index plus one in place of a brush handle; the one added
  // keeps index 0 from looking like a null brush.
  return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(colourIndex + 1));
}

// The raised or pushed edges inside the outline of a button whose face is area.
void DrawBevel(HDC context, const RECT& face, bool pushed) {
  const int right = face.right - 1;
  const int bottom = face.bottom - 1;
  if (pushed) {
    LineInSystemColour(context, {face.left, bottom}, {face.left, face.top}, COLOR_BTNSHADOW);
    LineInSystemColour(context, {face.left, face.top}, {face.right, face.top}, COLOR_BTNSHADOW);
    return;
  }
  // LineTo stops one pixel short of its end, so the upward line leaves the corner to the line
  // along the top, which in turn leaves the top right pixel to the shadow.
  LineInSystemColour(context, {face.left, bottom}, {face.left, face.top}, COLOR_BTNHIGHLIGHT);
  LineInSystemColour(context, {face.left, face.top}, {right, face.top}, COLOR_BTNHIGHLIGHT);
  for (int inset = 0; inset < 2; ++inset) {
    LineInSystemColour(context, {face.left + inset, bottom - inset}, {face.right - inset, bottom - inset}, COLOR_BTNSHADOW);
    LineInSystemColour(context, {right - inset, face.top + inset}, {right - inset, bottom - inset}, COLOR_BTNSHADOW);
  }
}

// A black outline without its four corner pixels: the rounded look of the buttons.
void DrawRoundedOutline(HDC context, const RECT& area) {
  const int right = area.right - 1;
  const int bottom = area.bottom - 1;
  // For an area from 0 to 10 across, this line runs from 1 up to but not including 9, so pixels 0
  // and 9 keep the colour beneath.
  LineInSystemColour(context, {area.left + 1, area.top}, {right, area.top}, COLOR_WINDOWFRAME);
  LineInSystemColour(context, {area.left + 1, bottom}, {right, bottom}, COLOR_WINDOWFRAME);
  LineInSystemColour(context, {area.left, area.top + 1}, {area.left, bottom}, COLOR_WINDOWFRAME);
  LineInSystemColour(context, {right, area.top + 1}, {right, bottom}, COLOR_WINDOWFRAME);
}

}  // namespace

void FillSystemColour(HDC context, const RECT& area, int colourIndex) {
  FillRect(context, &area, SystemBrush(colourIndex));
}

void OutlineSystemColour(HDC context, RECT area, int colourIndex) {
  FrameRect(context, &area, SystemBrush(colourIndex));
}

void LineInSystemColour(HDC context, POINT from, POINT to, int colourIndex) {
  const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colourIndex));
  if (pen == nullptr) return;
  const HGDIOBJ previous = SelectObject(context, pen);
  MoveToEx(context, from.x, from.y, nullptr);
  LineTo(context, to.x, to.y);
  // A pen must not be deleted while a context has it selected, so the previous one goes back
  // first.
  SelectObject(context, previous);
  DeleteObject(pen);
}

void WriteText(HDC context, const std::string& text, RECT area, UINT format, int colourIndex) {
  SetBkMode(context, TRANSPARENT);
  SetTextColor(context, GetSysColor(colourIndex));
  DrawText(context, text.c_str(), static_cast<int>(text.size()), &area, format);
}

void DrawPushButton(HDC context, RECT area, const std::string& text, const ButtonLook& look) {
  FillSystemColour(context, area, COLOR_BTNFACE);
  DrawRoundedOutline(context, area);
  InflateRect(&area, -1, -1);
  if (look.isDefault) {
    OutlineSystemColour(context, area, COLOR_WINDOWFRAME);
    InflateRect(&area, -1, -1);
  }
  DrawBevel(context, area, look.pushed);
  RECT label = area;
  if (look.pushed) OffsetRect(&label, 1, 1);
  constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  WriteText(context, text, label, kCentred, look.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  if (!look.focused || !gdi::TrueTypeFontInUse()) return;
  RECT extent = label;
  DrawText(context, text.c_str(), static_cast<int>(text.size()), &extent, DT_SINGLELINE | DT_CALCRECT);
  const int width = extent.right - extent.left;
  const int height = extent.bottom - extent.top;
  // The text is centred with two pixels spare at either side: a label from 0 to 80 with text 30
  // wide gives left 23 and right 57.
  RECT focus = {label.left + (label.right - label.left - width) / 2 - 2,
                label.top + (label.bottom - label.top - height) / 2, 0, 0};
  focus.right = focus.left + width + 4;
  focus.bottom = focus.top + height;
  DrawFocusRect(context, &focus);
}

// The rows of a triangle four high, widest at the row that faces the base.
void DrawTriangle(HDC context, const RECT& area, bool down) {
  const int centreX = (area.left + area.right) / 2;
  const int top = (area.top + area.bottom) / 2 - 2;
  // The down arrow's rows are 7, 5, 3 and 1 pixels wide, the up arrow's the reverse. With inset 0
  // the line covers centreX - 3 to centreX + 3, its end being left out.
  for (int row = 0; row < 4; ++row) {
    const int inset = down ? row : 3 - row;
    LineInSystemColour(context, {centreX - 3 + inset, top + row}, {centreX + 4 - inset, top + row}, COLOR_BTNTEXT);
  }
}

void DrawDownArrow(HDC context, const RECT& area) { DrawTriangle(context, area, true); }
void DrawUpArrow(HDC context, const RECT& area) { DrawTriangle(context, area, false); }

void DrawRaisedBox(HDC context, RECT area) {
  FillSystemColour(context, area, COLOR_BTNFACE);
  OutlineSystemColour(context, area, COLOR_WINDOWFRAME);
  InflateRect(&area, -1, -1);
  DrawBevel(context, area, false);
}

}  // namespace win::user
