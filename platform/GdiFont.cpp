#include "platform/GdiFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

namespace plat {

namespace {

// Families that stand in for the original names with the same advance widths and heights, so
// that text laid out in pixels for the originals fits: Liberation (fonts-liberation) for Arial,
// Times New Roman and Courier New, and the Tahoma of fonts-wine for Tahoma and the interface
// fonts. DejaVu (fonts-dejavu-core) serves where there is no such family, and stands in for any
// of them that is not installed.
struct Substitute {
  const char* face;
  const char* family;
};
constexpr Substitute kSubstitutes[] = {
    {"", "Tahoma"},
    {"MS Shell Dlg", "Tahoma"},
    {"MS Shell Dlg 2", "Tahoma"},
    {"MS Sans Serif", "Tahoma"},
    {"Microsoft Sans Serif", "Tahoma"},
    {"Tahoma", "Tahoma"},
    {"Small Fonts", "DejaVu Sans"},
    {"System", "DejaVu Sans"},
    {"Arial", "Liberation Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Fixedsys", "DejaVu Sans Mono"},
    {"Terminal", "DejaVu Sans Mono"},
};

// fonts-wine keeps its files outside fontconfig's folders: its scalable Tahoma is added to the
// fonts this process matches.
constexpr const char* kPrivateFontFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return i == a.size() && b[i] == 0;
}

// FreeType's library object, shared; creating and freeing faces goes through its lock.
std::mutex& LibraryMutex() {
  static std::mutex mutex;
  return mutex;
}
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

struct MatchedFile {
  std::string path;
  int index = 0;
  std::string family;
  bool bold = false;    // the file's own weight is bold
  bool italic = false;  // the file's own slant is italic or oblique
};

// Fontconfig is asked under one lock.
std::mutex& FontconfigMutex() {
  static std::mutex mutex;
  return mutex;
}

// Called under FontconfigMutex.
bool FontconfigReady() {
  // Fontconfig's configuration is freed when the process ends, so that it is not reported as leaked.
  static const bool initialised = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);
    for (const char* file : kPrivateFontFiles) {
      if (::access(file, R_OK) == 0) FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file));
    }
    return true;
  }();
  return initialised;
}

// The pattern of a description, substituted as for matching; null when it cannot be made.
FcPattern* DescriptionPattern(const GdiLogFont& d) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  const std::string family = SubstituteFace(d.face);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, d.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, d.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

// The file of a font fontconfig matched or sorted; false when it names none.
bool ReadMatchedFile(FcPattern* match, MatchedFile& out) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  out.path = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
  FcChar8* name = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name) {
    out.family = reinterpret_cast<const char*>(name);
  }
  int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  out.bold = weight >= FC_WEIGHT_DEMIBOLD;
  out.italic = slant != FC_SLANT_ROMAN;
  return true;
}

bool MatchFile(const GdiLogFont& d, MatchedFile& out) {
  std::lock_guard<std::mutex> lock(FontconfigMutex());
  if (!FontconfigReady()) return false;
  FcPattern* pattern = DescriptionPattern(d);
  if (!pattern) return false;
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  const bool ok = ReadMatchedFile(match, out);
  FcPatternDestroy(match);
  return ok;
}

// The installed scalable fonts in the order fontconfig prefers them for a style (the family asked
// for, then those its configuration sets beside it), each with the characters it has: where a
// font lacks a character, the first of these that has it draws it.
struct FallbackFont {
  MatchedFile file;
  FcCharSet* characters = nullptr;
};

class FallbackFonts {
 public:
  FallbackFonts() = default;
  FallbackFonts(const FallbackFonts&) = delete;
  FallbackFonts& operator=(const FallbackFonts&) = delete;
  ~FallbackFonts() {
    for (FallbackFont& font : m_fonts) FcCharSetDestroy(font.characters);
  }

  // Called under FontconfigMutex.
  void Sort(const GdiLogFont& d) {
    FcPattern* pattern = DescriptionPattern(d);
    if (!pattern) return;
    FcResult result = FcResultNoMatch;
    // Not trimmed: a font left out for adding nothing to the ones before it may be the first
    // scalable one with a character.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted) return;
    for (int i = 0; i < sorted->nfont; ++i) {
      FcPattern* font = sorted->fonts[i];
      FcBool scalable = FcFalse;
      FcCharSet* characters = nullptr;
      FallbackFont entry;
      if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch || !characters) continue;
      if (!ReadMatchedFile(font, entry.file)) continue;
      entry.characters = FcCharSetCopy(characters);
      m_fonts.push_back(std::move(entry));
    }
    FcFontSetDestroy(sorted);
  }

  // The files that have the character, best first.
  std::vector<MatchedFile> Having(uint32_t codePoint) const {
    std::vector<MatchedFile> files;
    for (const FallbackFont& font : m_fonts) {
      if (FcCharSetHasChar(font.characters, codePoint)) files.push_back(font.file);
    }
    return files;
  }

 private:
  std::vector<FallbackFont> m_fonts;
};

// The fonts that have a character, in fontconfig's order for the description's family and style.
std::vector<MatchedFile> FilesHaving(const GdiLogFont& d, uint32_t codePoint) {
  std::lock_guard<std::mutex> lock(FontconfigMutex());
  if (!FontconfigReady()) return {};
  // One list per family and style, kept for the process. Made after fontconfig's initialisation
  // registered its end, so that the lists go before fontconfig does.
  static std::map<std::tuple<std::string, bool, bool>, FallbackFonts> lists;
  const auto key = std::make_tuple(SubstituteFace(d.face), d.weight >= 600, d.italic);
  auto found = lists.find(key);
  if (found == lists.end()) {
    found = lists.emplace(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple()).first;
    found->second.Sort(d);
  }
  return found->second.Having(codePoint);
}

// Characters no font draws: the control characters.
bool IsControl(uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0); }

int Round26_6(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }
int Ceil26_6(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

}  // namespace

bool GdiLogFont::operator<(const GdiLogFont& o) const {
  return std::tie(height, weight, italic, underline, face) <
         std::tie(o.height, o.weight, o.italic, o.underline, o.face);
}

GdiLogFont GetStockFont(GdiStockFont which) {
  GdiLogFont f;
  if (which == GdiStockFont::kDefaultGui) {
    f.face = "MS Shell Dlg";
    f.height = -11;
  } else {
    f.face = "System";
    f.height = -16;
    f.weight = 700;
  }
  return f;
}

std::string SubstituteFace(const std::string& face) {
  for (const Substitute& s : kSubstitutes) {
    if (EqualsNoCase(face, s.face)) return s.family;
  }
  return face;
}

uint32_t NextCodePoint(const char* text, int length, int& i) {
  const auto byte = [&](int k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  int extra = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + extra >= length) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = cp << 6 | (byte(i + k) & 0x3F);
  }
  i += extra + 1;
  return cp;
}

std::u32string ShownCodePoints(const char* text, int length) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::u32string shown;
  shown.reserve(static_cast<size_t>(std::max(length, 0)));
  for (int i = 0; i < length;) {
    const int at = i;
    const uint32_t cp = NextCodePoint(text, length, i);
    const int used = i - at;
    // What decodes is shown; a byte that does not (a lone or cut sequence, an overlong form, an
    // encoded surrogate, beyond U+10FFFF) is shown as its escape.
    const bool valid = (used == 1 && cp < 0x80) || (used == 2 && cp >= 0x80) || (used == 3 && cp >= 0x800 &&
                       (cp < 0xD800 || cp > 0xDFFF)) || (used == 4 && cp >= 0x10000 && cp <= 0x10FFFF);
    if (valid) {
      shown += static_cast<char32_t>(cp);
      continue;
    }
    i = at + 1;
    const unsigned byte = static_cast<unsigned char>(text[at]);
    shown += U"\\x";
    shown += static_cast<char32_t>(kHex[byte >> 4]);
    shown += static_cast<char32_t>(kHex[byte & 0xF]);
  }
  return shown;
}

struct GdiFont::Face {
  FT_Face face = nullptr;
  bool emboldenSynthetic = false;
  bool obliqueSynthetic = false;
  ~Face() {
    if (face) {
      std::lock_guard<std::mutex> lock(LibraryMutex());
      FT_Done_Face(face);
    }
  }

  // Opens a matched file, with the synthetic bold and slant the description asks for and the file
  // lacks; null when it cannot be read.
  static std::unique_ptr<Face> Open(const MatchedFile& file, const GdiLogFont& description) {
    auto opened = std::make_unique<Face>();
    {
      std::lock_guard<std::mutex> lock(LibraryMutex());
      if (!Library() || FT_New_Face(Library(), file.path.c_str(), file.index, &opened->face) != 0) {
        opened->face = nullptr;
        return nullptr;
      }
    }
    opened->emboldenSynthetic = description.weight >= 600 && !file.bold;
    opened->obliqueSynthetic = description.italic && !file.italic;
    return opened;
  }

  bool SetEmPixels(int emPixels) { return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels)) == 0; }
};

GdiFont::GdiFont(const GdiLogFont& description, std::unique_ptr<Face> face, std::string family, int emPixels)
    : m_description(description), m_family(std::move(family)), m_face(std::move(face)), m_emPixels(emPixels) {
  const FT_Size_Metrics& m = m_face->face->size->metrics;
  m_ascent = Ceil26_6(m.ascender);
  m_descent = Ceil26_6(-m.descender);
  if (FT_IS_SCALABLE(m_face->face)) {
    const double scale = m.y_scale / 65536.0 / 64.0;
    m_underlinePosition = std::max(1, static_cast<int>(std::lround(-m_face->face->underline_position * scale)));
    m_underlineThickness =
        std::max(1, static_cast<int>(std::lround(m_face->face->underline_thickness * scale)));
  }
}

GdiFont::~GdiFont() = default;

std::shared_ptr<const GdiFont> GdiFont::Create(const GdiLogFont& description) {
  static std::mutex cacheMutex;
  static std::map<GdiLogFont, std::shared_ptr<const GdiFont>> cache;
  std::lock_guard<std::mutex> cacheLock(cacheMutex);
  auto found = cache.find(description);
  if (found != cache.end()) return found->second;

  MatchedFile file;
  if (!MatchFile(description, file)) return nullptr;
  std::unique_ptr<Face> face = Face::Open(file, description);
  if (!face) return nullptr;
  const FT_Face ft = face->face;
  // Height: negative is the em size; positive the cell, scaled by the face's own ascent + descent.
  int emPixels = 0;
  if (description.height < 0) {
    emPixels = -description.height;
  } else if (description.height > 0) {
    const int cell = ft->ascender - ft->descender;
    emPixels = cell > 0 ? std::max(1, static_cast<int>(std::lround(double(description.height) *
                                                                    ft->units_per_EM / cell)))
                        : description.height;
  } else {
    emPixels = 11;
  }
  if (!face->SetEmPixels(emPixels)) return nullptr;
  std::shared_ptr<const GdiFont> font(new GdiFont(description, std::move(face), file.family, emPixels));
  cache.emplace(description, font);
  return font;
}

const GdiFont::Face* GdiFont::FaceFor(uint32_t codePoint) const {
  const Face* own = m_face.get();
  if (FT_Get_Char_Index(own->face, codePoint) != 0 || IsControl(codePoint)) return own;
  for (const MatchedFile& file : FilesHaving(m_description, codePoint)) {
    auto key = std::make_pair(file.path, file.index);
    auto found = m_fallbackFaces.find(key);
    if (found == m_fallbackFaces.end()) {
      std::unique_ptr<Face> opened = Face::Open(file, m_description);
      if (opened && !opened->SetEmPixels(m_emPixels)) opened.reset();
      found = m_fallbackFaces.emplace(std::move(key), std::move(opened)).first;
    }
    // The file's table of characters is fontconfig's; the face's own says whether it draws it.
    const Face* other = found->second.get();
    if (other && FT_Get_Char_Index(other->face, codePoint) != 0) return other;
  }
  return own;
}

std::shared_ptr<const GdiFont> GdiFont::CreatePointFont(const GdiLogFont& tenthsOfPoint) {
  GdiLogFont d = tenthsOfPoint;
  // Tenths of a point to character pixels, rounded as the screen's scaling does.
  const int64_t tenths = std::abs(int64_t(tenthsOfPoint.height));
  d.height = -static_cast<int32_t>((tenths * kScreenDpi + 360) / 720);
  if (d.height == 0 && tenths != 0) d.height = -1;
  return Create(d);
}

const GdiGlyph& GdiFont::Glyph(uint32_t codePoint) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_glyphs.find(codePoint);
  if (found != m_glyphs.end()) return *found->second;
  auto glyph = std::make_unique<GdiGlyph>();
  // A character the font lacks is drawn from another installed font that has it, at the same em
  // size on the same baseline; the font's own box only when none has it.
  const Face* face = FaceFor(codePoint);
  FT_Face ft = face->face;
  if (FT_Load_Char(ft, codePoint, FT_LOAD_DEFAULT) == 0) {
    FT_GlyphSlot slot = ft->glyph;
    if (face->emboldenSynthetic) FT_GlyphSlot_Embolden(slot);
    if (face->obliqueSynthetic) FT_GlyphSlot_Oblique(slot);
    glyph->advance = Round26_6(slot->advance.x);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = slot->bitmap;
      glyph->left = slot->bitmap_left;
      glyph->top = slot->bitmap_top;
      glyph->width = static_cast<int>(bm.width);
      glyph->rows = static_cast<int>(bm.rows);
      glyph->coverage.resize(size_t(glyph->width) * size_t(glyph->rows));
      for (int y = 0; y < glyph->rows; ++y) {
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < glyph->width; ++x) {
          uint8_t v = 0;
          if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) v = src[x];
          else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          glyph->coverage[size_t(y) * size_t(glyph->width) + size_t(x)] = v;
        }
      }
    }
  }
  const GdiGlyph& result = *glyph;
  m_glyphs.emplace(codePoint, std::move(glyph));
  return result;
}

int GdiFont::TextWidth(const char* text, int length) const {
  int width = 0;
  for (char32_t c : ShownCodePoints(text, length)) width += Glyph(c).advance;
  return width;
}

}  // namespace plat
