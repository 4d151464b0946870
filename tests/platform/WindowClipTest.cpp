// Painting in a tree of windows: a window never paints over its visible children or the windows
// above it, invalidation reaches the children it covers, and a window that its children cover
// entirely draws nothing at all.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "tests/support/WindowPump.h"

namespace {

using namespace plat;
using testsupport::Pump;

// The clip region a window's own drawing code selects before it draws (as widgets do with the
// region they work out for themselves): none, all of its client area, or none by removing it.
enum class OwnClip { kNone, kClientArea, kRemoved };

std::string ClipName(OwnClip clip) {
  switch (clip) {
    case OwnClip::kNone: return "no clip region of its own";
    case OwnClip::kClientArea: return "its client area as clip region";
    case OwnClip::kRemoved: return "the clip region removed";
  }
  return "";
}

void SelectOwnClip(GdiDC& dc, const Window& window, OwnClip clip) {
  if (clip == OwnClip::kClientArea) {
    const GdiRegion all(window.GetClientRect());
    dc.SelectClipRgn(&all);
  } else if (clip == OwnClip::kRemoved) {
    dc.SelectClipRgn(nullptr);
  }
}

// Fills its whole client area with one colour on every paint (as dialogs, bars and pages do),
// and counts its paints.
class Filler : public WindowHandler {
 public:
  explicit Filler(ColorRef color, OwnClip clip = OwnClip::kNone) : m_color(color), m_clip(clip) {}
  intptr_t OnMessage(Window& window, unsigned message, WParam, LParam) override {
    if (message == kWmPaint) {
      ++paints;
      if (auto dc = window.BeginPaint()) {
        SelectOwnClip(*dc, window, m_clip);
        const GdiBox c = window.GetClientRect();
        dc->SetBkColor(m_color);
        dc->FillOpaque(c.left, c.top, c.right, c.bottom);
      }
    }
    return 0;
  }
  int paints = 0;

 private:
  ColorRef m_color;
  OwnClip m_clip;
};

const ColorRef kRed = MakeColorRef(255, 0, 0);
const ColorRef kGreen = MakeColorRef(0, 255, 0);
const ColorRef kBlue = MakeColorRef(0, 0, 255);
const ColorRef kGrey = MakeColorRef(128, 128, 128);

struct ClipFixture : testing::Test {
  WindowSystem& system = WindowSystem::Current();
  std::deque<Filler> fillers;
  Filler& Make(ColorRef color, OwnClip clip = OwnClip::kNone) { return fillers.emplace_back(color, clip); }
  uint32_t At(Window* top, int x, int y) { return top->GetImage()->Pixel(x, y); }
  ~ClipFixture() override {
    for (Window* w : system.GetTopLevelWindows()) system.DestroyWindow(w);
  }
};

using WindowClipping = ClipFixture;

// A red parent with a green child at (20, 20)-(60, 60); every way of repainting one, the other or
// both, in either order, keeps each colour in its own place, whatever clip region the parent's
// drawing selects: a child repainted at once (a button redrawn as it is released) stays on top of
// its parent's paint that follows.
TEST_F(WindowClipping, ParentAndChildRepaintedInAnyOrderKeepTheirOwnPixels) {
  enum Step { kParentAll, kChildAll, kParentPart, kUpdateParentFirst, kUpdateChildFirst, kParentDC };
  const std::vector<std::vector<Step>> orders = {
      {kParentAll}, {kChildAll}, {kParentPart}, {kUpdateParentFirst}, {kUpdateChildFirst},
      {kChildAll, kParentAll}, {kParentAll, kChildAll}, {kParentDC}, {kChildAll, kParentDC},
  };
  for (const OwnClip clip : {OwnClip::kNone, OwnClip::kClientArea, OwnClip::kRemoved}) {
    for (size_t n = 0; n < orders.size(); ++n) {
      SCOPED_TRACE("order " + std::to_string(n) + ", the parent with " + ClipName(clip));
      Filler& parentPaint = Make(kRed, clip);
      Filler& childPaint = Make(kGreen);
      Window* top = system.CreateWindow(&parentPaint, nullptr, {0, 0, 100, 80}, kWindowVisible);
      Window* child = system.CreateWindow(&childPaint, top, {20, 20, 60, 60}, kWindowChild | kWindowVisible);
      Pump();
      for (Step step : orders[n]) {
        switch (step) {
          case kParentAll:
            top->Invalidate();
            Pump();
            break;
          case kChildAll:
            child->Invalidate();
            Pump();
            break;
          case kParentPart: {
            const GdiBox part{10, 10, 40, 40};
            top->Invalidate(&part);
            Pump();
            break;
          }
          case kUpdateParentFirst:
            top->Invalidate();
            system.UpdateWindow(top);
            system.UpdateWindow(child);
            break;
          case kUpdateChildFirst:
            top->Invalidate();
            system.UpdateWindow(child);
            system.UpdateWindow(top);
            break;
          case kParentDC:
            if (auto dc = top->GetDC()) {
              SelectOwnClip(*dc, *top, clip);
              dc->SetBkColor(kBlue);
              dc->FillOpaque(0, 0, 100, 80);
            }
            break;
        }
      }
      const uint32_t outside = orders[n].back() == kParentDC ? PixelOf(kBlue) : PixelOf(kRed);
      EXPECT_EQ(At(top, 5, 5), outside);
      EXPECT_EQ(At(top, 19, 40), outside);
      EXPECT_EQ(At(top, 20, 20), PixelOf(kGreen));
      EXPECT_EQ(At(top, 59, 59), PixelOf(kGreen));
      EXPECT_EQ(At(top, 60, 59), outside);
      system.DestroyWindow(top);
    }
  }
}

TEST_F(WindowClipping, InvalidatingAParentReachesTheChildrenItCovers) {
  Filler& parentPaint = Make(kRed);
  Filler& leftPaint = Make(kGreen);
  Filler& rightPaint = Make(kBlue);
  Window* top = system.CreateWindow(&parentPaint, nullptr, {0, 0, 200, 100}, kWindowVisible);
  Window* left = system.CreateWindow(&leftPaint, top, {10, 10, 60, 60}, kWindowChild | kWindowVisible);
  Window* right = system.CreateWindow(&rightPaint, top, {110, 10, 160, 60}, kWindowChild | kWindowVisible);
  Pump();
  const GdiBox box{0, 0, 30, 30};
  top->Invalidate(&box);
  EXPECT_TRUE(left->NeedsPaint());
  EXPECT_FALSE(right->NeedsPaint());
  // The child's invalid area is the covered part, in its own coordinates.
  EXPECT_EQ(left->GetInvalidRegion().GetBox().right, 20);
  EXPECT_EQ(left->GetInvalidRegion().GetBox().bottom, 20);
  // Hiding a child shows its parent there again.
  Pump();
  right->Show(false);
  Pump();
  EXPECT_EQ(At(top, 120, 20), PixelOf(kRed));
  // Moving one repaints where it was and where it goes.
  left->SetRect({70, 10, 120, 60});
  Pump();
  EXPECT_EQ(At(top, 15, 15), PixelOf(kRed));
  EXPECT_EQ(At(top, 75, 15), PixelOf(kGreen));
}

TEST_F(WindowClipping, ALaterSiblingIsAboveAndAWindowCoveredByChildrenDrawsNothing) {
  Filler& dialogPaint = Make(kGrey);
  Filler& widgetPaint = Make(kRed);
  Filler& pagePaint = Make(kBlue);
  Window* dialog = system.CreateWindow(&dialogPaint, nullptr, {0, 0, 200, 150}, kWindowVisible);
  Window* widget = system.CreateWindow(&widgetPaint, dialog, {0, 0, 200, 150}, kWindowChild | kWindowVisible);
  // A page over the whole of the widget.
  Window* page = system.CreateWindow(&pagePaint, widget, {0, 0, 200, 150}, kWindowChild | kWindowVisible);
  Pump();
  EXPECT_EQ(At(dialog, 100, 75), PixelOf(kBlue));
  // The widget is covered: its drawing surface clips everything (it never draws unclipped).
  auto dc = widget->GetDC();
  ASSERT_TRUE(dc);
  EXPECT_TRUE(dc->HasClipRgn());
  GdiRegion clip;
  dc->GetClipRgn(clip);
  EXPECT_TRUE(clip.IsEmpty());
  dc->SetBkColor(kGreen);
  dc->FillOpaque(0, 0, 200, 150);
  EXPECT_EQ(At(dialog, 100, 75), PixelOf(kBlue));
  // Re-activating the dialog repaints the widget; the page stays.
  widget->Invalidate();
  Pump();
  EXPECT_EQ(At(dialog, 100, 75), PixelOf(kBlue));
  // A page as the widget's later sibling covers it as well.
  system.DestroyWindow(page);
  Window* sibling = system.CreateWindow(&pagePaint, dialog, {50, 50, 150, 100}, kWindowChild | kWindowVisible);
  Pump();
  EXPECT_EQ(At(dialog, 100, 75), PixelOf(kBlue));
  EXPECT_EQ(At(dialog, 10, 10), PixelOf(kRed));
  widget->Invalidate();
  Pump();
  EXPECT_EQ(At(dialog, 100, 75), PixelOf(kBlue));
  EXPECT_EQ(At(dialog, 10, 10), PixelOf(kRed));
  EXPECT_TRUE(system.IsWindow(sibling));
}

// Scroll bars drawn by a child before the dialog first paints survive that paint.
TEST_F(WindowClipping, AFirstPaintOfTheParentKeepsWhatChildrenDrewBefore) {
  Filler& dialogPaint = Make(kGrey);
  Filler& barPaint = Make(kGreen);
  Window* dialog = system.CreateWindow(&dialogPaint, nullptr, {0, 0, 200, 150}, kWindowVisible);
  Window* bar = system.CreateWindow(&barPaint, dialog, {183, 0, 200, 150}, kWindowChild | kWindowVisible);
  system.UpdateWindow(bar);
  EXPECT_EQ(dialogPaint.paints, 0);
  Pump();
  EXPECT_EQ(dialogPaint.paints, 1);
  EXPECT_EQ(At(dialog, 190, 70), PixelOf(kGreen));
  EXPECT_EQ(At(dialog, 100, 70), PixelOf(kGrey));
}

// Widgets lay themselves out while their page is still hidden and size their labels to their
// text: a hidden window, and a shown one on a hidden parent, have a context that measures text as
// a shown window's does and paints nothing.
TEST_F(WindowClipping, AWindowNotShownMeasuresTextAndPaintsNothing) {
  Filler& dialogPaint = Make(kGrey);
  Filler& pagePaint = Make(kBlue);
  Filler& labelPaint = Make(kRed);
  Window* dialog = system.CreateWindow(&dialogPaint, nullptr, {0, 0, 200, 150}, kWindowVisible);
  Window* page = system.CreateWindow(&pagePaint, dialog, {0, 0, 200, 150}, kWindowChild);
  Window* label = system.CreateWindow(&labelPaint, page, {10, 10, 110, 30}, kWindowChild | kWindowVisible);
  Window* hiddenLabel = system.CreateWindow(&labelPaint, dialog, {10, 40, 110, 60}, kWindowChild);
  Pump();
  ASSERT_EQ(At(dialog, 20, 20), PixelOf(kGrey));
  const std::string text = "Quality:";
  const int length = static_cast<int>(text.size());
  auto shownDc = dialog->GetDC();
  ASSERT_TRUE(shownDc);
  const GdiSize shown = shownDc->GetTextExtent(text.c_str(), length);
  ASSERT_GT(shown.cx, 10);
  for (Window* w : {label, hiddenLabel, page}) {
    auto dc = w->GetDC();
    ASSERT_TRUE(dc);
    const GdiSize measured = dc->GetTextExtent(text.c_str(), length);
    EXPECT_EQ(measured.cx, shown.cx);
    EXPECT_EQ(measured.cy, shown.cy);
    dc->SetBkColor(kGreen);
    dc->FillOpaque(0, 0, 100, 20);
    dc->SetBkMode(kBkOpaque);
    dc->TextOut(0, 0, text.c_str(), length);
  }
  for (const GdiPoint p : {GdiPoint{15, 15}, GdiPoint{50, 20}, GdiPoint{15, 45}, GdiPoint{5, 5}})
    EXPECT_EQ(At(dialog, p.x, p.y), PixelOf(kGrey)) << p.x << "," << p.y;
  // Paints still wait until the window shows.
  EXPECT_EQ(label->BeginPaint(), nullptr);
  page->Show(true);
  Pump();
  EXPECT_EQ(At(dialog, 15, 15), PixelOf(kRed));
  EXPECT_EQ(At(dialog, 150, 100), PixelOf(kBlue));
}

}  // namespace
