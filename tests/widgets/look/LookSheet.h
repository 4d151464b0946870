#pragma once
// An off-screen sheet to draw looks on: a white pixel store, a device context over it and the
// drawing object the looks receive, with readers of the painted pixels.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "image/CtbPixelTypes.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "platform/GdiResources.h"
#include "ui/Ctx2DDraw.h"

namespace looktest {

const CtbColor kWhite(255, 255, 255);

struct Sheet {
  std::unique_ptr<plat::GdiBitmap> store;
  plat::GdiDC dc;
  Ctx2DDraw draw;
  uint32_t fill;
  explicit Sheet(int width = 64, int height = 48, uint32_t background = 0xFFFFFF)
      : store(plat::GdiBitmap::Create(width, height)), dc(store.get()), fill(background) {
    store->Fill(background);
    draw.SetTarget(&dc);
  }
  CtbColor At(int x, int y) const {
    const uint32_t p = store->Pixel(x, y);
    return CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // How many pixels of a rectangle have the colour.
  int Count(int left, int top, int right, int bottom, const CtbColor& color) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += At(x, y) == color;
    return n;
  }
  int CountAll(const CtbColor& color) const { return Count(0, 0, store->Width(), store->Height(), color); }
  // Every pixel of the sheet still has the colour it was filled with.
  bool Blank() const {
    for (int y = 0; y < store->Height(); ++y)
      for (int x = 0; x < store->Width(); ++x)
        if (store->Pixel(x, y) != fill) return false;
    return true;
  }
  // A picture of a part of the sheet, one character a pixel, from a legend of colours.
  template <typename Legend>
  std::string Picture(int left, int top, int right, int bottom, Legend legend) const {
    std::string text;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) text += legend(At(x, y));
      text += '\n';
    }
    return text;
  }
};

// System colours that tell the parts of a drawing apart, for the length of a test; the sheet's
// background (kUntouched) is none of them. Each has a letter for pictures of the sheet.
const uint32_t kUntouched = 0x00FF00;
class DistinctColours {
 public:
  DistinctColours() {
    Set(plat::kColorBtnFace, 192, 192, 192);       // F
    Set(plat::kColor3dLight, 224, 224, 224);       // L
    Set(plat::kColorBtnHighlight, 255, 255, 255);  // H
    Set(plat::kColorBtnShadow, 128, 128, 128);     // S
    Set(plat::kColor3dDkShadow, 64, 64, 64);       // D
    Set(plat::kColorWindow, 250, 250, 250);        // W
    Set(plat::kColorWindowText, 16, 16, 16);       // X
    Set(plat::kColorBtnText, 0, 0, 0);             // T
    Set(plat::kColorGrayText, 160, 160, 160);      // G
    Set(plat::kColorHighlight, 0, 0, 160);         // B
    Set(plat::kColorHighlightText, 255, 255, 0);   // Y
  }
  ~DistinctColours() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) plat::SetSysColor(it->first, it->second);
  }
  static char Letter(const CtbColor& c) {
    struct { uint8_t v; char letter; } greys[] = {{192, 'F'}, {224, 'L'}, {255, 'H'}, {128, 'S'}, {64, 'D'},
                                                  {250, 'W'}, {16, 'X'}, {0, 'T'}, {160, 'G'}};
    if (c == CtbColor(0, 255, 0)) return '.';
    if (c == CtbColor(0, 0, 160)) return 'B';
    if (c == CtbColor(255, 255, 0)) return 'Y';
    if (c.red == c.green && c.green == c.blue)
      for (const auto& g : greys)
        if (g.v == c.red) return g.letter;
    return '?';
  }

 private:
  void Set(int index, uint8_t r, uint8_t g, uint8_t b) {
    m_saved.emplace_back(index, plat::GetSysColor(index));
    plat::SetSysColor(index, plat::MakeColorRef(r, g, b));
  }
  std::vector<std::pair<int, plat::ColorRef>> m_saved;
};

}  // namespace looktest

inline void PrintTo(const CtbColor& c, std::ostream* os) {
  *os << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}
