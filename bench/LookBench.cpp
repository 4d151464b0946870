// Drawing through the looks: every part of every look at the size a wizard page gives it, and a
// full 600 x 480 page of classic parts (buttons, check boxes, radio buttons, edit fields, scroll
// bars, sliders, progress bars, separators, group boxes). A page must paint well within one frame
// (16 ms) on one core.
//
// Figures of a Release build on the shared 8-core machine under heavy load (medians of three
// runs, CPU time): every part once, classic 131 us, skin 257 us (nine-grid cells with magenta
// transparency), branded 18 us; the classic 600 x 480 page 0.41 ms, about 40 times within a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/CtbString.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtwSliderInfo.h"
#include "ui/Ctx2DDraw.h"
#include "widgets/look/ClfSkinLAF.h"
#include "widgets/look/ClfTamblorLAF.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

constexpr int kPageWidth = 600;
constexpr int kPageHeight = 480;
constexpr int kEnabled = ClfLookAndFeel::kStateEnabled;

struct Page {
  std::unique_ptr<plat::GdiBitmap> store = plat::GdiBitmap::Create(kPageWidth, kPageHeight);
  plat::GdiDC dc{store.get()};
  Ctx2DDraw draw;
  Page() {
    store->Fill(0xD4D0C8);
    draw.SetTarget(&dc);
  }
};

std::string SampleSkins() { return std::string(VELQUIN_SOURCE_DIR) + "/tests/widgets/look/data/skins/"; }

// Every part a look draws, once, at its usual size, spread over the page.
void DrawEveryPart(ClfLookAndFeel& look, Ctb2DDraw& draw) {
  const CtbString label("Panorama"), empty;
  CtwSliderInfo horizontal, vertical, slider;
  horizontal.orientation = 1;
  horizontal.maximum = 100;
  horizontal.pageStep = 20;
  vertical = horizontal;
  vertical.orientation = 0;
  slider.orientation = 1;
  slider.margin = 2;
  look.DrawFrame(draw, 0, 0, 120, 21, ClfLookAndFeel::kStateSunken | kEnabled);
  look.DrawEditText(draw, CtbRect(2, 2, 118, 19), label, 1, kEnabled | ClfLookAndFeel::kStateFocused, 2, 5, 0);
  look.DrawButton(draw, CtbRect(130, 0, 205, 23), label, kEnabled | ClfLookAndFeel::kStateFace, 0, nullptr, 4, 0,
                  false);
  look.DrawButton(draw, CtbRect(210, 0, 285, 23), label, kEnabled | ClfLookAndFeel::kStateHot, 0, nullptr, 4, 0, true);
  look.DrawButton(draw, CtbRect(290, 0, 400, 21), label, kEnabled | ClfLookAndFeel::kStateChecked,
                  ClfLookAndFeel::kButtonCheck, nullptr, 0, 0, false);
  look.DrawButton(draw, CtbRect(410, 0, 520, 21), label, kEnabled | ClfLookAndFeel::kStateChecked,
                  ClfLookAndFeel::kButtonRadio, nullptr, 0, 0, false);
  CtbRect first, second, track, thumb;
  look.GetScrollBarLayout(first, second, track, CtbRect(0, 30, 300, 47), 1, false);
  look.DrawScrollArrow(draw, first, ClfLookAndFeel::kArrowLeft, kEnabled);
  look.DrawScrollArrow(draw, second, ClfLookAndFeel::kArrowRight, kEnabled | ClfLookAndFeel::kStatePressed);
  look.GetScrollThumbRect(thumb, track.left + 40, track.top, 0, 17, horizontal, track);
  look.DrawScrollTrack(draw, CtbRect(track.left, track.top, thumb.left, track.bottom),
                       CtbRect(thumb.right, track.top, track.right, track.bottom), kEnabled, horizontal, false);
  look.DrawScrollThumb(draw, thumb.left, thumb.top, thumb.Width(), thumb.Height(), kEnabled, horizontal);
  look.GetScrollBarLayout(first, second, track, CtbRect(310, 30, 327, 230), 0, false);
  look.DrawScrollArrow(draw, first, ClfLookAndFeel::kArrowUp, kEnabled);
  look.DrawScrollArrow(draw, second, ClfLookAndFeel::kArrowDown, 0);
  look.DrawScrollTrack(draw, CtbRect(track.left, track.top, track.right, track.top + 60),
                       CtbRect(track.left, track.top + 90, track.right, track.bottom), kEnabled, vertical, true);
  look.DrawScrollThumb(draw, track.left, track.top + 60, 17, 30, kEnabled, vertical);
  look.DrawScrollCorner(draw, CtbRect(0, 0, 327, 230), 17);
  look.DrawSliderChannel(draw, 0, 60, 200, 24, kEnabled, slider);
  look.DrawSliderThumb(draw, 90, 62, 10, 20, kEnabled | ClfLookAndFeel::kStateFace, slider);
  look.DrawProgressBar(draw, CtbRect(0, 90, 300, 110), kEnabled, 40, 0, 100, 1, 0);
  look.DrawSeparator(draw, CtbRect(0, 115, 300, 122), kEnabled, true);
  look.DrawStaticText(draw, CtbRect(0, 125, 300, 145), label, kEnabled, nullptr, 0, CtbColor(0, 0, 0));
  look.DrawGroupBox(draw, CtbRect(0, 150, 300, 230), 0, CtbRect(), 0);
  look.DrawFocusRect(draw, 4, 154, 292, 72);
  look.DrawComboButton(draw, CtbRect(340, 30, 357, 51), nullptr, kEnabled);
  look.DrawTab(draw, CtbRect(340, 60, 420, 80), kEnabled | ClfLookAndFeel::kStateSelected, label, nullptr, 4, 2, 1);
  look.DrawTabPane(draw, CtbRect(340, 80, 590, 200), kEnabled, 1, 0, 80);
  look.DrawTabPageBackground(draw, CtbRect(342, 82, 588, 198));
  look.DrawDivider(draw, 340, 205, 250, 6, 1);
  look.DrawTreeGlyph(draw, 340, 215, 16, 16, true);
  look.DrawTreeConnector(draw, 356, 223, 20, 16, true);
  draw.SetOrigin(340, 240);
  look.DrawListLabel(draw, label, kEnabled | ClfLookAndFeel::kStateSelected | ClfLookAndFeel::kStateFocused, 18);
  draw.SetOrigin(0, 0);
}

void RunEveryPart(benchmark::State& state, ClfLookAndFeel& look) {
  Page page;
  ClfLookAndFeel::SetCurrent(&look);
  for (auto _ : state) DrawEveryPart(look, page.draw);
  ClfLookAndFeel::SetCurrent(nullptr);
}

void BM_EveryPartClassic(benchmark::State& state) {
  ClfWindowsLAF look;
  RunEveryPart(state, look);
}

void BM_EveryPartSkin(benchmark::State& state) {
  ClfSkinLAF::SetSkinsFolder(CtbString(SampleSkins()));
  ClfSkinLAF look("Sample");
  if (!look.IsUsable()) {
    state.SkipWithError(("the sample skin: " + look.GetProblem()).c_str());
    return;
  }
  RunEveryPart(state, look);
  ClfSkinLAF::SetSkinsFolder(CtbString());
}

void BM_EveryPartBranded(benchmark::State& state) {
  ClfTamblorLAF look;
  RunEveryPart(state, look);
}

// A wizard page's worth of classic parts, filling the 600 x 480 page.
void BM_ClassicPage(benchmark::State& state) {
  Page page;
  ClfWindowsLAF look;
  ClfLookAndFeel::SetCurrent(&look);
  const CtbString label("Stitch"), text("C:/Photos/Panorama 01.jpg");
  CtwSliderInfo bar, slider;
  bar.orientation = 0;
  bar.maximum = 100;
  bar.pageStep = 30;
  slider.orientation = 1;
  slider.margin = 2;
  Ctb2DDraw& draw = page.draw;
  for (auto _ : state) {
    draw.FillRectColor(CtbRect(0, 0, kPageWidth, kPageHeight), look.GetLookColor(12));
    // A column of edit fields with their labels, and check boxes and radio buttons beside them.
    for (int row = 0; row < 8; ++row) {
      const int y = 10 + row * 30;
      look.DrawStaticText(draw, CtbRect(10, y, 90, y + 21), label, kEnabled, nullptr, 0, look.GetLookColor(14));
      look.DrawFrame(draw, 90, y, 200, 21, ClfLookAndFeel::kStateSunken);
      draw.FillRectColor(CtbRect(92, y + 2, 288, y + 19), look.GetLookColor(0));
      look.DrawEditText(draw, CtbRect(92, y + 2, 288, y + 19), text, 1, kEnabled | (row == 0 ? 1 : 0), 3, 9, 0);
      look.DrawButton(draw, CtbRect(300, y, 420, y + 21), label, kEnabled | ((row & 1) ? ClfLookAndFeel::kStateChecked : 0),
                      ClfLookAndFeel::kButtonCheck, nullptr, 0, 0, false);
      look.DrawButton(draw, CtbRect(430, y, 560, y + 21), label, kEnabled | ((row == 3) ? ClfLookAndFeel::kStateChecked : 0),
                      ClfLookAndFeel::kButtonRadio, nullptr, 0, 0, false);
    }
    // A list box with its vertical scroll bar.
    look.DrawFrame(draw, 10, 255, 270, 150, ClfLookAndFeel::kStateSunken);
    draw.FillRectColor(CtbRect(12, 257, 261, 403), look.GetLookColor(0));
    CtbRect first, second, track, thumb;
    look.GetScrollBarLayout(first, second, track, CtbRect(261, 257, 278, 403), 0, false);
    look.DrawScrollArrow(draw, first, ClfLookAndFeel::kArrowUp, kEnabled);
    look.DrawScrollArrow(draw, second, ClfLookAndFeel::kArrowDown, kEnabled);
    look.GetScrollThumbRect(thumb, track.left, track.top + 20, 17, 0, bar, track);
    look.DrawScrollTrack(draw, CtbRect(track.left, track.top, track.right, thumb.top),
                         CtbRect(track.left, thumb.bottom, track.right, track.bottom), kEnabled, bar, false);
    look.DrawScrollThumb(draw, thumb.left, thumb.top, thumb.Width(), thumb.Height(), kEnabled, bar);
    for (int item = 0; item < 7; ++item) {
      draw.SetOrigin(14, 259 + item * 20);
      look.DrawListLabel(draw, text, kEnabled | (item == 2 ? ClfLookAndFeel::kStateSelected | ClfLookAndFeel::kStateFocused : 0),
                         18);
    }
    draw.SetOrigin(0, 0);
    // A group box of sliders and progress bars.
    look.DrawGroupBox(draw, CtbRect(300, 255, 590, 405), 0, CtbRect(), 0);
    for (int row = 0; row < 3; ++row) {
      const int y = 265 + row * 45;
      look.DrawSliderChannel(draw, 310, y, 270, 24, kEnabled, slider);
      look.DrawSliderThumb(draw, 310 + 80 * row, y + 2, 10, 20, kEnabled | ClfLookAndFeel::kStateFace, slider);
      look.DrawProgressBar(draw, CtbRect(310, y + 26, 580, y + 42), kEnabled, 30.0 * (row + 1), 0, 100, 1, 0);
    }
    // The wizard's row of push buttons under an etched separator.
    look.DrawSeparator(draw, CtbRect(0, 415, kPageWidth, 422), kEnabled, true);
    const char* names[] = {"< Back", "Next >", "Cancel", "Help"};
    for (int i = 0; i < 4; ++i) {
      const int x = 250 + i * 85;
      look.DrawButton(draw, CtbRect(x, 440, x + 75, 463), CtbString(names[i]),
                      kEnabled | ClfLookAndFeel::kStateFace | (i == 1 ? ClfLookAndFeel::kStateDefault | 1 : 0), 0,
                      nullptr, 4, 0, false);
    }
  }
  ClfLookAndFeel::SetCurrent(nullptr);
}

}  // namespace

BENCHMARK(BM_EveryPartClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryPartSkin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryPartBranded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassicPage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
