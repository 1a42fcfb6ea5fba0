// The dialog font's face: fontconfig finds the file, FreeType renders each glyph once.
#include "platform/gdi/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <memory>
#include <optional>

namespace win::gdi {
namespace {

constexpr const char* kPattern = "Helvetica:bold";
constexpr int kPixelSize = 13;

struct LoadedFace {
  FaceMetrics metrics;
  std::array<Glyph, 256> glyphs;
};

// The file fontconfig picks for the pattern; empty when it picks none.
std::string MatchFontFile() {
  std::string file;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kPattern));
  if (pattern != nullptr) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* path = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
      file = reinterpret_cast<const char*>(path);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return file;
}

Glyph RenderGlyph(FT_Face face, unsigned char character) {
  Glyph glyph;
  if (FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows));
  for (int y = 0; y < glyph.rows; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x) glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)] = row[x];
  }
  return glyph;
}

// Renders all 256 glyphs at once and lets FreeType go: the face is small and the
// program shows only a few dialogs.
std::unique_ptr<LoadedFace> LoadFace(const std::string& file, std::string& error) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "FreeType cannot start";
    return nullptr;
  }
  FT_Face face = nullptr;
  std::unique_ptr<LoadedFace> loaded;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0) {
    error = "FreeType cannot open the font " + file;
  } else {
    loaded = std::make_unique<LoadedFace>();
    const FT_Size_Metrics& size = face->size->metrics;
    loaded->metrics.ascent = static_cast<int>(size.ascender >> 6);
    loaded->metrics.height = static_cast<int>((size.ascender - size.descender) >> 6);
    for (int c = 0; c < 256; ++c) loaded->glyphs[static_cast<std::size_t>(c)] = RenderGlyph(face, static_cast<unsigned char>(c));
  }
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return loaded;
}

struct FaceState {
  bool tried = false;
  std::string error;
  std::unique_ptr<LoadedFace> face;
};

FaceState& State() {
  static FaceState state;
  return state;
}

}  // namespace

bool LoadDialogFace(std::string& error) {
  FaceState& state = State();
  if (!state.tried) {
    state.tried = true;
    const std::string file = MatchFontFile();
    if (file.empty()) {
      state.error = std::string("fontconfig finds no font for ") + kPattern;
    } else {
      state.face = LoadFace(file, state.error);
    }
  }
  error = state.error;
  return state.face != nullptr;
}

bool DialogFaceLoaded() { return State().face != nullptr; }

FaceMetrics DialogFaceMetrics() { return State().face->metrics; }

const Glyph& DialogGlyph(unsigned char character) { return State().face->glyphs[character]; }

}  // namespace win::gdi
