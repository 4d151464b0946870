// The passive widgets: progress bar, picture, separator and static text label (its letters in any
// script painted as the letters, not as boxes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "platform/GdiFont.h"
#include "tests/support/GlyphMask.h"
#include "tests/support/WidgetDriver.h"
#include "widgets/CtwLayout.h"
#include "widgets/CtwPicture.h"
#include "widgets/CtwProgressCtrl.h"
#include "widgets/CtwSeparator.h"
#include "widgets/CtwStatic.h"

namespace {

using testsupport::WidgetDriver;

constexpr int kValueId = 5000301;

class PassiveTest : public ::testing::Test {
 protected:
  // The order matters: the answer has to be in place before the announcement makes bound widgets
  // read it, and the pump then paints, so that pixels can be checked as soon as this returns.
  void ServerHolds(int id, std::function<void(CtbDataControl&)> fill) {
    ui.Data().Answer(id, std::move(fill));
    ui.Data().Announce(id);
    ui.Pump();
  }
  WidgetDriver ui;
};

// ---- Progress bar ----

class ProgressTest : public PassiveTest {
 protected:
  void SetUp() override {
    bar = new CtwProgressCtrl();
    // 205 wide: a bar area of 200 pixels inside the frame.
    ASSERT_TRUE(bar->Create(&ui.Host(), CtbRect(10, 10, 215, 30), 3));
    ui.Pump();
  }
  // Filled pixels along the middle row of the bar area.
  int Filled() { return ui.CountPixels(*bar, CtbRect(2, 10, 202, 11), ui.LookColor(3)); }
  CtwProgressCtrl* bar = nullptr;
};

TEST_F(ProgressTest, ThePositionFillsItsShareOfTheBarAndAnEqualPositionDoesNotRedraw) {
  EXPECT_EQ(Filled(), 0);
  // On the standard range of 0 to 100, a position of 50 fills half of the 200 pixels.
  bar->SetPosition(50);
  ui.Pump();
  EXPECT_EQ(Filled(), 100);
  bar->SetPosition(50);
  // Looks at the pending paint before any pump, since a pump would clear it and hide whether the
  // call had asked for a redraw.
  EXPECT_FALSE(bar->GetWindow()->NeedsPaint());
  bar->SetPosition(100);
  EXPECT_TRUE(bar->GetWindow()->NeedsPaint());
  ui.Pump();
  EXPECT_EQ(Filled(), 200);
  bar->SetRange(0, 400);  // no redraw of its own
  EXPECT_FALSE(bar->GetWindow()->NeedsPaint());
}

// The fill function plays the server's answer for the bound id; the expected count is measured
// from a bar that already stands at 10.
struct ProgressValueCase {
  const char* name;
  std::function<void(CtbDataControl&)> fill;
  int filled;  // of 200
};

class ProgressValues : public ProgressTest, public ::testing::WithParamInterface<ProgressValueCase> {};

TEST_P(ProgressValues, TheBoundValueAndRangeSetTheFill) {
  // A start other than zero makes "keeps the position" visible: with no value in the answer, 10 of
  // 100 still fills 20 pixels, whereas a reset bar would show 0.
  bar->SetPosition(10);
  bar->Bind(kValueId);
  ServerHolds(kValueId, GetParam().fill);
  EXPECT_EQ(Filled(), GetParam().filled);
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

// The fill is the value's share of its range times 200: 30 of 60 gives 100, 25 of 100 gives 50,
// 0.25 of 1.0 gives 50. A range whose minimum lies above its maximum gives an empty bar and no
// negative length.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressValues,
    ::testing::Values(ProgressValueCase{"IntWithIntRange",
                                        [](CtbDataControl& c) {
                                          c.SetInt(30);
                                          c.SetIntRange(0, 60);
                                        },
                                        100},
                      ProgressValueCase{"IntOnTheStandardRange", [](CtbDataControl& c) { c.SetInt(25); }, 50},
                      ProgressValueCase{"DoubleWithRealRange",
                                        [](CtbDataControl& c) {
                                          c.SetDouble(0.25);
                                          c.SetRealRange(0.0, 1.0);
                                        },
                                        50},
                      ProgressValueCase{"RangeAloneKeepsThePosition",
                                        [](CtbDataControl& c) {
                                          c.SetInt(10);
                                          c.SetIntRange(0, 20);
                                        },
                                        100},
                      ProgressValueCase{"NoValueKeepsThePosition",
                                        [](CtbDataControl& c) { c.SetUnanswered(false); }, 20},
                      ProgressValueCase{"InvertedRangeShowsNothing",
                                        [](CtbDataControl& c) {
                                          c.SetInt(5);
                                          c.SetIntRange(10, 0);
                                        },
                                        0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressTest, AVerticalBarFillsFromTheBottom) {
  auto* v = new CtwProgressCtrl();
  ASSERT_TRUE(v->Create(&ui.Host(), CtbRect(300, 10, 320, 214), 4));
  v->SetOrientation(CtwProgressCtrl::kVertical);
  v->SetPosition(25);
  ui.Pump();
  // The bar area runs from 2 to 202: the lowest quarter is filled.
  EXPECT_EQ(ui.CountPixels(*v, CtbRect(8, 2, 9, 202), ui.LookColor(3)), 50);
  EXPECT_EQ(ui.Pixel(*v, 8, 201), ui.LookColor(3));
  EXPECT_NE(ui.Pixel(*v, 8, 2), ui.LookColor(3));
}

TEST_F(ProgressTest, AdjustSizeKeepsTheLengthAndTakesTheLooksThickness) {
  bar->AdjustSize();
  // Only the thickness comes from the look: 20 normally and 18 with the small style, while the
  // length of 205 is left alone.
  EXPECT_EQ(bar->GetClientSize(), CtbSize(205, 20));
  bar->ModifyStyle(0, kCtwSmall);
  bar->AdjustSize();
  EXPECT_EQ(bar->GetClientSize(), CtbSize(205, 18));
  bar->SetOrientation(CtwProgressCtrl::kVertical);
  bar->AdjustSize();
  // After the turn the length is the height, which is 18 from the step before, and the width takes
  // the thickness of 18. The earlier 205 is not carried over.
  EXPECT_EQ(bar->GetClientSize(), CtbSize(18, 18));
  EXPECT_FALSE(bar->AcceptsFocus());
}

// ---- Picture ----

struct FitCase {
  const char* name;
  CtbRect source, target, expected;
};

class FitRects : public ::testing::TestWithParam<FitCase> {};

// FitRect is called on the class with plain rectangles, so neither a window nor an image is
// needed.
TEST_P(FitRects, KeepTheProportionsCentredAcross) {
  EXPECT_EQ(CtwPicture::FitRect(GetParam().source, GetParam().target), GetParam().expected);
}

// The source is scaled to the tighter side and the leftover is halved, rounding down. Taller: 50
// by 100 into 100 by 50 gives 25 by 50, the leftover 75 / 2 is 37, so left is 10 + 37 = 47.
// ThirdsTruncate: 3 by 1 gives 100 by 33, the leftover 67 / 2 is 33, so it runs from 33 to 66. If
// either rectangle is empty the target comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitRects,
    ::testing::Values(FitCase{"Wider", CtbRect(0, 0, 200, 100), CtbRect(0, 0, 100, 100), CtbRect(0, 25, 100, 75)},
                      FitCase{"Taller", CtbRect(0, 0, 50, 100), CtbRect(10, 10, 110, 60), CtbRect(47, 10, 72, 60)},
                      FitCase{"SameShape", CtbRect(0, 0, 30, 20), CtbRect(5, 5, 65, 45), CtbRect(5, 5, 65, 45)},
                      FitCase{"ThirdsTruncate", CtbRect(0, 0, 3, 1), CtbRect(0, 0, 100, 100), CtbRect(0, 33, 100, 66)},
                      FitCase{"EmptySource", CtbRect(0, 0, 0, 10), CtbRect(0, 0, 50, 50), CtbRect(0, 0, 50, 50)},
                      FitCase{"EmptyTarget", CtbRect(0, 0, 10, 10), CtbRect(0, 0, 0, 50), CtbRect(0, 0, 0, 50)}),
    [](const auto& info) { return std::string(info.param.name); });

class PictureWidgetTest : public PassiveTest {
 protected:
  // The picture's window is left to the tests, because one of them has to change the style before
  // creation.
  void SetUp() override {
    image = std::make_unique<CtbImageT<CtbColor>>(200, 100, true);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) image->Row(y)[x] = kRed;
    picture = new CtwPicture();
  }
  static inline const CtbColor kRed{220, 10, 10};
  std::unique_ptr<CtbImageT<CtbColor>> image;
  CtwPicture* picture = nullptr;
};

TEST_F(PictureWidgetTest, AWideImageIsDrawnAcrossTheMiddleAndTheBandsAreErased) {
  picture->ModifyStyle(0x10, 0);  // no frame
  ASSERT_TRUE(picture->Create(&ui.Host(), CtbRect(50, 50, 150, 150), 5));
  // Something else on screen first, so that the erase shows.
  ui.Pump();
  // The widget gets a bare pointer and the fixture keeps the image, which therefore has to stay
  // alive as long as the picture may paint.
  picture->SetImage(image.get());
  picture->Invalidate();
  ui.Pump();
  // The image of 200 by 100 is halved to 100 by 50 and centred in 100 rows, so it covers rows 25
  // to 75 and leaves a band of 25 above and below.
  EXPECT_EQ(ui.CountPixels(*picture, CtbRect(0, 25, 100, 75), kRed), 100 * 50);
  EXPECT_EQ(ui.CountPixels(*picture, CtbRect(0, 0, 100, 25), ui.LookColor(12)), 100 * 25);
  EXPECT_EQ(ui.CountPixels(*picture, CtbRect(0, 75, 100, 100), ui.LookColor(12)), 100 * 25);
}

TEST_F(PictureWidgetTest, TheSunkenFrameHugsTheImage) {
  // The window is 104 square, so that after 2 pixels of frame on each side the picture again has
  // 100 by 100 to fit into.
  ASSERT_TRUE(picture->Create(&ui.Host(), CtbRect(50, 50, 154, 154), 5));
  picture->SetImage(image.get());
  picture->Invalidate();
  ui.Pump();
  // Inside a 2-pixel frame: 100 by 50 at (2, 27); the frame round it, not round the window.
  EXPECT_EQ(ui.CountPixels(*picture, CtbRect(2, 27, 102, 77), kRed), 100 * 50);
  // The image starts at (2, 27), and the frame lies 2 pixels outside it, so its outer corner is at
  // (0, 25).
  EXPECT_EQ(ui.Pixel(*picture, 0, 25), ui.LookColor(19));  // the frame's outer top-left
  EXPECT_EQ(ui.Pixel(*picture, 0, 0), ui.LookColor(12));   // the window's corner is only erased
  // The sunken frame is part of the widget's own painting and isn't reported as a window frame.
  EXPECT_EQ(picture->GetFrameWidth(), 0);
}

TEST_F(PictureWidgetTest, WithoutAnImageTheWholeBackgroundIsErased) {
  ASSERT_TRUE(picture->Create(&ui.Host(), CtbRect(50, 50, 150, 150), 5));
  ui.Pump();
  // The frame style is still set here, yet the whole window has the background colour: with no
  // image there is nothing for a frame to surround.
  EXPECT_EQ(ui.CountPixels(*picture, CtbRect(0, 0, 100, 100), ui.LookColor(12)), 100 * 100);
  EXPECT_FALSE(picture->AcceptsFocus());
}

TEST_F(PictureWidgetTest, TheBoundIntIsKeptAndMinusOneWhileUnanswered) {
  ASSERT_TRUE(picture->Create(&ui.Host(), CtbRect(50, 50, 150, 150), 5));
  picture->Bind(kValueId);
  ServerHolds(kValueId, [](CtbDataControl& c) { c.SetInt(4); });
  EXPECT_EQ(picture->GetValue(), 4);
  ui.Data().Forget(kValueId);
  ui.Data().Announce(kValueId);
  ui.Pump();
  // A withdrawn answer replaces the stored 4 with -1, so an old value can't be mistaken for a
  // current one.
  EXPECT_EQ(picture->GetValue(), -1);
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

// ---- Separator ----

class SeparatorTest : public PassiveTest {
 protected:
  CtwSeparator* Make(const CtbRect& r, const char* name = "") {
    auto* s = new CtwSeparator();
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and can't be used in
    // a function that returns a pointer. Each call uses up one id, which keeps several separators
    // in one test apart.
    EXPECT_TRUE(s->Create(kCtwVisible, &ui.Host(), CtbString(name), r, next++));
    ui.Pump();
    return s;
  }
  int next = 20;
};

struct EtchCase {
  const char* name;
  int width, height;
  bool horizontal;
};

class SeparatorEtches : public SeparatorTest, public ::testing::WithParamInterface<EtchCase> {};

// The etch is a shadow line with a highlight line right after it, both 4 pixels shorter than the
// side they run along. For 100 by 6 the shadow is on row (6 - 1) / 2 = 2 and the highlight on row
// 3, with 96 pixels each. For 40 by 40 the sides are equal, and the line lies on row 19.
TEST_P(SeparatorEtches, TheLineFollowsTheLongerSideASquareIsHorizontal) {
  const EtchCase& c = GetParam();
  CtwSeparator* s = Make(CtbRect(10, 10, 10 + c.width, 10 + c.height));
  const CtbColor shadow = ui.LookColor(19), highlight = ui.LookColor(18);
  if (c.horizontal) {
    const int y = (c.height - 1) / 2;
    EXPECT_EQ(ui.CountPixels(*s, CtbRect(0, y, c.width, y + 1), shadow), c.width - 4);
    EXPECT_EQ(ui.CountPixels(*s, CtbRect(0, y + 1, c.width, y + 2), highlight), c.width - 4);
  } else {
    const int x = (c.width - 1) / 2;
    EXPECT_EQ(ui.CountPixels(*s, CtbRect(x, 0, x + 1, c.height), shadow), c.height - 4);
    EXPECT_EQ(ui.CountPixels(*s, CtbRect(x + 1, 0, x + 2, c.height), highlight), c.height - 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SeparatorEtches,
                         ::testing::Values(EtchCase{"Wide", 100, 6, true}, EtchCase{"Tall", 6, 100, false},
                                           EtchCase{"Square", 40, 40, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CaptionCase {
  const char* name;
  int alignment;
  CtbRect expected;  // in the separator 200 by 20 at the origin of its client area
};

class SeparatorCaptions : public SeparatorTest, public ::testing::WithParamInterface<CaptionCase> {};

// "Options" has 7 characters, so its text counts as 49 pixels. At either end the caption is 3
// wider, 52, and runs from 148 to 200 on the right. In the centre it is 6 wider, 55, and starts at
// (200 - 55) / 2, rounded down to 72. The remaining alignment takes the full width.
TEST_P(SeparatorCaptions, TheCaptionIsSevenPixelsACharacterAndFifteenHigh) {
  CtwSeparator* s = Make(CtbRect(10, 10, 210, 30), "Options");
  s->SetCaptionAlignment(GetParam().alignment);
  CtwWidget* caption = s->GetCaptionWidget();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetId(), CtwSeparator::kCaptionId);
  EXPECT_EQ(caption->GetName(), CtbString("Options"));
  // The caption is a child window, so its rectangle is relative to the separator and not to the
  // host.
  const plat::GdiBox& r = caption->GetWindow()->GetRect();
  EXPECT_EQ(CtbRect(r.left, r.top, r.right, r.bottom), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeparatorCaptions,
                         ::testing::Values(CaptionCase{"Centre", 4, CtbRect(72, 0, 127, 15)},
                                           CaptionCase{"Left", 0, CtbRect(0, 0, 52, 15)},
                                           CaptionCase{"Right", 2, CtbRect(148, 0, 200, 15)},
                                           CaptionCase{"Other", 1, CtbRect(0, 0, 200, 15)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeparatorTest, TheCaptionShowsTheNameAndFollowsTheSmallStyle) {
  CtwSeparator* s = Make(CtbRect(10, 10, 210, 30), "Options");
  CtwWidget* caption = s->GetCaptionWidget();
  // A low bound is enough to show that text was painted; the exact number of pixels would depend
  // on the font.
  EXPECT_GT(ui.CountPixels(*caption, CtbRect(0, 0, 55, 15), ui.LookColor(14)), 10);
  EXPECT_FALSE(caption->HasStyle(kCtwSmall));
  // ModifyStyle takes the styles to remove first and those to add second, so this call adds the
  // small style and the next one removes it.
  s->ModifyStyle(0, kCtwSmall);
  EXPECT_TRUE(caption->HasStyle(kCtwSmall));
  s->ModifyStyle(kCtwSmall, 0);
  EXPECT_FALSE(caption->HasStyle(kCtwSmall));
  // Without a name there is no caption.
  EXPECT_EQ(Make(CtbRect(10, 50, 210, 56))->GetCaptionWidget(), nullptr);
}

TEST_F(SeparatorTest, AdjustSizeGrowsToHoldTheCaption) {
  CtwSeparator* s = Make(CtbRect(10, 10, 40, 16), "Options");
  const CtbSize text = s->GetCaptionWidget()->GetTextSize();
  s->AdjustSize();  // the caption fits its text, then the separator holds it
  // The separator starts at 30 by 6, and each side becomes the larger of the old length and the
  // text plus 2, so adjusting never makes it smaller than it was.
  EXPECT_EQ(s->GetClientSize(), CtbSize(std::max(30, text.cx + 2), std::max(6, text.cy + 2)));
}

TEST_F(SeparatorTest, InAFlowLayoutItTakesItsSizeAcrossTheRow) {
  auto* owner = new CtwWidget();
  ASSERT_TRUE(owner->Create(&ui.Host(), CtbRect(0, 0, 300, 200), 40));
  auto* layout = new CtwLayout(0, 0, 0, false, true);
  owner->SetLayout(layout);
  // The two are joined in both directions: the widget is given its layout and the layout its
  // owner.
  layout->SetOwner(owner);
  auto* a = new CtwWidget();
  ASSERT_TRUE(a->Create(owner, CtbRect(0, 0, 50, 20), 1));
  auto* s = new CtwSeparator();
  ASSERT_TRUE(s->Create(kCtwVisible | kCtwTabChild, owner, CtbString(), CtbRect(0, 0, 1, 1), 2));
  // Sets only the extent along the row; the 1 by 1 from creation is replaced on both sides once
  // the layout has run.
  s->SetSize(8);
  auto* b = new CtwWidget();
  ASSERT_TRUE(b->Create(owner, CtbRect(0, 0, 50, 20), 3));
  layout->LayoutToWidth(300);
  EXPECT_EQ(s->GetClientSize(), CtbSize(8, 20));
  // The first widget takes 50 and the separator 8, with no gap between them, so the next one
  // starts at 58. The separator's height of 20 comes from its neighbours in the row.
  EXPECT_EQ(b->GetWindow()->GetRect().left, 58);
  EXPECT_EQ(s->GetSize(), 8);
}

// ---- Static text ----

TEST_F(PassiveTest, AStaticLabelShowsTheTextOfItsIdAndNothingWhileUnanswered) {
  auto* label = new CtwStaticString();
  ASSERT_TRUE(label->Create(&ui.Host(), CtbString("before"), CtbRect(10, 10, 200, 30), 6));
  label->Bind(kValueId);
  ServerHolds(kValueId, [](CtbDataControl& c) { c.SetString(CtbString("Rendering")); });
  EXPECT_EQ(label->GetName(), CtbString("Rendering"));
  EXPECT_GT(ui.CountPixels(*label, CtbRect(0, 0, 190, 20), ui.LookColor(14)), 10);
  ui.Data().Forget(kValueId);
  ui.Data().Announce(kValueId);
  ui.Pump();
  // Withdrawing the answer empties the name and doesn't bring back "before", the text given at
  // creation.
  EXPECT_EQ(label->GetName(), CtbString());
  EXPECT_EQ(ui.CountPixels(*label, CtbRect(0, 0, 190, 20), ui.LookColor(14)), 0);
  EXPECT_TRUE(ui.Data().GetSent().empty());
  EXPECT_FALSE(label->AcceptsFocus());
}

TEST_F(PassiveTest, AStaticFitsItsNamePlusTwoPixels) {
  auto* label = new CtwStaticString();
  // Created at 1 by 1, so the size checked afterwards can only come from AdjustSize.
  ASSERT_TRUE(label->Create(&ui.Host(), CtbString("Quality:"), CtbRect(10, 10, 11, 11), 6));
  const CtbSize text = label->GetTextSize();
  label->AdjustSize();
  EXPECT_EQ(label->GetClientSize(), CtbSize(text.cx + 2, text.cy + 2));
}

// A label of a Greek and a Cyrillic name: each letter painted is that letter as FreeType renders it
// from the font that has it (the interface face for Cyrillic and Latin, DejaVu Sans for Greek,
// which the interface face lacks), and not the interface face's box.
TEST_F(PassiveTest, ALabelPaintsGreekAndCyrillicLettersNotBoxes) {
  const char* tahoma = "/usr/share/wine/fonts/tahoma.ttf";
  const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The masks are rendered from these two font files, so on a machine without them the test is
  // skipped and doesn't fail.
  for (const char* file : {tahoma, dejavu})
    if (::access(file, R_OK) != 0) GTEST_SKIP() << file << " is not installed";
  // In GDI a negative font height gives the size of the em and not of the whole line, so changing
  // the sign yields the size FreeType needs.
  const int em = -plat::GetStockFont(plat::GdiStockFont::kDefaultGui).height;
  const testsupport::GlyphMask box = testsupport::GlyphMask::FromFile(tahoma, em, 0, true);
  // The same letter in two forms: UTF-8 for the label's name and a code point for the reference
  // glyph, along with the font that is expected to supply it.
  struct Letter {
    const char* utf8;
    char32_t character;
    const char* file;
  };
  const Letter letters[] = {{"W", U'W', tahoma},
                            {"\xCE\xA9", U'\u03A9', dejavu},  // Ω
                            {"\xCE\xBB", U'\u03BB', dejavu},  // λ
                            {"\xCE\xAE", U'\u03AE', dejavu},  // ή
                            {"\xD0\x96", U'\u0416', tahoma},  // Ж
                            {"\xD0\xBF", U'\u043F', tahoma}}; // п
  auto* label = new CtwStaticString();
  ASSERT_TRUE(label->Create(&ui.Host(), CtbString(""), CtbRect(10, 10, 60, 40), 6));
  const CtbColor ink = ui.LookColor(14);
  for (const Letter& letter : letters) {
    SCOPED_TRACE(letter.utf8);
    label->SetName(CtbString(letter.utf8));
    label->Redraw(nullptr);
    ui.Pump();
    // The bottom right corner of the label of 50 by 30 stands for the background. The assertion
    // after it stops the test if that pixel turns out to be ink, since the mask would then be
    // inverted.
    const CtbColor background = ui.Pixel(*label, 49, 29);
    ASSERT_NE(background, ink);
    // A pixel that differs from the background in any way counts as painted, so softened edges of
    // a letter belong to its mask as well.
    const testsupport::GlyphMask painted =
        testsupport::GlyphMask::Of(50, 30, [&](int x, int y) { return ui.Pixel(*label, x, y) != background; });
    EXPECT_EQ(painted, testsupport::GlyphMask::FromFile(letter.file, em, letter.character));
    // Checked besides the match, so that a reference glyph which itself came out as the box can't
    // let the test pass.
    EXPECT_NE(painted, box);
  }
  // The whole names, painted: the Greek one is not a row of boxes.
  label->SetName(CtbString("\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"));  // Αθήνα
  label->Redraw(nullptr);
  ui.Pump();
  EXPECT_GT(ui.CountPixels(*label, CtbRect(0, 0, 50, 30), ink), 10);
}

}  // namespace
