/*
 * Feeds simulated mouse input to a selection tool on a painted thumbnail strip, then checks the
 * kernel's selection, the pictures' rectangles and single pixels. The fixture opens the strip,
 * adds three pictures and hangs the tool on it; its helpers press, move and release, and pump
 * after the input so that its effect is there before the next check. Two tables build on the
 * fixture: one sweeps rubber bands over the strip, the other drags a picture by small and large
 * offsets.
 */
#include "ui/CtbImageStripToolSelect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GdiResources.h"
#include "tests/ui/StripFixture.h"

namespace {

using striptest::kRedPixel;
using striptest::Selector;
using striptest::StripFixture;
using striptest::System;

// The three-picture strip (cells at (14, 14), (156, 14), (14, 180)) with the wizard's selection
// tool, moving and toggling, driven by input on the headless window.
class StripSelection : public StripFixture {
 protected:
  void SetUp() override {
    OpenStrip(400, 600);
    // A 300 x 200 picture is shown 128 x 85 in the middle of a square of 128, so 21 pixels stay
    // free above it. The first picture therefore covers (14, 35) to (142, 120), and the third
    // begins at y 180 + 21 = 201.
    a = AddShot(WriteImage("a.bmp", 300, 200, CtbColor(255, 0, 0)));
    b = AddShot(WriteImage("b.bmp", 300, 200, CtbColor(0, 255, 0)));
    c = AddShot(WriteImage("c.bmp", 300, 200, CtbColor(0, 0, 255)));
    for (int id : {a, b, c}) strip->AddThumbnail(id);
    strip->tool = &selector;
    Paint();
  }
  // The selector is a member of this class and dies before the strip of the base class, so the
  // strip must let go of it here.
  void TearDown() override { strip->tool = nullptr; }

  // Ctrl is told to both the platform's key state and the selector before the button goes down.
  // Release() lets go of it after its pump, so the button's release is still handled with the key
  // held.
  void Press(int x, int y, bool ctrl = false) {
    plat::SetKeyDown(plat::kVkControl, ctrl);
    selector.SetCtrlAtPress(ctrl);
    System().InputMouseMove({x, y});
    System().InputButton(0, true, {x, y});
    striptest::Pump();
  }
  void MoveTo(int x, int y) {
    System().InputMouseMove({x, y});
    striptest::Pump();
  }
  void Release(int x, int y) {
    System().InputButton(0, false, {x, y});
    striptest::Pump();
    plat::SetKeyDown(plat::kVkControl, false);
  }
  void Click(int x, int y, bool ctrl = false) {
    Press(x, y, ctrl);
    Release(x, y);
  }
  void Select(std::vector<int> ids) {
    kernel.ClearSelectionOfKind(1);
    for (int id : ids) kernel.AddToSelection(id);
  }

  const uint32_t highlight = plat::PixelOf(plat::GetSysColor(plat::kColorHighlight));
  Selector selector{&kernel, true, true};
  int a = 0, b = 0, c = 0;
};

TEST_F(StripSelection, ClickSelectsOnlyThePictureAndFramesIt) {
  Select({b, c});
  Click(60, 60);
  EXPECT_EQ(Selection(), std::vector<int>{a});
  // A frame of two pixels in the highlight colour inside the picture; the others unframed.
  EXPECT_EQ(strip->Pixel(14, 35), highlight);
  EXPECT_EQ(strip->Pixel(15, 60), highlight);
  EXPECT_EQ(strip->Pixel(16, 60), kRedPixel);
  EXPECT_EQ(strip->Pixel(156, 60), 0x00FF00u);
  // The label of a selected picture is on the highlight colour.
  EXPECT_EQ(strip->Pixel(15, 121), highlight);
  // A click on empty space starts a rubber band that meets nothing: the selection is emptied.
  Click(350, 300);
  EXPECT_TRUE(Selection().empty());
}

TEST_F(StripSelection, CtrlClickTogglesSinglePictures) {
  Select({a});
  Click(200, 60, true);
  EXPECT_EQ(Selection(), (std::vector<int>{a, b}));
  Click(60, 60, true);
  EXPECT_EQ(Selection(), std::vector<int>{b});
  EXPECT_EQ(strip->Pixel(14, 60), kRedPixel);
}

TEST_F(StripSelection, PlainClickOnASelectedPictureActsOnlyAtTheRelease) {
  Select({a, b});
  Press(60, 60);
  // The press alone must leave both selected, since it may begin a drag of both. The release
  // without a move then cuts the selection down to a.
  EXPECT_EQ(Selection(), (std::vector<int>{a, b}));
  Release(60, 60);
  EXPECT_EQ(Selection(), std::vector<int>{a});
}

struct BandCase {
  const char* name;
  CtbPoint from, to;
  bool ctrl;
  std::vector<int> before;  // indices 0..2 of a, b, c
  std::vector<int> after;
};

class StripRubberBand : public StripSelection, public testing::WithParamInterface<BandCase> {};

TEST_P(StripRubberBand, SelectsThePicturesItMeets) {
  const BandCase& band = GetParam();
  const int ids[] = {a, b, c};
  std::vector<int> before, expected;
  for (int i : band.before) before.push_back(ids[i]);
  for (int i : band.after) expected.push_back(ids[i]);
  Select(before);
  Press(band.from.x, band.from.y, band.ctrl);
  MoveTo(band.to.x, band.to.y);
  EXPECT_TRUE(selector.IsRubberBand());
  Release(band.to.x, band.to.y);
  EXPECT_FALSE(selector.IsRubberBand());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Selection(), expected);
}

// The two points may be any opposite corners: (300, 20) to (100, 150) covers x 100 to 300 and y 20
// to 150, which meets a and b but not c. A label counts as part of its picture, and a band of no
// width still meets what it crosses. The Ctrl case presses at (20, 190), inside c's cell but above
// its picture at y 201, so it starts a band instead of toggling c.
INSTANTIATE_TEST_SUITE_P(
    Bands, StripRubberBand,
    testing::Values(BandCase{"AcrossTheFirstRow", {300, 20}, {100, 150}, false, {2}, {0, 1}},
                    BandCase{"OverALabelOnly", {10, 125}, {30, 130}, false, {}, {0}},
                    BandCase{"ZeroWidthDownAColumn", {100, 5}, {100, 300}, false, {1}, {0, 2}},
                    BandCase{"CtrlAddsToTheSelection", {20, 190}, {30, 220}, true, {1}, {1, 2}},
                    BandCase{"EmptySpace", {300, 300}, {380, 380}, false, {0, 1}, {}}),
    [](const testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

TEST_F(StripSelection, RubberBandIsDrawnOverTheStripWhileDragged) {
  Press(300, 20);
  MoveTo(100, 150);
  // The top edge runs at y 20 and the left edge at x 100, both white. The point (200, 60) lies
  // inside the band and still shows b, so the band is not filled.
  EXPECT_EQ(strip->Pixel(200, 20), 0xFFFFFFu);
  EXPECT_EQ(strip->Pixel(100, 100), 0xFFFFFFu);
  EXPECT_EQ(strip->Pixel(200, 60), 0x00FF00u);
  Release(100, 150);
  EXPECT_EQ(strip->Pixel(200, 20), striptest::kBackgroundPixel);
}

struct DragCase {
  const char* name;
  int dx, dy;
  bool drags;
};

class StripDrag : public StripSelection, public testing::WithParamInterface<DragCase> {};

TEST_P(StripDrag, PicturesMoveOnlyPastTwoAndAHalfPixels) {
  const DragCase& drag = GetParam();
  Select({a});
  Press(60, 60);
  MoveTo(60 + drag.dx, 60 + drag.dy);
  EXPECT_EQ(selector.IsDragging(), drag.drags);
  if (drag.drags) {
    ASSERT_EQ(selector.GetOutlines().size(), 1u);
    const CtbRect outline(14 + drag.dx, 35 + drag.dy, 142 + drag.dx, 120 + drag.dy);
    EXPECT_EQ(selector.GetOutlines().at(a), outline);
    // Outlined in the highlight colour over the picture.
    EXPECT_EQ(strip->Pixel(outline.left, (outline.top + outline.bottom) / 2), highlight);
  }
  Release(60 + drag.dx, 60 + drag.dy);
  const CtbRect expected = drag.drags ? CtbRect(14 + drag.dx, 35 + drag.dy, 142 + drag.dx, 120 + drag.dy)
                                      : CtbRect(14, 35, 142, 120);
  EXPECT_EQ(RectOf(a), expected);
  EXPECT_TRUE(selector.GetOutlines().empty());
  EXPECT_EQ(Selection(), std::vector<int>{a});
  if (drag.drags) {
    double row = 0, column = 0;
    Shot(a)->GetRowColumn(row, column);
    EXPECT_DOUBLE_EQ(column, (14.0 + drag.dx) / 128);
    EXPECT_DOUBLE_EQ(row, (35.0 + drag.dy) / 128);
  }
}

// The straight distance counts, not the single offsets: 2 by 2 is about 2.83 pixels and drags, 2
// by 0 does not. FarDown puts the picture at (44, 125), so its column is 44 / 128 and its row 125
// / 128.
INSTANTIATE_TEST_SUITE_P(Moves, StripDrag,
                         testing::Values(DragCase{"TwoPixels", 2, 0, false}, DragCase{"ThreePixels", 3, 0, true},
                                         DragCase{"TwoByTwo", 2, 2, true}, DragCase{"FarDown", 30, 90, true}),
                         [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(StripSelection, DraggingOutOfTheStripCancelsTheMove) {
  Select({a, b});
  Press(60, 60);
  MoveTo(80, 80);
  EXPECT_EQ(selector.GetOutlines().size(), 2u);
  MoveTo(500, 500);  // no window there
  EXPECT_FALSE(selector.IsDragging());
  EXPECT_TRUE(selector.GetOutlines().empty());
  // The outlines went when the mouse left the strip, so this release has no move to apply and both
  // pictures keep their places.
  Release(500, 500);
  EXPECT_EQ(RectOf(a), CtbRect(14, 35, 142, 120));
  EXPECT_EQ(RectOf(b), CtbRect(156, 35, 284, 120));
}

TEST_F(StripSelection, ALockedToolChangesNothing) {
  class Locked : public Selector {
   public:
    using Selector::Selector;
    bool IsLocked() override { return true; }
  } locked(&kernel, true, true);
  strip->tool = &locked;
  Select({b});
  Click(60, 60);
  EXPECT_EQ(Selection(), std::vector<int>{b});
}

}  // namespace
