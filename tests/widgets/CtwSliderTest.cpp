/*
 * Exercises a slider from its pixel arithmetic up to its drawing. Keys, presses on the track and
 * drags of the thumb change the position; a change made by the user goes to the parent as a scroll
 * code and to the bound data id as a value, while changes made by the program or by server data
 * are not sent back. The fixture supplies one horizontal slider and empties both records before a
 * test begins, so tests can compare whole lists. Simulated time drives the repeated paging, and
 * pixel checks cover the classic look.
 */
#include "widgets/CtwSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/WindowMessages.h"
#include "tests/support/WidgetDriver.h"

namespace {

using testsupport::WidgetDriver;

// A parent that writes down the scroll codes and positions its children tell it.
class Listener : public CtwWidget {
 public:
  // A code outside the scroll run, or one without a position, falls to the second branch, where
  // presses are counted. The base class sees the notification in either case.
  int OnChildNotify(int childId, int code, int a, int b, void* c) override {
    if (code >= kCtwScrollToMinimum && code <= kCtwScrollToValue && c) {
      codes.push_back(code);
      positions.push_back(*static_cast<double*>(c));
    } else if (code == kCtwNotifyPress) {
      presses += 1;
    }
    return CtwWidget::OnChildNotify(childId, code, a, b, c);
  }
  // Empties both lists together, so that codes and positions stay in step.
  void Clear() {
    codes.clear();
    positions.clear();
    presses = 0;
  }
  std::vector<int> codes;
  std::vector<double> positions;
  int presses = 0;
};

constexpr int kValueId = 5000201;
constexpr int kSliderId = 4;

// The pixel numbers below follow from this slider of 200 x 28 with its default range 0..100: the
// thumb is 12 x 24 and stands inside margins of 2, which leaves 200 - 4 - 12 = 184 pixels to move
// in, or 1.84 a unit.
class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = new Listener();
    ASSERT_TRUE(parent->Create(&ui.Host(), CtbRect(0, 0, 500, 300), 1));
    slider = Make(CtbRect(20, 20, 220, 48), kSliderId);
    slider->Bind(kValueId);
    ui.Pump();
    // Comes after the pump, so that whatever was recorded while creating and binding the slider is
    // dropped and the counts start from zero.
    ui.Data().ClearSent();
    parent->Clear();
  }
  // The orientation is set before Create, so the slider is made in its final direction.
  // EXPECT_TRUE is used because the fatal ASSERT_TRUE needs a function that returns void.
  CtwSlider* Make(const CtbRect& rect, int id, int orientation = CtwSlider::kHorizontal) {
    auto* s = new CtwSlider();
    if (orientation != CtwSlider::kHorizontal) s->SetOrientation(orientation, false);
    EXPECT_TRUE(s->Create(parent, rect, id));
    return s;
  }
  // The middle of the thumb in the slider's client coordinates.
  CtbPoint ThumbMiddle(CtwSlider& s) {
    // At the minimum the thumb stands at (2, 2), so the middle is (2 + 6, 2 + 12) = (8, 14).
    const CtbPoint at = s.GetThumb()->CtxWnd::GetPosition();
    return CtbPoint(at.x + s.GetThumbSize().cx / 2, at.y + s.GetThumbSize().cy / 2);
  }
  // The pixel of a value along a horizontal slider, at the height of its middle.
  CtbPoint TrackPoint(CtwSlider& s, double value) { return CtbPoint(s.PixelOf(value), s.GetClientSize().cy / 2); }
  // Takes the values in the order they were sent, whatever their id, so a test can compare the
  // whole history at once.
  std::vector<double> SentDoubles() {
    std::vector<double> values;
    for (const auto& sent : ui.Data().GetSent()) values.push_back(sent.doubleValue);
    return values;
  }

  WidgetDriver ui;
  Listener* parent = nullptr;
  CtwSlider* slider = nullptr;
};

// ---- Scale, PixelOf and ValueAt ----

struct ScaleCase {
  const char* name;
  int width, height;
  int orientation;
  double minimum, maximum;
  CtbSize thumb;
  double scale;
  double value;  // PixelOf (value) == pixel and ValueAt (pixel) == back
  int pixel;
  // Equals value while the thumb has room. Without room 70 stands at pixel 2, and pixel 2 reads
  // back as the minimum, 0.
  double back;
};

class SliderScale : public SliderTest, public ::testing::WithParamInterface<ScaleCase> {};

// The scale is the length less both margins and the thumb, divided by the range. For Tall that is
// (200 - 4 - 12) / 100 = 1.84, and 50 stands at 2 + 92 = 94. At a height of 24 the thumb is only
// 10 long, so the scale is 186 / 100 = 1.86 and 50 stands at 2 + 93 = 95.
TEST_P(SliderScale, TheRangeIsSpreadOverTheTrackLessTheMarginsAndTheThumb) {
  const ScaleCase& c = GetParam();
  const bool horizontal = c.orientation == CtwSlider::kHorizontal;
  CtwSlider* s = Make(CtbRect(10, 100, 10 + c.width, 100 + c.height), 9, c.orientation);
  s->SetRange(c.minimum, c.maximum, true);
  EXPECT_EQ(s->GetThumbSize(), c.thumb);
  EXPECT_DOUBLE_EQ(s->GetScale(), c.scale);
  EXPECT_EQ(s->PixelOf(c.value), c.pixel);
  EXPECT_NEAR(s->ValueAt(c.pixel), c.back, 1e-9);
  // The thumb stands two pixels in from the side, at the position's pixel along the axis.
  s->SetPosition(c.value, true);
  const CtbPoint at = s->GetThumb()->CtxWnd::GetPosition();
  // On a vertical slider x and y change places: the value runs along y and the margin of 2 is
  // found in x.
  EXPECT_EQ(horizontal ? at.x : at.y, c.pixel);
  EXPECT_EQ(horizontal ? at.y : at.x, 2);
  // These pixels lie before, at the start of, inside and beyond the track. With a scale of zero a
  // plain division would give infinity or no number at all.
  for (int p : {-50, 0, 7, 500}) EXPECT_TRUE(std::isfinite(s->ValueAt(p))) << p;
}

// ShorterThanTheThumb has 9 - 4 - 12 = -7 pixels of room, yet its scale is 0: a negative one would
// run the values backwards.
INSTANTIATE_TEST_SUITE_P(
    Cases, SliderScale,
    ::testing::Values(
        ScaleCase{"Tall", 200, 28, CtwSlider::kHorizontal, 0, 100, CtbSize(12, 24), 1.84, 50, 94, 50},
        ScaleCase{"StandardHeight", 200, 24, CtwSlider::kHorizontal, 0, 100, CtbSize(10, 20), 1.86, 50, 95,
                  93.0 / 1.86},
        ScaleCase{"Vertical", 28, 200, CtwSlider::kVertical, 0, 100, CtbSize(24, 12), 1.84, 25, 48, 25},
        ScaleCase{"Offset", 200, 28, CtwSlider::kHorizontal, -50, 50, CtbSize(12, 24), 1.84, 0, 94, 0},
        // An empty range: one pixel per unit.
        ScaleCase{"EmptyRange", 200, 28, CtwSlider::kHorizontal, 30, 30, CtbSize(12, 24), 1.0, 30, 2, 30},
        // No room for the thumb to move: every pixel is the minimum.
        ScaleCase{"NoRoom", 16, 28, CtwSlider::kHorizontal, 0, 100, CtbSize(12, 24), 0.0, 70, 2, 0},
        ScaleCase{"ShorterThanTheThumb", 9, 28, CtwSlider::kHorizontal, 0, 100, CtbSize(12, 24), 0.0, 70, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SliderTest, AdjustSizeKeepsTheLengthAndSetsTheThickness) {
  // Only the thickness changes, here from 28 to 24. The small vertical slider below goes from 30
  // to 20 in x and keeps its 190 in y.
  slider->AdjustSize();
  EXPECT_EQ(slider->GetClientSize(), CtbSize(200, 24));
  CtwSlider* vertical = Make(CtbRect(300, 10, 330, 200), 8, CtwSlider::kVertical);
  vertical->ModifyStyle(0, kCtwSmall);
  vertical->AdjustSize();
  EXPECT_EQ(vertical->GetClientSize(), CtbSize(20, 190));
}

// ---- Ranges and positions ----

TEST_F(SliderTest, AnInvertedRangeIsIgnoredAndANewRangeClampsWithoutSending) {
  slider->SetRange(10, 5, true);
  EXPECT_EQ(slider->GetMinimum(), 0);
  EXPECT_EQ(slider->GetMaximum(), 100);
  // The position 0 now lies below the minimum and is pulled up to 20. The program made this move,
  // not the user, so neither record grows.
  slider->SetRange(20, 80, true);
  EXPECT_EQ(slider->GetPosition(), 20);
  EXPECT_TRUE(ui.Data().GetSent().empty());
  EXPECT_TRUE(parent->codes.empty());
}

TEST_F(SliderTest, WholeNumbersRoundThePositionAndMakeThePageALine) {
  slider->SetLineStep(1);
  slider->SetWholeNumbers(true);
  EXPECT_EQ(slider->GetPageStep(), 1);
  // Rounds to the nearest whole number, 42, and does not cut down to 41.
  slider->SetPosition(41.6, false);
  EXPECT_EQ(slider->GetPosition(), 42);
  ui.Focus(*slider);
  ui.Key(plat::kVkEnd);
  ui.Key(plat::kVkEnd);  // rounds to the same value: nothing moves, nothing is sent
  EXPECT_EQ(parent->codes, (std::vector<int>{kCtwScrollToMaximum}));
  EXPECT_EQ(ui.Data().GetSent().size(), 1u);
}

// ---- Keys ----

struct KeyCase {
  const char* name;
  int key;
  int orientation;
  // The codes follow the value and not the name of the key: Page Up heads for the minimum, 50 to
  // 40, and is therefore told as kCtwScrollPageDown.
  int code;
  double position;  // from 50, line 1, page 10
};

class SliderKeys : public SliderTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SliderKeys, EachKeyStepsOnceSendsAndTells) {
  CtwSlider* s = slider;
  if (GetParam().orientation != CtwSlider::kHorizontal) {
    // The fixture's slider is horizontal, so the vertical cases need one of their own. It is bound
    // to the same id, which lets the checks below serve both.
    s = Make(CtbRect(300, 10, 328, 210), 8, GetParam().orientation);
    s->Bind(kValueId);
  }
  // Setting the position adds nothing to the records, so the single entry expected in each list
  // comes from the key.
  s->SetPosition(50, true);
  ui.Focus(*s);
  ui.Key(GetParam().key);
  EXPECT_EQ(s->GetPosition(), GetParam().position);
  EXPECT_EQ(parent->codes, (std::vector<int>{GetParam().code}));
  EXPECT_EQ(parent->positions, (std::vector<double>{GetParam().position}));
  ASSERT_EQ(ui.Data().GetSent().size(), 1u);
  EXPECT_EQ(ui.Data().GetSent()[0].id, kValueId);
  // A value is sent in both forms, as an int and as a double; the positions here are whole, so the
  // two agree.
  EXPECT_EQ(ui.Data().GetSent()[0].intValue, static_cast<int>(GetParam().position));
  EXPECT_EQ(ui.Data().GetSent()[0].doubleValue, GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SliderKeys,
    ::testing::Values(KeyCase{"Home", plat::kVkHome, CtwSlider::kHorizontal, kCtwScrollToMinimum, 0},
                      KeyCase{"End", plat::kVkEnd, CtwSlider::kHorizontal, kCtwScrollToMaximum, 100},
                      KeyCase{"PageUp", plat::kVkPrior, CtwSlider::kHorizontal, kCtwScrollPageDown, 40},
                      KeyCase{"PageDown", plat::kVkNext, CtwSlider::kHorizontal, kCtwScrollPageUp, 60},
                      KeyCase{"Left", plat::kVkLeft, CtwSlider::kHorizontal, kCtwScrollLineDown, 49},
                      KeyCase{"Right", plat::kVkRight, CtwSlider::kHorizontal, kCtwScrollLineUp, 51},
                      // On a vertical slider the minimum is at the top: Up decreases.
                      KeyCase{"UpOnAVerticalSlider", plat::kVkUp, CtwSlider::kVertical, kCtwScrollLineDown, 49},
                      KeyCase{"DownOnAVerticalSlider", plat::kVkDown, CtwSlider::kVertical, kCtwScrollLineUp, 51}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SliderTest, HomeTwiceSendsOnce) {
  slider->SetPosition(30, true);
  ui.Focus(*slider);
  ui.Key(plat::kVkHome);
  // The slider is already at 0, so the second key changes nothing and is neither told nor sent.
  ui.Key(plat::kVkHome);
  EXPECT_EQ(parent->codes, (std::vector<int>{kCtwScrollToMinimum}));
  EXPECT_EQ(ui.Data().SentIds(), (std::vector<int>{kValueId}));
}

TEST_F(SliderTest, AHeldArrowKeyStepsOnEveryRepeat) {
  ui.Focus(*slider);
  // Each key-down counts as a step even without a key-up in between: 0 to 1 to 2.
  ui.KeyDown(plat::kVkRight);
  ui.KeyDown(plat::kVkRight);  // the keyboard's own repeat
  ui.KeyUp(plat::kVkRight);
  EXPECT_EQ(slider->GetPosition(), 2);
}

// ---- Paging on the track ----

TEST_F(SliderTest, HoldingAPressOnTheTrackPagesTowardsThePointerWithItsRepeatDelays) {
  // The pointer rests over the value 45: pages of 10 until the thumb has passed it.
  const CtbPoint at = TrackPoint(*slider, 45);
  ui.Press(*slider, at);
  EXPECT_EQ(slider->GetPosition(), 10);  // one page at once
  EXPECT_TRUE(slider->IsTrackPressed());
  EXPECT_EQ(parent->presses, 1);
  // The repeat starts after the tool's delay of 200 ms, then pages every 500 ms.
  ui.Advance(200 + 499);
  // Counted from the press, the pages come at 0, 700, 1200, 1700 and 2200 ms, so at 699 ms the
  // position is still the 10 of the first page.
  EXPECT_EQ(slider->GetPosition(), 10);
  ui.Advance(1);
  EXPECT_EQ(slider->GetPosition(), 20);
  ui.Advance(500);
  EXPECT_EQ(slider->GetPosition(), 30);
  // Time for two pages. At 40 the value 45 under the pointer is still ahead, so another page
  // follows; at 50 it lies behind, and the next 2000 ms bring no more.
  ui.Advance(1000);
  EXPECT_EQ(slider->GetPosition(), 50);  // past the pointer: it stops
  ui.Advance(2000);
  EXPECT_EQ(slider->GetPosition(), 50);
  ui.Release(*slider, at);
  EXPECT_FALSE(slider->IsTrackPressed());
  // Five pages, five codes: the one at the press and four repeats. Neither the idle time nor the
  // release adds an entry.
  EXPECT_EQ(parent->codes, (std::vector<int>(5, kCtwScrollPageUp)));
  EXPECT_EQ(SentDoubles(), (std::vector<double>{10, 20, 30, 40, 50}));
}

TEST_F(SliderTest, APressBeforeTheThumbPagesDownAndTheRepeatPausesOffTheSlider) {
  slider->SetPosition(80, true);
  const CtbPoint at = TrackPoint(*slider, 5);
  ui.Press(*slider, at);
  // The pointer is at 5, before the thumb at 80, so the page goes down by 10.
  EXPECT_EQ(slider->GetPosition(), 70);
  EXPECT_EQ(slider->GetPagingDirection(), -1);
  ui.MoveTo(*slider, CtbPoint(at.x, -40));  // off the slider: no paging
  ui.Advance(2000);
  EXPECT_EQ(slider->GetPosition(), 70);
  // The pointer is near pixel 2 + 5 x 1.84 = 11. A thumb at 10 spans about 20 to 32 and misses it,
  // a thumb at 0 spans 2 to 14 and covers it, so the move pages from 70 all the way to 0.
  ui.MoveTo(*slider, at);  // dragging back on the track pages in whole steps to cover the pointer
  EXPECT_EQ(slider->GetPosition(), 0);
  ui.Release(*slider, at);
}

TEST_F(SliderTest, DraggingOnTheTrackPagesInWholeStepsUntilTheThumbCoversThePointer) {
  // The value 15 lies near pixel 30, which the thumb covers after a single page, when it spans
  // about 20 to 32.
  ui.Press(*slider, TrackPoint(*slider, 15));
  EXPECT_EQ(slider->GetPosition(), 10);
  ui.MoveTo(*slider, TrackPoint(*slider, 73));
  // The thumb (about 6.5 units long) at 70 covers 73.
  EXPECT_EQ(slider->GetPosition(), 70);
  // The drag crosses several pages in one move, 10 to 70, and ends with a code for a value instead
  // of a page code.
  EXPECT_EQ(parent->codes.back(), kCtwScrollToValue);
  ui.Release(*slider, TrackPoint(*slider, 73));
}

// ---- The thumb ----

TEST_F(SliderTest, DraggingTheThumbMovesTheValueAndStopsOnceAtTheMaximum) {
  slider->SetPosition(25, true);
  const CtbPoint grab = ThumbMiddle(*slider);
  ui.Press(*slider, grab);
  EXPECT_TRUE(slider->GetThumb()->IsHeld());
  // The value at the moment of the grab is kept while the thumb moves.
  EXPECT_EQ(slider->GetStartPosition(), 25);
  ui.MoveTo(*slider, CtbPoint(grab.x + 46, grab.y));  // 46 pixels: 25 units
  EXPECT_NEAR(slider->GetPosition(), 50, 1e-9);
  ui.MoveTo(*slider, CtbPoint(grab.x + 400, grab.y));
  EXPECT_EQ(slider->GetPosition(), 100);
  // Noted once the maximum is reached, so that the two moves further out can be shown to add
  // nothing.
  const size_t sent = ui.Data().GetSent().size();
  ui.MoveTo(*slider, CtbPoint(grab.x + 420, grab.y));
  ui.MoveTo(*slider, CtbPoint(grab.x + 450, grab.y + 30));
  EXPECT_EQ(ui.Data().GetSent().size(), sent);  // beyond the end nothing more is sent
  ui.Release(*slider, CtbPoint(grab.x + 450, grab.y + 30));
  EXPECT_FALSE(slider->GetThumb()->IsHeld());
  // Of the four moves only the two that changed the position were told, and the release adds no
  // code in this mode.
  EXPECT_EQ(parent->codes, (std::vector<int>{kCtwScrollThumbDragged, kCtwScrollThumbDragged}));
  EXPECT_EQ(SentDoubles().back(), 100);
  EXPECT_EQ(ui.Data().GetSent().back().intValue, 100);
}

TEST_F(SliderTest, AThumbAtOneEndFollowsAPointerFlungPastTheOtherEndInOneMove) {
  CtbPoint grab = ThumbMiddle(*slider);
  ui.Press(*slider, grab);
  ui.MoveTo(*slider, CtbPoint(grab.x + 500, grab.y));
  EXPECT_EQ(slider->GetPosition(), 100);
  ui.Release(*slider, CtbPoint(grab.x + 500, grab.y));
  // The thumb now stands at the other end, so its middle must be read again before the second
  // press.
  grab = ThumbMiddle(*slider);
  ui.Press(*slider, grab);
  ui.MoveTo(*slider, CtbPoint(grab.x - 500, grab.y));
  EXPECT_EQ(slider->GetPosition(), 0);
  ui.MoveTo(*slider, CtbPoint(grab.x - 520, grab.y));  // pinned: nothing more is sent
  ui.Release(*slider, CtbPoint(grab.x - 520, grab.y));
  EXPECT_EQ(SentDoubles(), (std::vector<double>{100, 0}));
}

TEST_F(SliderTest, WithoutNotifyWhileTrackingOnlyTheReleaseIsSentEvenUnmoved) {
  slider->SetNotifyWhileTracking(false);
  const CtbPoint grab = ThumbMiddle(*slider);
  ui.Press(*slider, grab);
  ui.MoveTo(*slider, CtbPoint(grab.x + 92, grab.y));
  // 92 pixels / 1.84 are 50 units. The position follows the pointer at once, and only the sending
  // waits for the release.
  EXPECT_NEAR(slider->GetPosition(), 50, 1e-9);
  EXPECT_TRUE(ui.Data().GetSent().empty());
  ui.Release(*slider, CtbPoint(grab.x + 92, grab.y));
  EXPECT_EQ(parent->codes, (std::vector<int>{kCtwScrollThumbReleased}));
  ASSERT_EQ(SentDoubles().size(), 1u);
  EXPECT_NEAR(SentDoubles()[0], 50, 1e-9);
  // A press and release without a move still sends the release.
  ui.Click(*slider, ThumbMiddle(*slider));
  // The release is told whether or not the thumb moved, so whoever listens must expect the same
  // value twice.
  EXPECT_EQ(parent->codes, (std::vector<int>{kCtwScrollThumbReleased, kCtwScrollThumbReleased}));
}

TEST_F(SliderTest, PressingTheThumbGivesTheSliderTheFocusAndLooksPushed) {
  const CtbPoint grab = ThumbMiddle(*slider);
  ui.Press(*slider, grab);
  // A slider takes the focus itself, so keys work right after a press; the arrows of a scroll bar
  // leave it with the parent.
  EXPECT_EQ(plat::WindowSystem::Current().GetFocus(), slider->GetWindow());
  EXPECT_TRUE(slider->GetThumb()->GetDrawState() & CtwButton::kStatePushed);
  ui.MoveTo(*slider, CtbPoint(grab.x, grab.y - 80));  // off the thumb: still held, still pushed
  EXPECT_TRUE(slider->GetThumb()->GetDrawState() & CtwButton::kStatePushed);
  ui.Release(*slider, CtbPoint(grab.x, grab.y - 80));
  EXPECT_TRUE(slider->GetThumb()->GetDrawState() & CtwButton::kStateRaised);
}

// ---- The binding ----

TEST_F(SliderTest, AnUnansweredValueMovesTheSliderToZeroClampedIntoItsRange) {
  slider->SetRange(20, 80, false);
  slider->SetPosition(50, false);
  // No answer was prepared for kValueId, so the value counts as 0, which lies below the range and
  // is clamped to 20.
  slider->UpdateFromServer(0xFFFF, false, false);
  EXPECT_EQ(slider->GetPosition(), 20);
}

TEST_F(SliderTest, AnIntValueEqualToTheTruncatedPositionChangesNothing) {
  // An int cannot carry the fraction, so the answer is compared with the position cut to an int:
  // 7.4 gives 7, which matches, and the fraction survives. 9 differs and replaces it. Neither
  // update is sent, so a value from the server does not go back to it as a change.
  slider->SetPosition(7.4, false);
  ui.Data().AnswerInt(kValueId, 7);
  slider->UpdateFromServer(0xFFFF, false, false);
  EXPECT_DOUBLE_EQ(slider->GetPosition(), 7.4);
  ui.Data().AnswerInt(kValueId, 9);
  slider->UpdateFromServer(0xFFFF, false, false);
  EXPECT_EQ(slider->GetPosition(), 9);
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

TEST_F(SliderTest, TheServerGivesTheValueWithItsLimits) {
  // The new limits must count before the value is clamped, and both arrive in one answer: 2.5 lies
  // inside 1..4 and is taken as it is.
  ui.Data().Answer(kValueId, [](CtbDataControl& c) {
    c.SetDouble(2.5);
    c.SetRealRange(1.0, 4.0);
  });
  slider->UpdateFromServer(0xFFFF, false, false);
  EXPECT_EQ(slider->GetMinimum(), 1.0);
  EXPECT_EQ(slider->GetMaximum(), 4.0);
  EXPECT_EQ(slider->GetPosition(), 2.5);
  // Limits the wrong way round are ignored; the value is still taken, clamped.
  ui.Data().Answer(kValueId, [](CtbDataControl& c) {
    c.SetInt(90);
    c.SetIntRange(80, 20);
  });
  // The limits 80..20 are refused and 1..4 stay, so 90 is cut to 4.
  slider->UpdateFromServer(0xFFFF, false, false);
  EXPECT_EQ(slider->GetMinimum(), 1.0);
  EXPECT_EQ(slider->GetPosition(), 4.0);
}

// ---- Empty ranges ----

TEST_F(SliderTest, AnEmptyRangeAnswersAndDrawsWithoutMoving) {
  slider->SetRange(5, 5, true);
  slider->SetPosition(5, true);
  // The only value stands at pixel 2, so 60 pixels further is bare track beyond the thumb.
  ui.Press(*slider, TrackPoint(*slider, 5) + CtbPoint(60, 0));
  ui.MoveTo(*slider, CtbPoint(150, 10));
  ui.Advance(1500);
  ui.Release(*slider, CtbPoint(150, 10));
  const CtbPoint grab = ThumbMiddle(*slider);
  ui.Press(*slider, grab);
  ui.MoveTo(*slider, CtbPoint(grab.x + 30, grab.y));
  ui.Release(*slider, CtbPoint(grab.x + 30, grab.y));
  ui.Focus(*slider);
  ui.Key(plat::kVkEnd);
  ui.Key(plat::kVkNext);
  // Paging, dragging and keys all end at 5 in the range 5..5. As the position never changes,
  // nothing is sent either.
  EXPECT_EQ(slider->GetPosition(), 5);
  EXPECT_TRUE(ui.Data().GetSent().empty());
  // The groove is drawn all the same.
  EXPECT_EQ(ui.Pixel(*slider, 150, 13), ui.LookColor(20));
}

TEST_F(SliderTest, ASliderWithNoRoomForItsThumbAnswersValuesWithinItsRange) {
  // 14 pixels less the margins and the thumb are 14 - 4 - 12 = -2, so the scale is 0 and no pixel
  // may be turned into a value by dividing by it.
  CtwSlider* narrow = Make(CtbRect(10, 100, 24, 128), 9);
  narrow->Bind(kValueId);
  const CtbPoint grab = ThumbMiddle(*narrow);
  ui.Press(*narrow, grab);
  ui.MoveTo(*narrow, CtbPoint(grab.x + 5, grab.y));
  ui.Release(*narrow, CtbPoint(grab.x + 5, grab.y));
  ui.Click(*narrow, CtbPoint(1, 1));  // the track beside the thumb
  EXPECT_TRUE(std::isfinite(narrow->GetPosition()));
  EXPECT_GE(narrow->GetPosition(), 0);
  EXPECT_LE(narrow->GetPosition(), 100);
  for (const auto& sent : ui.Data().GetSent()) EXPECT_TRUE(std::isfinite(sent.doubleValue));
}

// ---- Painting in the classic look ----

TEST_F(SliderTest, TheClassicLookDrawsAnEtchedGrooveAndARaisedThumb) {
  slider->SetPosition(50, true);
  ui.Pump();
  // A 4-pixel groove across the middle of the track inset by the margin: shadow and dark shadow
  // above, highlight and light below.
  const int top = 2 + (24 - 4) / 2;
  // Well to the left of the thumb, which starts at 94, so the groove is not hidden here.
  const int x = 40;
  EXPECT_EQ(ui.Pixel(*slider, x, top), ui.LookColor(19));
  EXPECT_EQ(ui.Pixel(*slider, x, top + 1), ui.LookColor(20));
  EXPECT_EQ(ui.Pixel(*slider, x, top + 2), ui.LookColor(17));
  EXPECT_EQ(ui.Pixel(*slider, x, top + 3), ui.LookColor(18));
  EXPECT_EQ(ui.Pixel(*slider, x, top - 1), ui.LookColor(12));
  // The thumb at PixelOf (50) = 94: highlight outside at the top left, dark shadow at the bottom
  // right, the face inside.
  EXPECT_EQ(ui.Pixel(*slider, 94, 2), ui.LookColor(18));
  EXPECT_EQ(ui.Pixel(*slider, 94 + 11, 2 + 23), ui.LookColor(20));
  EXPECT_EQ(ui.Pixel(*slider, 94 + 5, 2 + 5), ui.LookColor(12));
  // Where the thumb was the groove shows again once it moves.
  ui.Focus(*slider);
  // The key moves the thumb from 94 to pixel 2. The point at 99 was under it before, so the old
  // place has to be painted again for the check to pass.
  ui.Key(plat::kVkHome);
  EXPECT_EQ(ui.Pixel(*slider, 99, top + 1), ui.LookColor(20));
}

}  // namespace
