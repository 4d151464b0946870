// Characters the interface font lacks are drawn from an installed font that has them: the Greek of
// DejaVu Sans beside the interface font's Latin and Cyrillic, at the interface font's size and on
// its baseline, each glyph as FreeType renders it from that font's file; the box only for a
// character no installed font has. The interface font's own characters and metrics stay its own.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <unistd.h>

#include "platform/GdiDC.h"
#include "platform/GdiFont.h"
#include "tests/support/GlyphMask.h"

namespace {

using testsupport::GlyphMask;

constexpr const char* kTahoma = "/usr/share/wine/fonts/tahoma.ttf";
constexpr const char* kTahomaBold = "/usr/share/wine/fonts/tahomabd.ttf";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Unassigned: no font has it.
constexpr uint32_t kNoFontHasIt = 0x0378;

GlyphMask MaskOf(const plat::GdiGlyph& g) {
  return GlyphMask::Of(g.width, g.rows, [&](int x, int y) { return g.coverage[size_t(y * g.width + x)] != 0; });
}

struct FallbackCase {
  const char* name;
  int weight;
  const char* ownFile;       // the interface face's file
  const char* fallbackFile;  // the file the interface face's missing characters come from
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class InterfaceFontFallback : public testing::TestWithParam<FallbackCase> {
 protected:
  void SetUp() override {
    for (const char* file : {GetParam().ownFile, GetParam().fallbackFile})
      if (::access(file, R_OK) != 0) GTEST_SKIP() << file << " is not installed";
    plat::GdiLogFont d = plat::GetStockFont(plat::GdiStockFont::kDefaultGui);
    d.weight = GetParam().weight;
    font = plat::GdiFont::Create(d);
    ASSERT_TRUE(font);
    ASSERT_EQ(font->GetFamily(), "Tahoma");
    em = -d.height;
  }
  std::shared_ptr<const plat::GdiFont> font;
  int em = 0;
};

TEST_P(InterfaceFontFallback, GreekComesFromAFontThatHasItAndCyrillicStaysTheInterfaceFaces) {
  const GlyphMask box = GlyphMask::FromFile(GetParam().ownFile, em, 0, true);
  ASSERT_GT(box.Count(), 0);
  // Greek, which the interface face lacks: the fallback font's letters, with their own advances.
  for (const char32_t c : std::u32string(U"\u0391\u03A9\u03B1\u03B8\u03AE\u03BB\u03C2")) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    const GlyphMask drawn = MaskOf(font->Glyph(c));
    EXPECT_EQ(drawn, GlyphMask::FromFile(GetParam().fallbackFile, em, c));
    EXPECT_NE(drawn, box);
    EXPECT_GT(font->Glyph(c).advance, 0);
  }
  // Cyrillic and Latin, which it has: its own letters.
  for (const char32_t c : std::u32string(U"\u043F\u0416\u044F\u0431aW\u00E9")) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    EXPECT_EQ(MaskOf(font->Glyph(c)), GlyphMask::FromFile(GetParam().ownFile, em, c));
  }
  // A character that no installed font has is the interface face's box.
  EXPECT_EQ(MaskOf(font->Glyph(kNoFontHasIt)), box);
}

INSTANTIATE_TEST_SUITE_P(Weights, InterfaceFontFallback,
                         testing::Values(FallbackCase{"Regular", 400, kTahoma, kDejaVu},
                                         FallbackCase{"Bold", 700, kTahomaBold, kDejaVuBold}),
                         [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

TEST(InterfaceFontFallbackText, MixedTextKeepsTheInterfaceFontsHeightAndItsOwnAdvances) {
  auto font = plat::GdiFont::Create(plat::GetStockFont(plat::GdiStockFont::kDefaultGui));
  ASSERT_TRUE(font);
  const int height = font->Height();
  const std::string latin = "Panorama ";
  const std::string greek = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1";  // Αθήνα
  const int latinWidth = font->TextWidth(latin.data(), static_cast<int>(latin.size()));
  int greekWidth = 0;
  for (const char32_t c : std::u32string(U"\u0391\u03B8\u03AE\u03BD\u03B1")) greekWidth += font->Glyph(c).advance;
  const std::string mixed = latin + greek;
  EXPECT_EQ(font->TextWidth(mixed.data(), static_cast<int>(mixed.size())), latinWidth + greekWidth);
  EXPECT_EQ(font->Height(), height);
  // Painted, the Greek letters are not boxes: the row holds none of the box's shapes.
  auto store = plat::GdiBitmap::Create(200, 30);
  store->Fill(0xFFFFFF);
  plat::GdiDC dc(store.get());
  dc.SelectFont(font);
  dc.SetBkMode(plat::kBkTransparent);
  dc.SetTextColor(0);
  dc.TextOut(2, 2, greek.data(), static_cast<int>(greek.size()));
  auto boxes = plat::GdiBitmap::Create(200, 30);
  boxes->Fill(0xFFFFFF);
  plat::GdiDC boxDc(boxes.get());
  boxDc.SelectFont(font);
  boxDc.SetBkMode(plat::kBkTransparent);
  boxDc.SetTextColor(0);
  const std::string noneHaveThem = "\xCD\xB8\xCD\xB8\xCD\xB8\xCD\xB8\xCD\xB8";  // five U+0378
  boxDc.TextOut(2, 2, noneHaveThem.data(), static_cast<int>(noneHaveThem.size()));
  int differing = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x) differing += store->Pixel(x, y) != boxes->Pixel(x, y);
  EXPECT_GT(differing, 60);
}

}  // namespace
