/*
 * Drives the rectangle tracker through press, drag and release with hand-made events and checks
 * which button masks it accepts, the band it stores and the pixels it draws. FakeView supplies the
 * scroll offset, counts redraws and records the finished band. The drawing test also paints into a
 * small bitmap, where the tracker's memory of its previous band decides what is erased.
 */
#include "ui/CtbToolRectTracker.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "tests/ui/FakeView.h"
#include "ui/CtbToolEvent.h"
#include "ui/Ctx2DDraw.h"

namespace {

using uitest::FakeView;
constexpr uint32_t kBand = CtbToolEvent::kLeft | CtbToolEvent::kShift | CtbToolEvent::kAlt;

TEST(RectTracker, AcceptsOnlyALeftPressWithShiftAndAlt) {
  CtbToolRectTracker tracker;
  // Right and wheel bits are ignored, whereas Ctrl or the extra button turns a complete mask down.
  // Leaving out either Alt or the left button is refused too.
  const std::pair<uint32_t, bool> cases[] = {
      {kBand, true},
      {kBand | CtbToolEvent::kRight, true},
      {kBand | CtbToolEvent::kWheel, true},
      {kBand | CtbToolEvent::kCtrl, false},
      {kBand | CtbToolEvent::kExtra, false},
      {CtbToolEvent::kLeft | CtbToolEvent::kShift, false},
      {CtbToolEvent::kShift | CtbToolEvent::kAlt, false},
  };
  for (const auto& [mask, accepted] : cases) {
    CtbToolEvent event(nullptr, mask, CtbPoint());
    EXPECT_EQ(tracker.MatchEvent(event), accepted) << std::hex << mask;
  }
  // CtbTool starts with this bit set, so the tracker has to clear it: an exclusive-or band needs
  // the pixels of its last draw to stay in place.
  EXPECT_FALSE(tracker.GetFlag3());
  CtbToolEvent any(nullptr, 0, CtbPoint());
  EXPECT_EQ(tracker.GetCursorId(any), 10018);
}

TEST(RectTracker, BandUpAndLeftOfThePressKeepsItsCornersUnordered) {
  FakeView view;
  view.scroll = CtbPoint(10, 5);
  CtbToolRectTracker tracker;
  CtbToolEvent press(&view, kBand, CtbPoint(50, 40));
  tracker.OnButtonDown(press);
  // The band is kept in scrolled coordinates: press (50, 40) plus scroll (10, 5) gives (60, 45),
  // and both corners start there.
  EXPECT_EQ(tracker.GetRect(), CtbRect(60, 45, 60, 45));
  CtbToolEvent drag(&view, kBand, CtbPoint(20, 10), CtbPoint(50, 40), CtbPoint(50, 40));
  tracker.OnMouseDrag(drag);
  EXPECT_EQ(tracker.GetRect(), CtbRect(60, 45, 30, 15));
  EXPECT_EQ(view.redraws, 2);
  CtbToolEvent up(&view, 0, CtbPoint(20, 10), CtbPoint(50, 40), CtbPoint(20, 10));
  tracker.OnButtonUp(up);
  ASSERT_EQ(view.tracked.size(), 1u);
  // The view gets the corners as dragged, right 30 below left 60, so a receiver that needs ordered
  // edges must sort them itself.
  EXPECT_EQ(view.tracked[0], CtbRect(60, 45, 30, 15));
  EXPECT_TRUE(tracker.GetRect().IsEmpty());
  EXPECT_TRUE(tracker.GetPreviousRect().IsEmpty());
  EXPECT_EQ(view.redraws, 3);
  EXPECT_FALSE(tracker.GetFlag3());
}

TEST(RectTracker, ExclusiveOrDrawingErasesThePreviousBand) {
  auto store = plat::GdiBitmap::Create(64, 48);
  store->Fill(0x336699);
  plat::GdiDC dc(store.get());
  Ctx2DDraw draw;
  draw.SetTarget(&dc);
  FakeView view;
  CtbToolRectTracker tracker;
  CtbToolEvent press(&view, kBand, CtbPoint(5, 5));
  tracker.OnButtonDown(press);
  CtbToolEvent first(&view, kBand, CtbPoint(30, 20), CtbPoint(5, 5), CtbPoint(5, 5));
  tracker.OnMouseDrag(first);
  tracker.Draw2D(draw);
  EXPECT_NE(store->Pixel(5, 5), 0x336699u);
  EXPECT_EQ(store->Pixel(5, 5), 0x336699u ^ 0xFFFFFFu);
  CtbToolEvent second(&view, kBand, CtbPoint(2, 40), CtbPoint(5, 5), CtbPoint(30, 20));
  tracker.OnMouseDrag(second);
  // This one call inverts the old band again, which restores it, and then inverts the new one.
  tracker.Draw2D(draw);
  // Only the second band is left: the first frame's far corner is back as it was.
  EXPECT_EQ(store->Pixel(29, 19), 0x336699u);
  // The band runs from (5, 5) to (2, 40). Its bottom edge is exclusive, so the last inverted row
  // is 39.
  EXPECT_EQ(store->Pixel(2, 39), 0x336699u ^ 0xFFFFFFu);
  EXPECT_EQ(draw.GetDrawMode(), Ctb2DDraw::kCopy);
}

}  // namespace
