// Skin files: the input is a skin's ".uis" text, read from a skins folder that holds a few bitmaps
// the skin can name (F\cells.bmp, F\bar.bmp, F\dot.bmp, F\clear.bmp). Whatever the text says,
// reading it and drawing every part of the look through it over rectangles of many sizes and
// places must not fault, and a skin the look calls usable must have margins that fit the cells of
// every bitmap it names.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "tests/fuzz/FuzzInput.h"
#include "ui/CtbBitmapInfo.h"
#include "ui/CtbBitmapList.h"
#include "ui/CtwSliderInfo.h"
#include "ui/Ctx2DDraw.h"
#include "widgets/look/ClfSkinLAF.h"

namespace {

// A 24-bit bottom-up BMP whose pixel (x, y) is given by the function.
template <typename Pixel>
std::string BmpBytes(int width, int height, Pixel pixel) {
  const int rowBytes = (width * 3 + 3) & ~3;
  std::string data;
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = pixel(x, y);
      row += static_cast<char>(rgb & 0xFF);
      row += static_cast<char>((rgb >> 8) & 0xFF);
      row += static_cast<char>((rgb >> 16) & 0xFF);
    }
    row.resize(rowBytes, '\0');
    data += row;
  }
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string file = "BM" + u32(54 + data.size()) + u32(0) + u32(54);
  file += u32(40) + u32(width) + u32(height) + u16(1) + u16(24) + u32(0) + u32(data.size()) + u32(2835) +
          u32(2835) + u32(0) + u32(0);
  return file + data;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

// The harness's skins folder with its bitmaps, made once and removed at exit.
class SkinsFolder {
 public:
  SkinsFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/velquin-fuzz-skins-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    m_root = pattern + "/";
    std::filesystem::create_directories(m_root + "F");
    // Five cells of 10 x 10, each a border around a middle of another colour.
    WriteFile(m_root + "F/cells.bmp", BmpBytes(50, 10, [](int x, int y) -> uint32_t {
                const bool border = x % 10 < 2 || x % 10 > 7 || y < 2 || y > 7;
                return border ? 0xFF0000u : 0x00FF00u + static_cast<uint32_t>(x / 10);
              }));
    // The scroll bar's 23 cells of 17 x 17, arrows and grips.
    WriteFile(m_root + "F/bar.bmp", BmpBytes(23 * 17, 17, [](int x, int y) -> uint32_t {
                return static_cast<uint32_t>((x / 17) * 10) << 8 | static_cast<uint32_t>(y * 15);
              }));
    // A picture with magenta holes, and one of a single pixel.
    WriteFile(m_root + "F/dot.bmp", BmpBytes(12, 13, [](int x, int y) -> uint32_t {
                return (x + y) % 3 == 0 ? 0xFF00FFu : 0x0000C0u;
              }));
    WriteFile(m_root + "F/clear.bmp", BmpBytes(1, 1, [](int, int) -> uint32_t { return 0x808080u; }));
    ClfSkinLAF::SetSkinsFolder(CtbString(m_root));
  }
  ~SkinsFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  SkinsFolder(const SkinsFolder&) = delete;
  SkinsFolder& operator=(const SkinsFolder&) = delete;
  std::string SkinFile() const { return m_root + "F/F.uis"; }

 private:
  std::string m_root;
};

SkinsFolder& Folder() {
  static SkinsFolder folder;
  return folder;
}

// A usable skin's margins fit the cells of each bitmap it names, counted without overflow.
void CheckUsableMargins(ClfSkinLAF& skin) {
  for (int id = kSkinButton; id <= kSkinRadioButton; ++id) {
    const ClfSkinElement* e = skin.GetElement(id);
    if (!e || !e->named) continue;
    const CtbBitmapList* bitmap = skin.GetBitmap(e->info.get());
    const CtbImageT<CtbColor>* image = bitmap ? bitmap->GetImage() : nullptr;
    if (!image || e->cells < 1) std::abort();
    const int64_t cellWidth = image->GetWidth() / e->cells;
    if (e->left < 0 || e->right < 0 || e->top < 0 || e->bottom < 0) std::abort();
    if (int64_t{e->left} + e->right > cellWidth || int64_t{e->top} + e->bottom > image->GetHeight()) std::abort();
  }
}

void DrawEverything(ClfSkinLAF& skin) {
  auto store = plat::GdiBitmap::Create(64, 48);
  if (!store) std::abort();
  plat::GdiDC dc(store.get());
  Ctx2DDraw draw;
  draw.SetTarget(&dc);
  // Whole, small, overhanging the sheet, one pixel, and turned inside out.
  static const CtbRect kPlaces[] = {CtbRect(0, 0, 64, 48), CtbRect(5, 6, 18, 19), CtbRect(-20, -20, 90, 70),
                                    CtbRect(3, 3, 4, 4), CtbRect(40, 30, 30, 20)};
  const int states[] = {0, ClfLookAndFeel::kStateEnabled,
                        ClfLookAndFeel::kStateEnabled | ClfLookAndFeel::kStatePressed | ClfLookAndFeel::kStateChecked};
  for (const CtbRect& r : kPlaces) {
    for (int id = kSkinButton; id <= kSkinRadioButton; ++id) {
      for (int cell : {-1, 0, 1, 4, 16, 21, 23}) skin.DrawElement(draw, id, cell, r.left, r.top, r.Width(), r.Height());
    }
    for (int state : states) {
      for (int kind : {0, int{ClfLookAndFeel::kButtonCheck}, int{ClfLookAndFeel::kButtonRadio}}) {
        skin.DrawButton(draw, r, CtbString(), state, kind, nullptr, 4, 0, false);
      }
      for (int orientation : {0, 1}) {
        CtwSliderInfo bar;
        bar.orientation = orientation;
        bar.margin = 2;
        skin.DrawScrollThumb(draw, r.left, r.top, r.Width(), r.Height(), state, bar);
        skin.DrawScrollTrack(draw, r, CtbRect(r.left + 3, r.top, r.right + 3, r.bottom), state, bar, true);
        skin.DrawSliderChannel(draw, r.left, r.top, r.Width(), r.Height(), state, bar);
        skin.DrawSliderThumb(draw, r.left, r.top, r.Width(), r.Height(), state, bar);
      }
      for (int direction = 0; direction < 4; ++direction) skin.DrawScrollArrow(draw, r, direction, state);
      skin.DrawTab(draw, r, state, CtbString(), nullptr, 4, 0, 0);
    }
    skin.DrawTabPageBackground(draw, r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SkinsFolder& folder = Folder();
  WriteFile(folder.SkinFile(), std::string(reinterpret_cast<const char*>(data), size));
  ClfSkinLAF skin("F");
  if (skin.IsUsable()) CheckUsableMargins(skin);
  DrawEverything(skin);
  return 0;
}
