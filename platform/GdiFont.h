#pragma once
// Fonts of the drawing layer: a logical font description (face name, height in pixels, weight,
// italic, underline) matched through fontconfig and rendered by FreeType. The face names the
// program asks for are those of the original system; each has a fixed substitute among the fonts
// installed here with the same metrics where Debian has one (see SubstituteFace), other names go
// to fontconfig's own matching.
//
// Fonts are immutable once made and shared (one object per description for the whole process);
// rendered glyphs are cached in the font. Safe to use from several threads.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace plat {

struct GdiLogFont {
  // Pixels. Negative: the character (em) height; positive: the cell height (ascent + descent);
  // 0: the default size.
  int32_t height = 0;
  int32_t weight = 400;  // 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  std::string face;  // UTF-8; empty for the default face
  bool operator<(const GdiLogFont& o) const;
};

// Logical pixels per inch of the screen, in both directions.
constexpr int kScreenDpi = 96;

// The stock fonts: the interface font ("MS Shell Dlg", 8 points) and the system font.
enum class GdiStockFont { kDefaultGui, kSystem };
GdiLogFont GetStockFont(GdiStockFont which);

// The installed family that stands in for a face name (case-insensitive); the name itself when it
// has no fixed substitute.
std::string SubstituteFace(const std::string& face);

struct GdiGlyph {
  int left = 0;     // from the pen position to the bitmap's left column
  int top = 0;      // from the baseline up to the bitmap's top row
  int width = 0;
  int rows = 0;
  int advance = 0;  // whole pixels
  std::vector<uint8_t> coverage;  // width x rows, 0 to 255
};

class GdiFont {
 public:
  // The font for a description, or null when no font file can be found or read.
  static std::shared_ptr<const GdiFont> Create(const GdiLogFont& description);
  // A point-size description (height in tenths of a point) turned into pixels on the screen.
  static std::shared_ptr<const GdiFont> CreatePointFont(const GdiLogFont& tenthsOfPoint);

  ~GdiFont();
  GdiFont(const GdiFont&) = delete;
  GdiFont& operator=(const GdiFont&) = delete;

  const GdiLogFont& GetLogFont() const { return m_description; }
  // The family fontconfig matched.
  const std::string& GetFamily() const { return m_family; }
  int Ascent() const { return m_ascent; }
  int Descent() const { return m_descent; }
  int Height() const { return m_ascent + m_descent; }
  int UnderlinePosition() const { return m_underlinePosition; }  // below the baseline
  int UnderlineThickness() const { return m_underlineThickness; }
  // Width of UTF-8 text (sum of the glyph advances); invalid bytes count as U+FFFD.
  int TextWidth(const char* text, int length) const;
  // The glyph of a code point. A character the font's face lacks comes from the first installed
  // font that has it in fontconfig's order for the font's family and style (at the same em size,
  // on the same baseline, with its own advance); the face's missing-glyph box only when no font
  // has it. The font's ascent, descent and its own glyphs stay as they are. The reference stays
  // valid as long as the font.
  const GdiGlyph& Glyph(uint32_t codePoint) const;

 private:
  struct Face;
  GdiFont(const GdiLogFont& description, std::unique_ptr<Face> face, std::string family, int emPixels);
  // The face that draws a code point; called under m_mutex.
  const Face* FaceFor(uint32_t codePoint) const;

  GdiLogFont m_description;
  std::string m_family;
  std::unique_ptr<Face> m_face;
  int m_emPixels = 0;
  // Other fonts' faces at this font's size, by file and index (null when the file could not be read).
  mutable std::map<std::pair<std::string, int>, std::unique_ptr<Face>> m_fallbackFaces;
  int m_ascent = 0;
  int m_descent = 0;
  int m_underlinePosition = 1;
  int m_underlineThickness = 1;
  mutable std::mutex m_mutex;
  mutable std::map<uint32_t, std::unique_ptr<GdiGlyph>> m_glyphs;
};

// Decodes the next code point of UTF-8 text at `i` (advancing it); U+FFFD for an invalid byte.
uint32_t NextCodePoint(const char* text, int length, int& i);
// The characters that show UTF-8 text: its code points, and for each byte that starts no valid
// character the four characters "\xE9" that name it (a file name need not be valid text, and one
// shown as replacement marks could not be told from another).
std::u32string ShownCodePoints(const char* text, int length);

}  // namespace plat
