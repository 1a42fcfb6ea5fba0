// The dialog font's TrueType face: found through fontconfig, its glyphs rendered by FreeType.
//
// The face is a sans-serif with Helvetica's metrics (fontconfig maps the name to the
// one installed), bold at 13 pixels, as the dialogs of the system the program was
// made for show their text. Characters are 8-bit and taken as Latin-1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win::gdi {

struct Glyph {
  int left = 0;     // of the bitmap, from the pen position
  int top = 0;      // of the bitmap, above the baseline
  int width = 0;
  int rows = 0;
  int advance = 0;  // to the next pen position
  std::vector<std::uint8_t> coverage;  // rows x width, 0 to 255
};

struct FaceMetrics {
  int ascent = 0;
  int height = 0;  // ascent and descent
};

// Loads the face once; false with the reason when fontconfig finds none or FreeType
// cannot open it. Later calls answer as the first did.
bool LoadDialogFace(std::string& error);
bool DialogFaceLoaded();

// Only after LoadDialogFace succeeded.
FaceMetrics DialogFaceMetrics();
const Glyph& DialogGlyph(unsigned char character);

}  // namespace win::gdi
