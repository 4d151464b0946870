/*
 * Drives a scroll bar, made of two arrows and a track between them, with simulated pointer input
 * and a clock that the tests advance by hand. Input reaches one of the parts, the bar changes its
 * position, and the parent hears a scroll code with the new position through OnChildNotify; a
 * bound bar also sends the value as data. The fixture builds one horizontal bar, and the tests
 * compare its position, the Listener's records and the drawn pixels. Later tests turn to empty or
 * inverted ranges, missing room, a look that draws the whole bar, and the bars of scroll areas and
 * widgets.
 */
#include "widgets/CtwScrollBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/WidgetDriver.h"
#include "widgets/Ctw2DWidget.h"

namespace {

using testsupport::WidgetDriver;

// A parent that writes down the scroll codes and positions its bar tells it.
class Listener : public CtwWidget {
 public:
  // The range test relies on the scroll codes being one unbroken run from kCtwScrollToMinimum to
  // kCtwScrollToValue. For these codes c points to a double with the position, and it is checked
  // for null before it is read. The base class still gets the notification, so recording takes
  // nothing away from it.
  int OnChildNotify(int childId, int code, int a, int b, void* c) override {
    if (code >= kCtwScrollToMinimum && code <= kCtwScrollToValue && c) {
      codes.push_back(code);
      positions.push_back(*static_cast<double*>(c));
    }
    return CtwWidget::OnChildNotify(childId, code, a, b, c);
  }
  std::vector<int> codes;
  // Filled in step with codes, so entry i belongs to codes[i] as long as a test does not clear
  // just one of the two lists.
  std::vector<double> positions;
};

// The id the bar is bound to in one test; the values it sends are then recorded under this id.
constexpr int kValueId = 5000301;
constexpr int kBarId = 5;

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = new Listener();
    ASSERT_TRUE(parent->Create(&ui.Host(), CtbRect(0, 0, 500, 300), 1));
    // Has to be read before the bar is made, because the bar's rectangle is built from it.
    thickness = ClfLookAndFeel::GetMetric(0);
    bar = new CtwScrollBar();
    ASSERT_TRUE(bar->Create(parent, CtbRect(20, 20, 220, 20 + thickness), kBarId));
    bar->SetRange(0, 100, true);
    bar->SetPageSize(10, true);
    ui.Pump();
  }
  CtwScrollBarButton& Increase() { return *bar->GetIncreaseArrow(); }
  CtwScrollBarButton& Decrease() { return *bar->GetDecreaseArrow(); }
  CtwScrollBarSlider& Track() { return *bar->GetSlider(); }
  // The middle of the thumb and a point of the track, in the bar's client coordinates.
  CtbPoint ThumbMiddle() {
    // At the start the thumb is (17, 0, 32, 17), which gives (24, 8) in whole numbers. Once the
    // thumb has moved the point must be asked for again.
    const CtbRect t = bar->GetThumbRect();
    return CtbPoint((t.left + t.right) / 2, (t.top + t.bottom) / 2);
  }
  CtbPoint Off() { return CtbPoint(100, 120); }

  WidgetDriver ui;
  Listener* parent = nullptr;
  CtwScrollBar* bar = nullptr;
  int thickness = 0;
};

TEST_F(ScrollBarTest, TheBarIsMadeOfADecreasingArrowATrackAndAnIncreasingArrow) {
  ASSERT_NE(bar->GetSlider(), nullptr);
  EXPECT_EQ(bar->GetChild(CtwScrollBar::kSliderId), bar->GetSlider());
  EXPECT_EQ(bar->GetChild(CtwScrollBar::kIncreaseId), &Increase());
  EXPECT_EQ(bar->GetChild(CtwScrollBar::kDecreaseId), &Decrease());
  // The CtxWnd:: qualifier asks for the place of the window; on a slider, plain GetPosition is the
  // value.
  EXPECT_EQ(Decrease().CtxWnd::GetPosition(), CtbPoint(0, 0));
  EXPECT_EQ(Decrease().GetClientSize(), CtbSize(thickness, thickness));
  EXPECT_EQ(Increase().CtxWnd::GetPosition(), CtbPoint(200 - thickness, 0));
  EXPECT_EQ(Track().CtxWnd::GetPosition(), CtbPoint(thickness, 0));
  EXPECT_EQ(Track().GetClientSize(), CtbSize(200 - 2 * thickness, thickness));
  EXPECT_EQ(Decrease().GetDirection(), ClfLookAndFeel::kArrowLeft);
  EXPECT_EQ(Increase().GetDirection(), ClfLookAndFeel::kArrowRight);
  // The thumb is as long as the page against the range and the page: 166 x 10 / 110.
  EXPECT_EQ(bar->GetThumbRect(), CtbRect(thickness, 0, thickness + 15, thickness));
  // Nothing of it takes the keyboard focus.
  for (CtwWidget* part : bar->GetChildren()) EXPECT_FALSE(part->AcceptsFocus());
  EXPECT_FALSE(bar->AcceptsFocus());

  // No new size is set here. The arrows keep their roles, decreasing and increasing, and only
  // point another way.
  bar->SetOrientation(CtwScrollBar::kVertical, true);
  EXPECT_EQ(Decrease().GetDirection(), ClfLookAndFeel::kArrowUp);
  EXPECT_EQ(Increase().GetDirection(), ClfLookAndFeel::kArrowDown);
  EXPECT_EQ(Track().GetOrientation(), CtwSlider::kVertical);
}

TEST_F(ScrollBarTest, HoldingAnArrowStepsAtThePressThenRepeatsOnlyWhileThePointerIsOnIt) {
  ui.Press(Increase());
  EXPECT_EQ(bar->GetPosition(), 1);
  EXPECT_EQ(plat::WindowSystem::Current().GetFocus(), parent->GetWindow());  // the scrolled widget's
  // The tool's delay of 200 ms, then a step every 50 ms.
  ui.Advance(200 + 49);
  // Counted from the press, the steps come at 0, 250, 300 and 350 ms: at 249 ms the position is
  // still 1, at 250 it is 2, and 100 ms later it is 4.
  EXPECT_EQ(bar->GetPosition(), 1);
  ui.Advance(1);
  EXPECT_EQ(bar->GetPosition(), 2);
  ui.Advance(100);
  EXPECT_EQ(bar->GetPosition(), 4);
  ui.MoveTo(Increase(), CtbPoint(-60, 40));  // off the arrow: the steps pause
  ui.Advance(300);
  EXPECT_EQ(bar->GetPosition(), 4);
  ui.MoveTo(Increase());  // back on it: they go on
  // Two intervals of 50 ms give two steps, 4 to 6, so coming back does not start the 200 ms delay
  // again.
  ui.Advance(100);
  EXPECT_EQ(bar->GetPosition(), 6);
  ui.Release(Increase());
  ui.Advance(300);
  EXPECT_EQ(bar->GetPosition(), 6);
  // "Up" in the code names means towards the maximum, not a direction on the screen: this is the
  // arrow that points right.
  EXPECT_EQ(parent->codes, (std::vector<int>(6, kCtwScrollLineUp)));
  EXPECT_EQ(parent->positions, (std::vector<double>{1, 2, 3, 4, 5, 6}));

  ui.Click(Decrease());
  EXPECT_EQ(bar->GetPosition(), 5);
  EXPECT_EQ(parent->codes.back(), kCtwScrollLineDown);
}

TEST_F(ScrollBarTest, APressedArrowIsDrawnFlatAndTheBarTellsTheLook) {
  // Raised: the outer light edge at the corner. Pressed: one shadow ring.
  EXPECT_EQ(ui.Pixel(Increase(), 0, 0), ui.LookColor(17));
  ui.Press(Increase());
  // The bar holds one flag for each arrow, so a press on one must leave the flag of the other
  // clear.
  EXPECT_TRUE(bar->GetDrawState() & CtwScrollBar::kStateIncreasePressed);
  EXPECT_FALSE(bar->GetDrawState() & CtwScrollBar::kStateDecreasePressed);
  EXPECT_EQ(ui.Pixel(Increase(), 0, 0), ui.LookColor(19));
  EXPECT_EQ(ui.Pixel(Increase(), 1, 1), ui.LookColor(12));
  ui.Release(Increase());
  EXPECT_FALSE(bar->GetDrawState() & CtwScrollBar::kStateIncreasePressed);
  EXPECT_EQ(ui.Pixel(Increase(), 0, 0), ui.LookColor(17));
}

TEST_F(ScrollBarTest, ThePartsAreDrawnByTheClassicLook) {
  bar->SetPosition(50, true);
  ui.Pump();
  // At 50 the thumb starts near 17 + 50 x 1.51 = 92.5. Asking for the rectangle keeps the test
  // free of how that is rounded. Its right and bottom lie one past the last pixel, hence the - 1
  // below.
  const CtbRect thumb = bar->GetThumbRect();
  // The track on both sides of the thumb in colour 25.
  EXPECT_EQ(ui.Pixel(*bar, thickness + 2, thickness / 2), ui.LookColor(25));
  EXPECT_EQ(ui.Pixel(*bar, 200 - thickness - 2, thickness / 2), ui.LookColor(25));
  // The thumb: raised, its face inside.
  EXPECT_EQ(ui.Pixel(*bar, thumb.left, thumb.top), ui.LookColor(18));
  EXPECT_EQ(ui.Pixel(*bar, thumb.right - 1, thumb.bottom - 1), ui.LookColor(20));
  EXPECT_EQ(ui.Pixel(*bar, thumb.left + 4, thumb.top + 4), ui.LookColor(12));
  // The arrows' glyphs in the button text colour.
  EXPECT_GT(ui.CountPixels(Decrease(), CtbRect(2, 2, thickness - 2, thickness - 2), ui.LookColor(14)), 4);
  // Leaving out two pixels on each side keeps the raised edge out of the count. Only a minimum is
  // asked for, so the exact shape of the glyph is not fixed here.
  EXPECT_GT(ui.CountPixels(Increase(), CtbRect(2, 2, thickness - 2, thickness - 2), ui.LookColor(14)), 4);
}

TEST_F(ScrollBarTest, APressOnTheTrackPagesAndShowsThePartItPagesTowardsPressed) {
  bar->SetPosition(20, true);
  // This point lies between the thumb and the right arrow, which starts at 183. Even at position
  // 40 the thumb ends near 17 + 60 + 15 = 92, so the point stays on bare track through the whole
  // test and its colour shows only the pressed state.
  const CtbPoint at(170, thickness / 2);
  ui.Press(*bar, at);
  EXPECT_EQ(bar->GetPosition(), 30);
  EXPECT_EQ(Track().GetPagingDirection(), 1);
  // The part after the thumb shows pressed (dark shadow), the part before it not.
  EXPECT_EQ(ui.Pixel(*bar, at.x, at.y), ui.LookColor(20));
  EXPECT_EQ(ui.Pixel(*bar, thickness + 2, at.y), ui.LookColor(25));
  ui.Advance(200 + 50);
  // The track of a bar pages again after 200 + 50 ms, at the pace of the arrows; a plain slider
  // waits 500 ms between its pages.
  EXPECT_EQ(bar->GetPosition(), 40);
  ui.Release(*bar, at);
  EXPECT_EQ(ui.Pixel(*bar, at.x, at.y), ui.LookColor(25));
  EXPECT_EQ(parent->codes, (std::vector<int>{kCtwScrollPageUp, kCtwScrollPageUp}));
}

TEST_F(ScrollBarTest, ADoubleClickOnTheTrackPagesTwiceAndLeavesTheTrackUnpressed) {
  const CtbPoint at(170, thickness / 2);
  // Both presses page, 0 to 10 to 20, and the second one has to be released too. A track left
  // pressed would go on paging during the 1000 ms at the end.
  ui.DoubleClick(*bar, at);
  EXPECT_EQ(bar->GetPosition(), 20);
  EXPECT_FALSE(Track().IsTrackPressed());
  ui.Pump();
  EXPECT_EQ(ui.Pixel(*bar, at.x, at.y), ui.LookColor(25));
  ui.Advance(1000);
  EXPECT_EQ(bar->GetPosition(), 20);
}

TEST_F(ScrollBarTest, AVerticalBarsThumbFollowsThePointerDownwards) {
  // The length now runs along y, so the thumb spans 17 to 32 downwards, as it did sideways on the
  // horizontal bar.
  bar->SetSize(thickness, 200, true);
  bar->SetOrientation(CtwScrollBar::kVertical, true);
  ui.Pump();
  const CtbRect thumb = bar->GetThumbRect();
  EXPECT_EQ(thumb, CtbRect(0, thickness, thickness, thickness + 15));
  const CtbPoint grab = ThumbMiddle();
  ui.Press(*bar, grab);
  // In one move from the minimum to the maximum.
  ui.MoveTo(*bar, CtbPoint(grab.x, grab.y + 151));  // the whole free length of the track
  EXPECT_EQ(bar->GetPosition(), 100);
  ui.Release(*bar, CtbPoint(grab.x, grab.y + 151));
  // At the maximum the thumb ends where the second arrow begins, at 200 - 17 = 183.
  EXPECT_EQ(bar->GetThumbRect().bottom, 200 - thickness);
  ui.Click(Decrease());
  EXPECT_EQ(bar->GetPosition(), 99);
}

TEST_F(ScrollBarTest, DraggingTheThumbPastTheEndStopsAtTheMaximum) {
  const CtbPoint grab = ThumbMiddle();
  ui.Press(*bar, grab);
  // 50 pixels are about 50 / 1.51 = 33 units, well inside the range. The 600 pixels of the next
  // move would be nearly 400 units and are clamped to 100.
  ui.MoveTo(*bar, CtbPoint(grab.x + 50, grab.y));
  EXPECT_GT(bar->GetPosition(), 0);
  EXPECT_LT(bar->GetPosition(), 100);
  ui.MoveTo(*bar, CtbPoint(grab.x + 600, grab.y));
  EXPECT_EQ(bar->GetPosition(), 100);
  EXPECT_EQ(bar->GetThumbRect().right, 200 - thickness);
  ui.Release(*bar, CtbPoint(grab.x + 600, grab.y));
  // One code for each of the two moves. The release adds none, because in this mode the parent has
  // already been told during the drag.
  EXPECT_EQ(parent->codes, (std::vector<int>{kCtwScrollThumbDragged, kCtwScrollThumbDragged}));
}

TEST_F(ScrollBarTest, WithoutNotifyWhileTrackingTheParentHearsOnlyTheReleaseAndTheSteps) {
  bar->SetNotifyWhileTracking(false);
  bar->Bind(kValueId);
  const CtbPoint grab = ThumbMiddle();
  ui.Press(*bar, grab);
  ui.MoveTo(*bar, CtbPoint(grab.x + 40, grab.y));
  ui.MoveTo(*bar, CtbPoint(grab.x + 80, grab.y));
  // The position follows the drag, to about 80 / 1.51 = 53, although neither the parent nor the
  // data side has heard of it yet.
  const double dragged = bar->GetPosition();
  EXPECT_GT(dragged, 0);
  EXPECT_TRUE(parent->codes.empty());
  EXPECT_TRUE(ui.Data().GetSent().empty());
  ui.Release(*bar, CtbPoint(grab.x + 80, grab.y));
  EXPECT_EQ(parent->codes, (std::vector<int>{kCtwScrollThumbReleased}));
  EXPECT_EQ(parent->positions, (std::vector<double>{dragged}));
  // Switching the notices off concerns drags alone: a step of an arrow and a page on the track are
  // still told and sent at once.
  ui.Click(Increase());
  // The second pixel of the track lies before the thumb, which now starts near 97, so the click
  // pages down.
  ui.Click(*bar, CtbPoint(thickness + 1, thickness / 2));
  EXPECT_EQ(parent->codes,
            (std::vector<int>{kCtwScrollThumbReleased, kCtwScrollLineUp, kCtwScrollPageDown}));
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(ui.Data().GetSent().size(), 3u);
  EXPECT_EQ(ui.Data().GetSent()[0].id, kValueId);
  EXPECT_EQ(ui.Data().GetSent()[0].doubleValue, dragged);
  EXPECT_EQ(ui.Data().GetSent()[1].doubleValue, dragged + 1);
}

// Each scroll code from the position 40 of the range 0..100, with a page of 10 and a line of 1.
struct ScrollCodeCase {
  const char* name;
  CtwScrollCode code;
  // Matters for the ThumbDragged and ToValue cases; ThumbPressed and ThumbReleased pass 70 and
  // still stay at 40.
  double value;
  int position;
  bool told;  // whether the parent hears of it
};

// Inherits SetUp from the fixture, so each case runs on a fresh bar.
class ScrollCodes : public ScrollBarTest, public ::testing::WithParamInterface<ScrollCodeCase> {};

TEST_P(ScrollCodes, EachCodeMovesThePositionAndTellsTheParentWhenItMoved) {
  const ScrollCodeCase& c = GetParam();
  bar->SetPosition(40, true);
  parent->codes.clear();
  // Calling Scroll directly tests the thumb codes without a drag: pressing and releasing are mere
  // events, while dragging carries a value to move to.
  bar->Scroll(c.code, c.value);
  EXPECT_EQ(bar->GetPosition(), c.position);
  EXPECT_EQ(parent->codes, c.told ? std::vector<int>{c.code} : std::vector<int>{});
}

// Pages and lines move from 40 by 10 and by 1. ToValue with 170 is clamped to 100 and still told,
// since the position changed. The names become part of the test names, so they must be unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollCodes,
    ::testing::Values(ScrollCodeCase{"ToMinimum", kCtwScrollToMinimum, 0, 0, true},
                      ScrollCodeCase{"ToMaximum", kCtwScrollToMaximum, 0, 100, true},
                      ScrollCodeCase{"PageDown", kCtwScrollPageDown, 0, 30, true},
                      ScrollCodeCase{"PageUp", kCtwScrollPageUp, 0, 50, true},
                      ScrollCodeCase{"LineDown", kCtwScrollLineDown, 0, 39, true},
                      ScrollCodeCase{"LineUp", kCtwScrollLineUp, 0, 41, true},
                      ScrollCodeCase{"ThumbPressed", kCtwScrollThumbPressed, 70, 40, false},
                      ScrollCodeCase{"ThumbReleased", kCtwScrollThumbReleased, 70, 40, false},
                      ScrollCodeCase{"ThumbDragged", kCtwScrollThumbDragged, 70, 70, true},
                      ScrollCodeCase{"ToValue", kCtwScrollToValue, 70, 70, true},
                      ScrollCodeCase{"ToValueBeyondTheRange", kCtwScrollToValue, 170, 100, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollBarTest, ASmallBarIsThirteenPixelsThick) {
  // Nothing is removed and the small style is added. AdjustSize then applies the new thickness and
  // keeps the length of 200, which leaves a track of 174 between arrows of 13.
  bar->ModifyStyle(0, kCtwSmall);
  bar->AdjustSize();
  EXPECT_EQ(bar->GetClientSize(), CtbSize(200, 13));
  EXPECT_EQ(Decrease().GetClientSize(), CtbSize(13, 13));
  EXPECT_EQ(Track().GetClientSize(), CtbSize(200 - 26, 13));
}

// ---- Empty and inverted ranges ----

TEST_F(ScrollBarTest, AnEmptyRangeDisablesTheBarAndNothingMoves) {
  // In the second round the page is zero as well, so a thumb length taken as the page over the
  // range and the page would be 0 / 0. The checks therefore ask for a full-length thumb and finite
  // values.
  for (double page : {10.0, 0.0}) {
    bar->SetPageSize(page, true);
    bar->SetRange(0, 0, true);
    ui.Pump();
    EXPECT_FALSE(bar->IsWindowEnabled());
    EXPECT_EQ(bar->GetPosition(), 0);
    // Nothing to scroll: the thumb covers the whole track, which is drawn in one part.
    EXPECT_EQ(bar->GetThumbRect(), CtbRect(thickness, 0, 200 - thickness, thickness)) << page;
    EXPECT_TRUE(std::isfinite(Track().ValueAt(30)));
    ui.Click(Increase());
    ui.Click(*bar, CtbPoint(100, thickness / 2));
    EXPECT_EQ(bar->GetPosition(), 0);
    // These calls do not pass through the pointer, so it is the range 0..0 that must hold the
    // position, not the disabled window.
    bar->Scroll(kCtwScrollToMaximum, 0.0);
    bar->Scroll(kCtwScrollPageUp, 0.0);
    EXPECT_EQ(bar->GetPosition(), 0);
  }
  EXPECT_TRUE(parent->codes.empty());
  // The disabled arrows show their embossed glyph, not the text colour.
  EXPECT_EQ(ui.CountPixels(Increase(), CtbRect(0, 0, thickness, thickness), ui.LookColor(14)), 0);
}

TEST_F(ScrollBarTest, AnInvertedRangeDisablesTheBarAndLeavesTheSliderRange) {
  bar->SetPosition(40, true);
  // A reversed range counts as nothing to scroll: the bar is disabled, while the earlier limits
  // and position stay as they were. The next valid range enables it again without a separate call.
  bar->SetRange(10, 5, true);
  EXPECT_FALSE(bar->IsWindowEnabled());
  EXPECT_EQ(bar->GetMinimum(), 0);
  EXPECT_EQ(bar->GetMaximum(), 100);
  EXPECT_EQ(bar->GetPosition(), 40);
  bar->SetRange(0, 60, true);
  EXPECT_TRUE(bar->IsWindowEnabled());
}

TEST_F(ScrollBarTest, ATrackShorterThanTheThumbHidesItAndTheArrowsStillWork) {
  bar->SetSize(2 * thickness + 5, thickness, true);  // a track of 5 pixels: less than the 8 of a thumb
  ui.Pump();
  EXPECT_EQ(Track().GetThumbSize(), CtbSize(0, 0));
  EXPECT_EQ(bar->GetThumbRect(), CtbRect());
  ui.Click(Increase());
  EXPECT_EQ(bar->GetPosition(), 1);
  // There is no thumb to tell before from after, so the test fixes no direction and only asks for
  // a finite value inside the range.
  ui.Click(*bar, CtbPoint(thickness + 2, thickness / 2));
  EXPECT_TRUE(std::isfinite(bar->GetPosition()));
  EXPECT_GE(bar->GetPosition(), 0);
  EXPECT_LE(bar->GetPosition(), 100);
}

TEST_F(ScrollBarTest, ABarWithoutRoomAnswersAndDrawsWithoutFault) {
  auto* empty = new CtwScrollBar();
  // Left equals right and top equals bottom, so the bar has no area at all.
  ASSERT_TRUE(empty->Create(parent, CtbRect(0, 200, 0, 200), 6));
  empty->SetRange(0, 50, true);
  empty->SetPageSize(0, true);
  ui.Pump();
  EXPECT_EQ(empty->GetThumbRect(), CtbRect());
  EXPECT_TRUE(std::isfinite(empty->GetSlider()->ValueAt(3)));
  // Scrolling to a value needs no pixels, so it works on a bar without size.
  empty->Scroll(kCtwScrollToValue, 20);
  EXPECT_EQ(empty->GetPosition(), 20);
}

// ---- A look that draws the whole bar itself ----

// The classic look, but drawing the bar in one call instead of its standard parts; counts what it
// is asked to draw.
class WholeBarLook : public ClfWindowsLAF {
 public:
  // This answer makes the bar ask for one background in place of its arrows and track.
  bool UsesStandardButtons() const override { return false; }
  void DrawScrollBarBackground(Ctb2DDraw&, int, int, int width, int height, int, const CtwSliderInfo& bar) override {
    ++backgrounds;
    size = CtbSize(width, height);
    orientation = bar.orientation;
  }
  void DrawScrollArrow(Ctb2DDraw&, const CtbRect&, int, int) override { ++arrows; }
  void DrawScrollTrack(Ctb2DDraw&, const CtbRect&, const CtbRect&, int, const CtwSliderInfo&, bool) override {
    ++tracks;
  }
  void DrawScrollThumb(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) override { ++thumbs; }
  // The starting values differ from what the test expects, so a background call that never came
  // cannot pass unnoticed.
  int backgrounds = 0, arrows = 0, tracks = 0, thumbs = 0, orientation = -1;
  CtbSize size{0, 0};
};

TEST_F(ScrollBarTest, ALookWithoutStandardPartsDrawsTheBarInOneCallAndTheThumbStillDrawsItself) {
  WholeBarLook whole;
  // The look has to be current before Create, because a bar settles at its making who erases the
  // background; the last check shows that the fixture's bar keeps its own way.
  ClfLookAndFeel::SetCurrent(&whole);
  auto* other = new CtwScrollBar();
  ASSERT_TRUE(other->Create(parent, CtbRect(20, 60, 220, 60 + thickness), 6));
  other->SetRange(0, 100, true);
  other->SetPageSize(10, true);
  // The painting must happen while this look is current. Restoring the classic look first would
  // leave the counters at zero.
  ui.Pump();
  ClfLookAndFeel::SetCurrent(&ui.Look());
  EXPECT_GT(whole.backgrounds, 0);
  EXPECT_EQ(whole.size, CtbSize(200, thickness));
  EXPECT_EQ(whole.orientation, 1);
  EXPECT_EQ(whole.arrows, 0);
  EXPECT_EQ(whole.tracks, 0);
  EXPECT_GT(whole.thumbs, 0);
  // The parts erase their backgrounds themselves under such a look, the bar not.
  EXPECT_FALSE(other->GetSlider()->IsSkippingBlackErase());
  EXPECT_FALSE(other->GetIncreaseArrow()->IsSkippingBlackErase());
  EXPECT_TRUE(other->IsSkippingBlackErase());
  EXPECT_FALSE(bar->IsSkippingBlackErase());  // made under the classic look: the bar erases
}

// ---- Scroll areas ----

TEST_F(ScrollBarTest, AScrollAreasContentScrollsUnderTheAreasBars) {
  // The area is 200 x 150, and its two small bars of 13 pixels leave 187 x 137 for the content.
  // Each bar runs up to the view size less that room: 400 - 187 = 213 and 300 - 137 = 163.
  auto* area = new CtwScrollArea();
  ASSERT_TRUE(area->Create(kCtwTabChild | kCtwVisible | kCtwHorizontalBar | kCtwVerticalBar | kCtwSmallBars, parent,
                           CtbString(), CtbRect(250, 10, 450, 160), 7));
  CtwAreaWidget* content = area->GetAreaWidget();
  ASSERT_EQ(area->GetChild(CtwScrollArea::kAreaId), content);
  EXPECT_EQ(content->GetName().ToStdString(), "area");
  EXPECT_EQ(content->GetClientSize(), CtbSize(187, 137));
  auto* child = new CtwWidget();
  ASSERT_TRUE(child->Create(content, CtbRect(10, 10, 30, 30), 3));
  content->SetViewSize(400, 300);
  CtwScrollBar* h = area->GetScrollBar(CtxWnd::kAxisHorizontal);
  CtwScrollBar* v = area->GetScrollBar(CtxWnd::kAxisVertical);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(content->GetScrollBar(CtxWnd::kAxisHorizontal), h);
  EXPECT_EQ(h->GetMaximum(), 213);
  EXPECT_EQ(v->GetMaximum(), 163);
  EXPECT_EQ(area->GetScrollMax(CtxWnd::kAxisHorizontal), 213);
  ui.Click(*h->GetIncreaseArrow());
  ui.Click(*v->GetIncreaseArrow());
  EXPECT_EQ(content->GetScrollPosition(), CtbPoint(1, 1));
  // Scrolling by (1, 1) moves the child the other way, from (10, 10) to (9, 9).
  EXPECT_EQ(child->CtxWnd::GetPosition(), CtbPoint(9, 9));
  // The axes are clamped separately: 100 fits below 213, 500 is cut to 163, and both bars follow
  // the content.
  area->ScrollTo(CtbPoint(100, 500));
  EXPECT_EQ(content->GetScrollPosition(), CtbPoint(100, 163));
  EXPECT_EQ(v->GetPosition(), 163);
  EXPECT_EQ(h->GetPosition(), 100);
}

// ---- A widget's own bars ----

TEST_F(ScrollBarTest, AWidgetsBarsRunOverItsLargestScrollWithThePageAsItsVisibleLength) {
  auto* view = new Ctw2DWidget();
  ASSERT_TRUE(view->Create(parent, CtbRect(250, 10, 450, 160), 8));
  view->SetViewSize(400, 300);
  CtwScrollBar* h = view->GetScrollBar(CtxWnd::kAxisHorizontal);
  EXPECT_EQ(h->GetPageSize(), 187);
  EXPECT_EQ(h->GetLineStep(), 1);
  // The point lies on the track past the thumb, so this is one page: 0 + 187, still below the
  // largest scroll of 400 - 187 = 213.
  ui.Press(*h, CtbPoint(150, 6));
  ui.Release(*h, CtbPoint(150, 6));
  EXPECT_EQ(view->GetScrollPosition().x, 187);
}

}  // namespace
