/*
 * Drives push buttons and picture buttons through a simulated pointer, keyboard and clock, then
 * checks what comes out: codes told to the parent, values sent to the data server, and painted
 * pixels. The listening parent records notifications while the widget driver records sent values,
 * so a test acts and then compares both records. The base fixture builds one bound button with the
 * pointer already on it. The picture fixture adds a second button with a solid colour per state,
 * which lets one centre pixel tell which picture was drawn.
 */
#include "widgets/CtwButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GdiResources.h"
#include "tests/support/WidgetDriver.h"
#include "ui/CtkCmdUI.h"
#include "widgets/CtwBitmapButton.h"

namespace {

using testsupport::WidgetDriver;

// A parent that writes down what its children tell it.
class Listener : public CtwWidget {
 public:
  // Records before passing the call on, so the list keeps the order in which the children spoke.
  // For a move, a and b are the horizontal and vertical distance.
  int OnChildNotify(int childId, int code, int a, int b, void* c) override {
    codes.push_back(code);
    if (code == kCtwNotifyMove) moves.push_back(CtbPoint(a, b));
    return CtwWidget::OnChildNotify(childId, code, a, b, c);
  }
  // The codes without the drag movements.
  std::vector<int> Sequence() const {
    // Drag movements depend on how the pointer travels, so they are dropped here and checked
    // through `moves` instead.
    std::vector<int> s;
    for (int c : codes)
      if (c != kCtwNotifyMove) s.push_back(c);
    return s;
  }
  std::vector<int> codes;
  std::vector<CtbPoint> moves;
};

// The id under which the button sends; distinct from kButtonId, which travels along as the index.
constexpr int kValueId = 5000101;
constexpr int kButtonId = 7;

class ButtonTest : public ::testing::Test {
 protected:
  // The pointer is placed before the record is cleared, so the code for entering the button (1) is
  // not part of what a test sees. A test that moves to another widget first gets a 2 for leaving
  // this one.
  void SetUp() override {
    parent = new Listener();
    ASSERT_TRUE(parent->Create(&ui.Host(), CtbRect(0, 0, 400, 300), 1));
    button = new CtwButton();
    ASSERT_TRUE(button->Create(parent, CtbString("Apply"), CtbRect(100, 100, 175, 123), kButtonId));
    button->Bind(kValueId, 3);
    ui.MoveTo(*button);  // the pointer rests on the button
    parent->codes.clear();
  }
  // The pixel one inside the outer frame at the top left: the inner bevel's shadow when pushed.
  CtbColor InnerCorner() { return ui.Pixel(*button, 1, 1); }
  // Left of and above the button's corner. With the button at (100, 100) this is (70, 70) in the
  // parent, which is still inside the parent.
  CtbPoint Outside() { return CtbPoint(-30, -30); }

  WidgetDriver ui;
  Listener* parent = nullptr;
  CtwButton* button = nullptr;
};

// What the user does, step by step.
enum class Step { kPress, kRelease, kLeave, kReturn, kReleaseOutside, kDoubleClick, kDisable };

// One row of the table: the steps are played in order on a fresh button, and the totals are
// compared at the end.
struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> codes;  // told to the parent, drag movements left out
  int sends;               // values sent to the data server
};

class ButtonSequences : public ButtonTest, public ::testing::WithParamInterface<SequenceCase> {};

// Plays the steps without checking in between; only the whole record counts. The last check holds
// for every row, so a release outside must also end the pressed state.
TEST_P(ButtonSequences, TellTheParentAndSendTheValueOnlyForAClick) {
  for (Step step : GetParam().steps) {
    switch (step) {
      case Step::kDisable: button->Enable(false); break;
      case Step::kPress: ui.Press(*button); break;
      case Step::kRelease: ui.Release(*button); break;
      case Step::kLeave: ui.MoveTo(*button, Outside()); break;
      case Step::kReturn: ui.MoveTo(*button); break;
      case Step::kReleaseOutside: ui.Release(*button, Outside()); break;
      case Step::kDoubleClick: ui.DoubleClick(*button); break;
    }
  }
  EXPECT_EQ(parent->Sequence(), GetParam().codes);
  EXPECT_EQ(static_cast<int>(ui.Data().GetSent().size()), GetParam().sends);
  EXPECT_FALSE(button->IsPressed());
}

// Reading the codes: 6 is the press, 8 the release, 9 the click, 2 leaving and 1 coming back.
// Press, leave, release gives 6, 2, 8 without a 9, and so no value is sent. Coming back before the
// release adds the 1 and restores the 9 and its one value. A double click is two complete rounds,
// hence two values.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonSequences,
    ::testing::Values(
        SequenceCase{"PressRelease", {Step::kPress, Step::kRelease}, {6, 8, 9}, 1},
        SequenceCase{"PressLeaveRelease", {Step::kPress, Step::kLeave, Step::kReleaseOutside}, {6, 2, 8}, 0},
        SequenceCase{"PressLeaveComeBackRelease", {Step::kPress, Step::kLeave, Step::kReturn, Step::kRelease},
                     {6, 2, 1, 8, 9}, 1},
        SequenceCase{"DoubleClickIsTwoClicks", {Step::kDoubleClick}, {6, 8, 9, 6, 8, 9}, 2},
        SequenceCase{"DisabledTakesNoPress", {Step::kDisable, Step::kPress, Step::kRelease}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The three fields come from different places: the id and the 3 from Bind in SetUp, the index from
// the id given to Create.
TEST_F(ButtonTest, AClickSendsTheBoundIdWithTheButtonsIdAndValue) {
  ui.Click(*button);
  ASSERT_EQ(ui.Data().GetSent().size(), 1u);
  const auto& sent = ui.Data().GetSent()[0];
  EXPECT_EQ(sent.id, kValueId);
  EXPECT_EQ(sent.index, kButtonId);
  EXPECT_EQ(sent.data, 3);
}

// This button never gets a Bind call, so its click ends at the parent. The 2 comes from the bound
// button losing the pointer and the 1 from this one gaining it.
TEST_F(ButtonTest, AnUnboundButtonOnlyTellsItsParent) {
  auto* plain = new CtwButton();
  ASSERT_TRUE(plain->Create(parent, CtbString("Plain"), CtbRect(10, 10, 85, 33), 8));
  ui.Click(*plain);
  EXPECT_EQ(parent->Sequence(), (std::vector<int>{2, 1, 6, 8, 9}));  // left the other button first
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

// Being pressed and looking pushed are separate. While the pointer is dragged off, IsPressed stays
// true but the face is drawn raised, and it sinks again when the pointer returns.
TEST_F(ButtonTest, TheFaceIsPushedOnlyWhilePressedWithThePointerOver) {
  const CtbColor shadow = ui.LookColor(19);
  EXPECT_NE(InnerCorner(), shadow);
  ui.Press(*button);
  EXPECT_TRUE(button->GetDrawState() & CtwButton::kStatePushed);
  EXPECT_EQ(InnerCorner(), shadow);
  ui.MoveTo(*button, Outside());
  EXPECT_TRUE(button->IsPressed());
  EXPECT_TRUE(button->GetDrawState() & CtwButton::kStateRaised);
  EXPECT_NE(InnerCorner(), shadow);
  ui.MoveTo(*button);
  EXPECT_EQ(InnerCorner(), shadow);
  ui.Release(*button);
  EXPECT_NE(InnerCorner(), shadow);
}

// Each move is measured from the previous event, not from the press: (10, 10) to (14, 11) gives
// (4, 1), then (14, 11) to (20, 8) gives (6, -3). The release at the last point adds no third
// entry.
TEST_F(ButtonTest, DraggingTellsTheMovementSinceTheLastEvent) {
  ui.Press(*button, CtbPoint(10, 10));
  ui.MoveTo(*button, CtbPoint(14, 11));
  ui.MoveTo(*button, CtbPoint(20, 8));
  ui.Release(*button, CtbPoint(20, 8));
  EXPECT_EQ(parent->moves, (std::vector<CtbPoint>{CtbPoint(4, 1), CtbPoint(6, -3)}));
}

// The keyboard path tells the parent only the click (9), with no press or release codes around it.
// Two key downs without a key up between them send two values; the key up only restores the look.
TEST_F(ButtonTest, EnterClicksOnEveryKeyDownAndLooksPushedUntilAKeyIsReleased) {
  ui.Focus(*button);
  ui.KeyDown(plat::kVkReturn);
  EXPECT_EQ(ui.Data().GetSent().size(), 1u);
  EXPECT_TRUE(button->IsKeyPressed());
  EXPECT_EQ(InnerCorner(), ui.LookColor(19));
  ui.KeyDown(plat::kVkReturn);  // the keyboard's own repeat
  EXPECT_EQ(ui.Data().GetSent().size(), 2u);
  ui.KeyUp(plat::kVkReturn);
  EXPECT_FALSE(button->IsKeyPressed());
  EXPECT_NE(InnerCorner(), ui.LookColor(19));
  EXPECT_EQ(parent->Sequence(), (std::vector<int>{9, 9}));
}

// The check box differs here: there Space toggles and Enter does nothing.
TEST_F(ButtonTest, SpaceDoesNothingOnAPushButton) {
  ui.Focus(*button);
  ui.Key(plat::kVkSpace);
  EXPECT_TRUE(parent->Sequence().empty());
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

// 200 + 3 * 50 = 350 units give exactly three repeats, so the first comes one interval after the
// delay; a repeat at the end of the delay itself would make four. The next 200 units would hold
// four more intervals, but with the pointer outside none is told.
TEST_F(ButtonTest, HoldingTheButtonRepeatsOnlyWhileThePointerIsOver) {
  button->SetAutoRepeat(true);
  ui.Press(*button);
  ui.Advance(200 + 3 * 50);  // the delay, then three intervals
  const auto repeats = [&] {
    int n = 0;
    // The comparison adds 1 for a repeat and 0 for any other code.
    for (int c : parent->codes) n += c == kCtwNotifyRepeat;
    return n;
  };
  EXPECT_EQ(repeats(), 3);
  ui.MoveTo(*button, Outside());
  ui.Advance(200);
  EXPECT_EQ(repeats(), 3);
  ui.Release(*button, Outside());
}

// With no text to show, the whole client area of 30 by 20 must be grey, so not even a frame pixel
// may differ.
TEST_F(ButtonTest, ADisabledButtonWithoutANameIsAPlainGreyRectangle) {
  auto* blank = new CtwButton();
  ASSERT_TRUE(blank->Create(parent, CtbRect(10, 10, 40, 30), 9));
  blank->Enable(false);
  ui.Pump();
  EXPECT_EQ(ui.CountPixels(*blank, CtbRect(0, 0, 30, 20), CtbColor(128, 128, 128)), 30 * 20);
}

TEST_F(ButtonTest, TheNameIsDrawnInsideTheClassicFrame) {
  button->Enable(false);
  ui.Pump();
  // Disabled text in grey, centred; the frame's highlight at the top left.
  EXPECT_EQ(ui.Pixel(*button, 0, 0), ui.LookColor(18));
  // Asks for more than ten grey pixels instead of an exact number, so the check does not hang on
  // the shapes of the letters. The next check takes the strip between frame and text, where
  // centred text leaves nothing.
  EXPECT_GT(ui.CountPixels(*button, CtbRect(10, 4, 65, 19), ui.LookColor(15)), 10);
  EXPECT_EQ(ui.CountPixels(*button, CtbRect(2, 2, 8, 21), ui.LookColor(15)), 0);
}

// `width` is the starting point and `grows` says whether the name needs more than that.
struct SizeCase {
  const char* name;
  int width;  // of the button before AdjustSize
  bool small;
  bool bitmap;
  bool grows;
};

class ButtonSizes : public ButtonTest, public ::testing::WithParamInterface<SizeCase> {};

// The width needed is 6 + text + 10, used only if it exceeds the present one; the height is set to
// 23, or 20 for a small button, from the initial 17.
TEST_P(ButtonSizes, AdjustSizeFitsTheNameButNeverNarrows) {
  const SizeCase& c = GetParam();
  auto* b = new CtwButton();
  ASSERT_TRUE(b->Create(kCtwTabChild | kCtwVisible | (c.small ? kCtwSmall : 0), parent, CtbString("A longer name"),
                        CtbRect(0, 0, c.width, 17), 20));
  if (c.bitmap) b->SetBitmap(CtbBitmapInfo(7201, 0, -1, -1));
  const CtbSize text = b->GetTextSize();
  b->AdjustSize();
  if (c.bitmap) {
    // A button with a bitmap is left alone in both directions: even the height stays 17.
    EXPECT_EQ(b->GetClientSize(), CtbSize(c.width, 17));
    return;
  }
  const int expectedWidth = c.grows ? 6 + text.cx + 10 : c.width;
  EXPECT_EQ(b->GetClientSize(), CtbSize(expectedWidth, c.small ? 20 : 23));
}

// The same name is used in each row, so only the starting width, the small style and the bitmap
// make the difference.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonSizes,
                         ::testing::Values(SizeCase{"NarrowGrows", 20, false, false, true},
                                           SizeCase{"WideKeepsItsWidth", 300, false, false, false},
                                           SizeCase{"SmallIsTwentyHigh", 20, true, false, true},
                                           SizeCase{"WithABitmapUnchanged", 20, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, SetStateAlwaysRedrawsButTheCommandUpdateSkipsAnEqualState) {
  // Clears any paint still due, so that the request seen next can only come from SetState. The
  // Pump before the command update does the same, or the expected absence of a request could not
  // be seen.
  ui.Pump();
  button->SetState(0);
  EXPECT_TRUE(button->GetWindow()->NeedsPaint());
  ui.Pump();
  CtkCmdUI update(1, button);
  update.SetCheck(0);
  EXPECT_FALSE(button->GetWindow()->NeedsPaint());
  update.SetCheck(1);
  EXPECT_EQ(button->GetState(), 1);
  EXPECT_TRUE(button->GetDrawState() & CtwButton::kStateChecked);
}

TEST_F(ButtonTest, EveryButtonIsATabStop) { EXPECT_TRUE(button->IsTabStop()); }

// ---- Picture buttons ----

// Solid pictures, one colour per state.
class PictureTest : public ButtonTest {
 protected:
  // The mask is registered only by the tests that need it, but TearDown withdraws it with the
  // others.
  enum : int { kNormal = 7301, kDisabled = 7302, kHighlighted = 7303, kChecked = 7304, kMask = 7305 };
  void SetUp() override {
    // The base fixture goes first because the picture button is created inside its parent.
    ButtonTest::SetUp();
    Register(kNormal, 0x0000FF);
    Register(kDisabled, 0x808080);
    Register(kHighlighted, 0x00FF00);
    Register(kChecked, 0xFF0000);
    picture = new CtwBitmapButton();
    ASSERT_TRUE(picture->Create(parent, CtbRect(200, 20, 240, 60), 30));
    // The last argument names the mask, and -1 there means a picture without one.
    const CtbBitmapInfo n(kNormal, 0, -1, -1), d(kDisabled, 0, -1, -1), h(kHighlighted, 0, -1, -1),
        c(kChecked, 0, -1, -1);
    picture->SetBitmaps(&n, &d, &h, &c);
    ui.Pump();
  }
  void TearDown() override {
    // Registration goes through a free function and not through the fixture, so the entries are
    // withdrawn here to keep them from later tests.
    for (int id : {kNormal, kDisabled, kHighlighted, kChecked, kMask}) plat::RegisterBitmapResource(id, nullptr);
  }
  static void Register(int id, uint32_t rgb, int size = 10) {
    auto bitmap = plat::GdiBitmap::Create(size, size);
    bitmap->Fill(rgb);
    plat::RegisterBitmapResource(id, std::move(bitmap));
  }
  // The button is 40 by 40, so (20, 20) lies well inside the 10 by 10 picture drawn in its middle.
  CtbColor Centre() { return ui.Pixel(*picture, 20, 20); }
  CtwBitmapButton* picture = nullptr;
};

// The colours follow the registration: blue normal, green highlighted, red checked, grey disabled.
// Pushing has no picture of its own and shows the highlighted one.
TEST_F(PictureTest, EachStateShowsItsPicture) {
  EXPECT_EQ(Centre(), CtbColor(0, 0, 255));
  ui.MoveTo(*picture);
  EXPECT_EQ(Centre(), CtbColor(0, 255, 0));  // hot
  ui.MoveTo(*picture, CtbPoint(-50, -5));
  EXPECT_EQ(Centre(), CtbColor(0, 0, 255));
  ui.Press(*picture);
  EXPECT_EQ(Centre(), CtbColor(0, 255, 0));  // pushed
  ui.Release(*picture);
  picture->SetState(1);
  ui.MoveTo(*picture, CtbPoint(-50, -5));
  EXPECT_EQ(Centre(), CtbColor(255, 0, 0));  // checked before hot
  picture->Enable(false);
  ui.Pump();
  EXPECT_EQ(Centre(), CtbColor(128, 128, 128));  // disabled before everything
}

struct StateBitmapCase {
  const char* name;
  int drawState;
  int expected;  // 0 normal, 1 disabled, 2 highlighted, 3 checked
};

class PictureStates : public PictureTest, public ::testing::WithParamInterface<StateBitmapCase> {};

// Compares pointers, so the choice is tested without painting and for combinations that are
// awkward to reach with the pointer.
TEST_P(PictureStates, TheDrawStateChoosesThePicture) {
  const CtbBitmapInfo *n = nullptr, *d = nullptr, *h = nullptr, *c = nullptr;
  picture->GetBitmaps(&n, &d, &h, &c);
  const CtbBitmapInfo* expected[] = {n, d, h, c};
  EXPECT_EQ(picture->GetStateBitmap(GetParam().drawState), expected[GetParam().expected]);
}

// Disabled is the absence of the enabled bit, not a bit of its own, so a draw state of 0 gives
// picture 1. It wins over checked, and checked wins over hot.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureStates,
    ::testing::Values(StateBitmapCase{"Normal", kCtwStateEnabled, 0},
                      StateBitmapCase{"Disabled", 0, 1},
                      StateBitmapCase{"DisabledEvenWhenChecked", CtwButton::kStateChecked, 1},
                      StateBitmapCase{"Checked", kCtwStateEnabled | CtwButton::kStateChecked | kCtwStateHot, 3},
                      StateBitmapCase{"Hot", kCtwStateEnabled | kCtwStateHot, 2},
                      StateBitmapCase{"Pushed", kCtwStateEnabled | CtwButton::kStatePushed, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The focus is first put on the ordinary button, so that a click on the picture would visibly take
// it away.
TEST_F(PictureTest, APictureButtonTakesNoFocusAndNeverResizes) {
  ui.Focus(*button);
  ui.Click(*picture);
  EXPECT_EQ(ui.System().GetFocus(), button->GetWindow());
  picture->AdjustSize();
  EXPECT_EQ(picture->GetClientSize(), CtbSize(40, 40));
  EXPECT_TRUE(picture->IsFlat());
  EXPECT_EQ(picture->GetLookKind(), 0);
}

TEST_F(PictureTest, AMaskedPictureIsBlendedOverTheFaceInsideTheFrame) {
  Register(kMask, 0x000000, 10);  // a black mask: the colour shows through everywhere
  const CtbBitmapInfo n(kNormal, 0, -1, kMask), c(kChecked, 0, -1, kMask);
  // Only the normal and checked pictures are given here; they are the two whose blend colours are
  // compared.
  picture->SetBitmaps(&n, nullptr, nullptr, &c);
  const CtbBitmapInfo *normal = nullptr, *checked = nullptr;
  picture->GetBitmaps(&normal, nullptr, nullptr, &checked);
  EXPECT_EQ(normal->GetColorIndex(), 12);
  EXPECT_EQ(checked->GetColorIndex(), 26);
  ui.Pump();
  // The colours the pictures are blended over: the face, and the checked fill.
  const CtbColor face = normal->GetColor(), checkedFill = checked->GetColor();
  EXPECT_EQ(face, ui.LookColor(12));
  EXPECT_EQ(checkedFill, ui.LookColor(26));
  // With the black mask the centre shows the fill instead of the blue picture. Point (2, 2) lies
  // outside the picture but inside the frame, so the same fill must cover the whole face.
  EXPECT_EQ(Centre(), face);
  EXPECT_EQ(ui.Pixel(*picture, 2, 2), face);
  picture->SetState(1);
  ui.Pump();
  EXPECT_EQ(Centre(), checkedFill);
  EXPECT_EQ(ui.Pixel(*picture, 2, 2), checkedFill);
  // The frame's ring stays the look's: the checked frame is sunken.
  EXPECT_EQ(ui.Pixel(*picture, 0, 0), ui.LookColor(19));
}

// The blend colour is fixed at the SetBitmaps call. Switching the frame off afterwards leaves
// index 26 in place; only setting the pictures again turns it into 12. Code that wants a frameless
// button must therefore call SetDrawFrame before SetBitmaps.
TEST_F(PictureTest, TheCheckedPicturesBlendIsChosenWhenThePicturesAreSet) {
  Register(kMask, 0x000000, 10);
  const CtbBitmapInfo c(kChecked, 0, -1, kMask);
  picture->SetBitmaps(nullptr, nullptr, nullptr, &c);
  picture->SetDrawFrame(false);
  const CtbBitmapInfo* checked = nullptr;
  picture->GetBitmaps(nullptr, nullptr, nullptr, &checked);
  EXPECT_EQ(checked->GetColorIndex(), 26);
  picture->SetBitmaps(nullptr, nullptr, nullptr, &c);
  picture->GetBitmaps(nullptr, nullptr, nullptr, &checked);
  EXPECT_EQ(checked->GetColorIndex(), 12);
}

}  // namespace
