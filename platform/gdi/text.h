// Text: the dialog font, its measures, and writing texts with tabs and & mnemonics.
//
// There is one font, the dialog font. Until a driver asks for the TrueType face, it is
// the character cell of the terminal and headless drivers: every character 8 pixels
// wide and 16 high (4 x 8 dialog units), with no glyphs in the surfaces, since those
// drivers show texts from the window state. With the TrueType face (font_face.h), the
// measures are the face's and the glyphs are drawn into the surfaces. Texts are UTF-8,
// bytes outside valid sequences Windows-1252 (platform/kernel/utf8.h): widths and cuts
// go by those characters, never by bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/types.h"

namespace win {

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

struct SIZE {
  int cx = 0;
  int cy = 0;
};

// The colours texts are written in and, in OPAQUE mode, on; each call returns the old value.
COLORREF SetTextColor(HDC context, COLORREF colour);
COLORREF SetBkColor(HDC context, COLORREF colour);
int SetBkMode(HDC context, int mode);

// Writes count characters (-1: up to the terminating zero) with the top left of the
// first character cell at x, y. No prefixes, no tabs.
BOOL TextOut(HDC context, int x, int y, const char* text, int count);

// Writes the text in the rectangle as format says: one line (DT_SINGLELINE), else
// lines cut at line breaks and, with DT_WORDBREAK, at blanks to fit the width; aligned
// left, centred or right, and with DT_VCENTER centred in the height (one line only).
// A & underlines the next character unless DT_NOPREFIX (&& writes one &); with
// DT_EXPANDTABS a tab moves to the next stop every 8 average character widths.
// DT_CALCRECT writes nothing and sets the rectangle's right and bottom to what the
// text takes. Returns the height of the text; 0 for a bad context or no rectangle.
int DrawText(HDC context, const char* text, int count, RECT* area, UINT format);

BOOL GetTextExtentPoint(HDC context, const char* text, int count, SIZE* size);

// The dialog base units: the font's average character width in the low word, its
// height in the high word. A dialog unit is a quarter of the one and an eighth of the other.
DWORD GetDialogBaseUnits();

namespace gdi {

// Switches the dialog font to the TrueType face, whose glyphs the program carries, so it
// always succeeds; the result and the reason are kept for drivers written for faces
// that can fail. Windows made before keep the sizes they had.
bool UseTrueTypeFont(std::string& error);
// Back to the character cell (tests).
void UseCellFont();
bool TrueTypeFontInUse();

struct FontMetrics {
  int averageWidth = 8;  // the dialog base unit across
  int height = 16;       // and down: the height of a line
  int ascent = 12;       // of the baseline below a line's top
};
FontMetrics DialogFontMetrics();

// Widths in pixels of texts without prefixes or tabs.
int TextWidth(std::string_view text);

// The text cut into lines at line breaks and at blanks so that each fits in width
// pixels (a word longer than that is cut where the line ends). With prefixes, & marks
// are not counted.
std::vector<std::string> WrapToWidth(std::string_view text, int width, bool prefixes = false);

}  // namespace gdi
}  // namespace win
