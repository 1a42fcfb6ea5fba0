// varkstone-dialog-font: renders the dialog font's glyphs with FreeType and writes them as the
// constant tables that platform/gdi/font_face.cpp draws from.
//
//   varkstone-dialog-font FONT.ttf OUTPUT.h
//
// Every glyph is rendered as the dialogs used to render it at run time: 13 pixels, light
// hinting, 8-bit coverage, the advance rounded to whole pixels. The code points are those
// of Windows-1252 and Latin Extended-A; the box for the others is the font's own missing
// glyph (glyph 0), which is what FreeType drew for them before. The output depends only on
// the font and the FreeType that renders it (no dates, no paths), so the regenerable test
// can compare it byte for byte. It is written only when complete.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPixelSize = 13;
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;

// What Windows-1252 puts at 0x80..0x9F (0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned).
constexpr char32_t kWindows1252Extras[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                           0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};

struct RenderedGlyph {
  char32_t codePoint = 0;  // 0 for the box
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int advance = 0;
  std::vector<std::uint8_t> coverage;  // rows x width
};

struct RenderedFace {
  std::string description;  // family and style, version
  std::string copyright;
  int ascent = 0;
  int height = 0;
  std::vector<RenderedGlyph> glyphs;  // by code point, then the box
};

// Printable ASCII, Latin-1 from U+00A0, Latin Extended-A and the Windows-1252 extras, ascending.
std::vector<char32_t> CoveredCodePoints() {
  std::vector<char32_t> codePoints;
  for (char32_t c = 0x20; c <= 0x7E; ++c) codePoints.push_back(c);
  for (char32_t c = 0xA0; c <= 0x17F; ++c) codePoints.push_back(c);
  codePoints.insert(codePoints.end(), std::begin(kWindows1252Extras), std::end(kWindows1252Extras));
  std::sort(codePoints.begin(), codePoints.end());
  codePoints.erase(std::unique(codePoints.begin(), codePoints.end()), codePoints.end());
  return codePoints;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A name from the font's naming table, in its Windows Unicode English entry (UTF-16 big-endian,
// surrogates are not expected in these names); empty when the font has none.
std::string FontName(FT_Face face, FT_UShort nameId) {
  std::string name;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName entry;
    if (FT_Get_Sfnt_Name(face, i, &entry) != 0 || entry.name_id != nameId || entry.platform_id != 3 ||
        entry.encoding_id != 1 || entry.language_id != 0x409) {
      continue;
    }
    for (FT_UInt at = 0; at + 1 < entry.string_len; at += 2) {
      AppendUtf8(name, static_cast<char32_t>(entry.string[at] << 8 | entry.string[at + 1]));
    }
    break;
  }
  return name;
}

// Renders one glyph by index; false with the reason when FreeType fails or the glyph does not
// fit the tables' field sizes.
bool RenderGlyph(FT_Face face, FT_UInt index, RenderedGlyph& glyph, std::string& error) {
  if (FT_Load_Glyph(face, index, kLoadFlags) != 0) {
    error = "FreeType cannot render glyph " + std::to_string(index);
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) {
    error = "glyph " + std::to_string(index) + " is not rendered in 8-bit grey";
    return false;
  }
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  const auto fitsSigned = [](int value) { return value >= -128 && value <= 127; };
  const auto fitsUnsigned = [](int value) { return value >= 0 && value <= 255; };
  if (!fitsSigned(glyph.left) || !fitsSigned(glyph.top) || !fitsUnsigned(glyph.width) || !fitsUnsigned(glyph.rows) ||
      !fitsUnsigned(glyph.advance)) {
    error = "glyph " + std::to_string(index) + " is too large for the tables";
    return false;
  }
  for (int y = 0; y < glyph.rows; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    glyph.coverage.insert(glyph.coverage.end(), row, row + glyph.width);
  }
  return true;
}

bool RenderGlyphs(FT_Face face, RenderedFace& rendered, std::string& error) {
  for (const char32_t codePoint : CoveredCodePoints()) {
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    if (index == 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(codePoint));
      error = std::string("the font has no glyph for ") + hex;
      return false;
    }
    RenderedGlyph glyph;
    glyph.codePoint = codePoint;
    if (!RenderGlyph(face, index, glyph, error)) return false;
    rendered.glyphs.push_back(std::move(glyph));
  }
  RenderedGlyph box;
  if (!RenderGlyph(face, 0, box, error)) return false;
  rendered.glyphs.push_back(std::move(box));
  return true;
}

bool RenderFace(const std::string& file, RenderedFace& rendered, std::string& error) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "FreeType cannot start";
    return false;
  }
  FT_Face face = nullptr;
  bool renderedAll = false;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0) {
    error = "FreeType cannot open the font " + file;
  } else {
    rendered.description = std::string(face->family_name ? face->family_name : "?") + " " +
                           (face->style_name ? face->style_name : "?") + ", " + FontName(face, 5);
    rendered.copyright = FontName(face, 0);
    const FT_Size_Metrics& size = face->size->metrics;
    rendered.ascent = static_cast<int>(size.ascender >> 6);
    rendered.height = static_cast<int>((size.ascender - size.descender) >> 6);
    renderedAll = RenderGlyphs(face, rendered, error);
  }
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return renderedAll;
}

std::string CodePointName(char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  std::string text = name;
  if (codePoint > 0x20 && codePoint < 0x7F) {
    text += " '";
    text += static_cast<char>(codePoint);
    text += '\'';
  }
  return text;
}

std::string GlyphName(const RenderedGlyph& glyph) {
  return glyph.codePoint == 0 ? "the box" : CodePointName(glyph.codePoint);
}

// Each line of a text as a comment line with the given indent after the slashes.
std::string CommentLines(const std::string& text, const std::string& indent) {
  std::string out = "//";
  out += indent;
  for (const char c : text) {
    out += c;
    if (c == '\n') out.append("//").append(indent);
  }
  out += '\n';
  return out;
}

std::string Header(const RenderedFace& face, const std::string& fontFile, std::size_t coverageBytes) {
  std::string out;
  out += "// The dialog font's glyphs: " + face.description + " (" + fontFile + "), rendered by\n";
  out += "// FreeType at " + std::to_string(kPixelSize) +
         " pixels with light hinting. Generated by varkstone-dialog-font\n";
  out += "// (platform/gdi/generator/generate_dialog_font.cpp) from the font; do not edit. Regenerate with:\n";
  out += "//   cmake --build build --target regenerate-dialog-font\n";
  out += "// (the cache variable VARKSTONE_DIALOG_FONT names the font file; Debian: fonts-liberation2).\n";
  out += "//\n";
  out += "// The font is\n" + CommentLines(face.copyright, "   ");
  out += "// and licensed under the SIL Open Font License, Version 1.1; these tables, made from it,\n";
  out += "// are under the same licence, whose text is in dialog_font_licence.txt beside this file.\n";
  out += "//\n";
  out += "// " + std::to_string(face.glyphs.size()) + " glyphs (Windows-1252, Latin Extended-A and the box), " +
         std::to_string(coverageBytes) + " bytes of coverage.\n";
  out += "#pragma once\n\n#include <cstdint>\n\n#include \"platform/gdi/font_face.h\"\n\n";
  out += "namespace win::gdi::dialog_font {\n\n";
  out += "inline constexpr int kAscent = " + std::to_string(face.ascent) + ";\n";
  out += "inline constexpr int kHeight = " + std::to_string(face.height) + ";\n\n";
  return out;
}

std::string CoverageTable(const RenderedFace& face) {
  std::string out = "// Each glyph's bitmap, row after row from the top, 0 to 255; glyph after glyph.\n";
  out += "inline constexpr std::uint8_t kCoverage[] = {\n";
  for (const RenderedGlyph& glyph : face.glyphs) {
    if (glyph.coverage.empty()) continue;
    out += "    // " + GlyphName(glyph) + "\n";
    // Aligned in columns, so that the rows show the glyph's shape.
    for (int y = 0; y < glyph.rows; ++y) {
      out += "    ";
      for (int x = 0; x < glyph.width; ++x) {
        char value[8];
        const std::uint8_t coverage = glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)];
        std::snprintf(value, sizeof value, "%3u,", static_cast<unsigned>(coverage));
        out += value;
      }
      out += "\n";
    }
  }
  return out + "};\n\n";
}

std::string CodePointTable(const RenderedFace& face) {
  std::string out =
      "// The code points with glyphs of their own, ascending; kGlyphs[i] is the glyph of kCodePoints[i].\n";
  out += "inline constexpr std::uint16_t kCodePoints[] = {\n";
  int onLine = 0;
  for (const RenderedGlyph& glyph : face.glyphs) {
    if (glyph.codePoint == 0) continue;
    char entry[16];
    std::snprintf(entry, sizeof entry, "0x%04X,", static_cast<unsigned>(glyph.codePoint));
    out += (onLine == 0 ? "    " : " ") + std::string(entry);
    if (++onLine == 12) {
      out += "\n";
      onLine = 0;
    }
  }
  if (onLine != 0) out += "\n";
  return out + "};\n\n";
}

std::string GlyphTable(const RenderedFace& face) {
  std::string out = "// left, top, width, rows, advance, where the bitmap starts in kCoverage; last the box that\n";
  out += "// stands for every code point not above.\n";
  out += "inline constexpr Glyph kGlyphs[] = {\n";
  std::size_t start = 0;
  for (const RenderedGlyph& glyph : face.glyphs) {
    char entry[64];
    std::snprintf(entry, sizeof entry, "    {%d, %d, %d, %d, %d, %zu},  // ", glyph.left, glyph.top, glyph.width,
                  glyph.rows, glyph.advance, start);
    out += entry + GlyphName(glyph) + "\n";
    start += glyph.coverage.size();
  }
  return out + "};\n\n}  // namespace win::gdi::dialog_font\n";
}

// The whole output; false when the coverage outgrows the glyphs' 16-bit starts.
bool Tables(const RenderedFace& face, const std::string& fontFile, std::string& out, std::string& error) {
  std::size_t coverageBytes = 0;
  for (const RenderedGlyph& glyph : face.glyphs) coverageBytes += glyph.coverage.size();
  if (coverageBytes > 0xFFFF) {
    error = "the coverage (" + std::to_string(coverageBytes) + " bytes) does not fit 16-bit starts";
    return false;
  }
  out = Header(face, fontFile, coverageBytes) + CoverageTable(face) + CodePointTable(face) + GlyphTable(face);
  return true;
}

// Writes the text to path whole, or removes what it began.
bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::remove(path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT.ttf OUTPUT.h\n", argv[0]);
    return 2;
  }
  const std::string fontPath = argv[1];
  RenderedFace face;
  std::string error;
  std::string tables;
  // The header names the font by its file name only, so that where it is installed does not matter.
  if (!RenderFace(fontPath, face, error) ||
      !Tables(face, std::filesystem::path(fontPath).filename().string(), tables, error)) {
    std::fprintf(stderr, "varkstone-dialog-font: %s\n", error.c_str());
    return 1;
  }
  if (!WriteFile(argv[2], tables)) {
    std::fprintf(stderr, "varkstone-dialog-font: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
