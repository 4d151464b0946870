#pragma once
// The shape of a drawn character as the pixels it touches, cropped to them: from a glyph's
// coverage, from a font file rendered through FreeType directly (the reference the drawing layer's
// glyphs are checked against), or from the pixels of a painted picture that differ from its
// background.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

struct GlyphMask {
  int width = 0, rows = 0;
  std::vector<uint8_t> on;  // rows x width, 1 where the character touches the pixel

  bool operator==(const GlyphMask& o) const { return width == o.width && rows == o.rows && on == o.on; }
  bool operator!=(const GlyphMask& o) const { return !(*this == o); }
  int Count() const { return static_cast<int>(std::count(on.begin(), on.end(), 1)); }

  // The mask of the pixels of a width x rows picture for which `touched` holds, cropped.
  static GlyphMask Of(int width, int rows, const std::function<bool(int x, int y)>& touched) {
    int left = width, top = rows, right = -1, bottom = -1;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x)
        if (touched(x, y)) {
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
    GlyphMask mask;
    if (right < 0) return mask;
    mask.width = right - left + 1;
    mask.rows = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) mask.on.push_back(touched(x, y) ? 1 : 0);
    return mask;
  }

  // A character of a font file at an em size in pixels, rendered by FreeType (its glyph 0, the
  // box, when `byIndex` and the index is 0); empty when the file cannot be read.
  static GlyphMask FromFile(const std::string& path, int emPixels, uint32_t character, bool byIndex = false) {
    GlyphMask mask;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return mask;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
      const FT_UInt index = byIndex ? character : FT_Get_Char_Index(face, character);
      if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels)) == 0 &&
          FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
          FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        mask = Of(static_cast<int>(bm.width), static_cast<int>(bm.rows), [&](int x, int y) {
          const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
          return bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] & (0x80 >> (x & 7))) != 0 : row[x] != 0;
        });
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return mask;
  }
};

inline void PrintTo(const GlyphMask& m, std::ostream* os) {
  *os << m.width << "x" << m.rows << "\n";
  for (int y = 0; y < m.rows; ++y) {
    for (int x = 0; x < m.width; ++x) *os << (m.on[static_cast<size_t>(y * m.width + x)] ? '#' : '.');
    *os << "\n";
  }
}

}  // namespace testsupport
