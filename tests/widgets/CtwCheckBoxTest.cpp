/*
 * Checks how check boxes and radio buttons, plain and with pictures, follow a value held by the
 * data server and what they send back when used. One helper plays the server: it sets the answer
 * for an id, announces the change and lets the widgets repaint. Input goes the other way, and its
 * results are read from the record of sent values and from the clicks the parent wrote down. Radio
 * buttons share one id and differ by their choice, so a group changes together when the server
 * announces. Sizes and picture selection are tested on the same fixture.
 */
#include "widgets/CtwCheckBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/GdiResources.h"
#include "platform/WindowMessages.h"
#include "tests/support/WidgetDriver.h"
#include "widgets/CtwBitmapRadioButton.h"

namespace {

using testsupport::WidgetDriver;

// A parent that writes down the clicks its children tell it, with the state each one carried.
class Listener : public CtwWidget {
 public:
  // For a click, a carries the state after the toggle. Other codes are passed on without being
  // recorded.
  int OnChildNotify(int childId, int code, int a, int b, void* c) override {
    if (code == kCtwNotifyClicked) clicks.emplace_back(childId, a);
    return CtwWidget::OnChildNotify(childId, code, a, b, c);
  }
  std::vector<std::pair<int, int>> clicks;  // child id, new state
};

// The check box and the radio buttons use separate ids, so both can be bound in one test without
// disturbing each other.
constexpr int kValueId = 5000201;
constexpr int kChoiceId = 5000202;
constexpr int kCheckId = 11;

class CheckTest : public ::testing::Test {
 protected:
  // The check box starts unbound; tests that need the server bind it themselves. Its height of 17
  // is what ShowsMark relies on.
  void SetUp() override {
    parent = new Listener();
    ASSERT_TRUE(parent->Create(&ui.Host(), CtbRect(0, 0, 400, 300), 1));
    check = new CtwCheckBox();
    ASSERT_TRUE(check->Create(parent, CtbString("Open when done"), CtbRect(20, 20, 160, 37), kCheckId));
  }
  // A radio button of the choice id.
  CtwRadioButton* AddRadio(int id, int choice, int y) {
    // Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and so cannot stand in a
    // function that returns a pointer.
    auto* r = new CtwRadioButton();
    EXPECT_TRUE(r->Create(parent, CtbString("Choice"), CtbRect(20, y, 120, y + 17), id));
    // The choice is both the number the button compares the server's value with and the number it
    // sends when used.
    r->Bind(kChoiceId, choice);
    return r;
  }
  // The data server's part changes the id's value and announces it.
  void ServerHolds(int id, std::function<void(CtbDataControl&)> fill) {
    // The answer must be in place before the announcement, since the announcement is what makes
    // the bound buttons take the value. The Pump then brings the painting up to date for pixel
    // checks.
    ui.Data().Answer(id, std::move(fill));
    ui.Data().Announce(id);
    ui.Pump();
  }
  // Whether the glyph shows its mark: the check mark's tip, or the radio dot, differs from the
  // inside of the box. The glyph is 13 pixels, centred from the top of the 17-pixel button.
  static bool ShowsMark(CtwButton& b) {
    // (17 - 13) / 2 = 2, so the check mark is probed at (9, 5) against the box at (2, 4), and the
    // radio dot at (5, 7) against (3, 5). These points hold only for a button 17 pixels high with
    // the normal glyph, not for small, push-like or picture buttons.
    const int top = (17 - 13) / 2;
    if (b.GetLookKind() == CtwButton::kCheckBoxKind)
      return WidgetDriver::Pixel(b, 9, top + 3) != WidgetDriver::Pixel(b, 2, top + 2);
    return WidgetDriver::Pixel(b, 5, top + 5) != WidgetDriver::Pixel(b, 3, top + 3);
  }

  WidgetDriver ui;
  Listener* parent = nullptr;
  CtwCheckBox* check = nullptr;
};

// ---- What the data server's value shows ----

struct ShownCase {
  const char* name;
  std::function<void(CtbDataControl&)> fill;  // null: the id is unanswered
  int checkState;                             // a check box bound to the id
  int radioStates[2];                         // radio buttons of the choices 0 and 1
};

class CheckShownValues : public CheckTest, public ::testing::WithParamInterface<ShownCase> {};

// The server's value is the only source of change here: nobody clicks, and the last check makes
// sure that taking a value does not send one back.
TEST_P(CheckShownValues, TheBoundValueSetsTheStateAndTheMark) {
  const ShownCase& c = GetParam();
  check->Bind(kValueId);
  CtwRadioButton* radios[2] = {AddRadio(20, 0, 60), AddRadio(21, 1, 90)};
  // 5 is a state no row expects, so a button that ignored the announcement would fail even in the
  // rows that end at 0.
  check->SetState(5);
  for (CtwRadioButton* r : radios) r->SetState(5);
  if (c.fill) {
    ServerHolds(kValueId, c.fill);
    ServerHolds(kChoiceId, c.fill);
  } else {
    // The ids are announced without an answer. The states must still fall back from 5 to 0 instead
    // of keeping the old value.
    ui.Data().Announce(kValueId);
    ui.Data().Announce(kChoiceId);
    ui.Pump();
  }
  EXPECT_EQ(check->GetState(), c.checkState);
  EXPECT_EQ(radios[0]->GetState(), c.radioStates[0]);
  EXPECT_EQ(radios[1]->GetState(), c.radioStates[1]);
  if (c.fill) {  // an unanswered id disables the buttons, which draw no mark then
    EXPECT_EQ(ShowsMark(*check), c.checkState != 0);
    EXPECT_EQ(ShowsMark(*radios[0]), c.radioStates[0] != 0);
    EXPECT_EQ(ShowsMark(*radios[1]), c.radioStates[1] != 0);
  }
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

// A check box takes the object value as its state, so 7 stays 7, while a radio button is on only
// if the object equals its choice: 1 gives {0, 1}, 0 gives {1, 0}, and 7 matches neither. A byte
// on its own becomes the state directly, for radio buttons too, whatever their choice: 2 gives {2,
// 2}. An unsigned value moves only the radio buttons, and a plain int moves neither kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckShownValues,
    ::testing::Values(
        ShownCase{"Unanswered", nullptr, 0, {0, 0}},
        ShownCase{"NoValue", [](CtbDataControl& c) { c.SetUnanswered(false); }, 0, {0, 0}},
        ShownCase{"ObjectOne", [](CtbDataControl& c) { c.SetObject(1); }, 1, {0, 1}},
        ShownCase{"ObjectZero", [](CtbDataControl& c) { c.SetObject(0); }, 0, {1, 0}},
        ShownCase{"ObjectSeven", [](CtbDataControl& c) { c.SetObject(7); }, 7, {0, 0}},
        ShownCase{"ByteTwo", [](CtbDataControl& c) { c.SetChar(2); }, 2, {2, 2}},
        ShownCase{"ByteWinsOverObjectForACheckBox",
                  [](CtbDataControl& c) {
                    // The two fields disagree on purpose. The check box follows the byte and goes
                    // to 0, while the radio button of choice 1 follows the object and goes on.
                    c.SetObject(1);
                    c.SetChar(0);
                  },
                  0, {0, 1}},
        ShownCase{"UnsignedOnly", [](CtbDataControl& c) { c.SetUInt(1); }, 0, {0, 1}},
        ShownCase{"IntOnly", [](CtbDataControl& c) { c.SetInt(1); }, 0, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The radio buttons are not told about one another. Each compares the announced value with its own
// choice, so going from 1 to 2 turns the second off and the third on in one announcement.
TEST_F(CheckTest, AChangeOfTheChoiceTurnsOneRadioButtonOnAndTheOthersOff) {
  CtwRadioButton* radios[3] = {AddRadio(20, 0, 60), AddRadio(21, 1, 90), AddRadio(22, 2, 120)};
  ServerHolds(kChoiceId, [](CtbDataControl& c) { c.SetObject(1); });
  EXPECT_EQ(std::vector<int>({radios[0]->GetState(), radios[1]->GetState(), radios[2]->GetState()}),
            std::vector<int>({0, 1, 0}));
  ServerHolds(kChoiceId, [](CtbDataControl& c) { c.SetObject(2); });
  EXPECT_EQ(std::vector<int>({radios[0]->GetState(), radios[1]->GetState(), radios[2]->GetState()}),
            std::vector<int>({0, 0, 1}));
  EXPECT_FALSE(ShowsMark(*radios[1]));
  EXPECT_TRUE(ShowsMark(*radios[2]));
}

// ---- What clicks and keys send ----

enum class Input { kClick, kSpace, kEnter, kDoubleClick };

// A row gives the value held before, one input, and then everything that must have been sent, in
// order, with the state left at the end.
struct SentCase {
  const char* name;
  bool radio;
  std::function<void(CtbDataControl&)> held;  // the value before
  Input input;
  std::vector<std::pair<int, int>> sent;  // object word, byte, per value sent
  int state;                              // after
};

class CheckSentValues : public CheckTest, public ::testing::WithParamInterface<SentCase> {};

// The same checks serve both kinds of button, since a radio button can be handled as a check box
// here. What differs is the id it is bound to and the object value it sends.
TEST_P(CheckSentValues, ClicksAndSpaceToggleAndSendTheStateEnterDoesNothing) {
  const SentCase& c = GetParam();
  CtwCheckBox* b = check;
  int id = kValueId;
  if (c.radio) {
    // Choice 3 differs from both possible states, so the choice and the state cannot be mixed up
    // in the values sent.
    b = AddRadio(20, 3, 60);
    id = kChoiceId;
  } else {
    check->Bind(kValueId);
  }
  ServerHolds(id, c.held);
  // The records are emptied after the starting value has been taken, so only the input that
  // follows is counted.
  ui.Data().ClearSent();
  parent->clicks.clear();
  switch (c.input) {
    case Input::kClick: ui.Click(*b); break;
    case Input::kDoubleClick: ui.DoubleClick(*b); break;
    // Keys go to the focused widget, so the button needs the focus before Space or Enter means
    // anything.
    case Input::kSpace: ui.Focus(*b); ui.Key(plat::kVkSpace); break;
    case Input::kEnter: ui.Focus(*b); ui.Key(plat::kVkReturn); break;
  }
  std::vector<std::pair<int, int>> sent;
  for (const auto& s : ui.Data().GetSent()) {
    EXPECT_EQ(s.id, id);
    // The index is the button's own id, which lets the receiver tell apart radio buttons that
    // share one value id.
    EXPECT_EQ(s.index, b->GetId());
    sent.emplace_back(s.intValue, s.charValue);
  }
  EXPECT_EQ(sent, c.sent);
  EXPECT_EQ(b->GetState(), c.state);
  // Each value sent goes with exactly one click told to the parent, so the two counts must agree,
  // also when both are 0.
  EXPECT_EQ(parent->clicks.size(), c.sent.size());
  // The Enter rows tell no click, and calling back() on an empty vector is undefined.
  if (!parent->clicks.empty()) {
    EXPECT_EQ(parent->clicks.back(), std::make_pair(b->GetId(), c.state));
  }
  EXPECT_EQ(ShowsMark(*b), c.state != 0);
}

const auto kObjectOne = [](CtbDataControl& c) { c.SetObject(1); };
const auto kObjectZero = [](CtbDataControl& c) { c.SetObject(0); };
// Equals the choice of the radio button under test, so it starts on; with kObjectOne it starts
// off.
const auto kObjectThree = [](CtbDataControl& c) { c.SetObject(3); };
const auto kByteTwo = [](CtbDataControl& c) { c.SetChar(2); };

// A toggle turns any state other than 0 into 0, so byte 2 goes to 0 and not to 1 or 3. A check box
// sends its new state in both fields, {1, 1} or {0, 0}. A radio button sends its choice as the
// object and the state as the byte: a double click sends {3, 1} and then {3, 0}. A radio button
// that is on can therefore be turned off by clicking it again.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckSentValues,
    ::testing::Values(
        SentCase{"CheckOn", false, kObjectZero, Input::kClick, {{1, 1}}, 1},
        SentCase{"CheckOff", false, kObjectOne, Input::kClick, {{0, 0}}, 0},
        SentCase{"CheckByteTwoGoesOff", false, kByteTwo, Input::kClick, {{0, 0}}, 0},
        SentCase{"CheckSpace", false, kObjectZero, Input::kSpace, {{1, 1}}, 1},
        SentCase{"CheckEnterDoesNothing", false, kObjectZero, Input::kEnter, {}, 0},
        SentCase{"CheckDoubleClickTogglesTwice", false, kObjectZero, Input::kDoubleClick, {{1, 1}, {0, 0}}, 0},
        SentCase{"RadioOnSendsItsChoice", true, kObjectOne, Input::kClick, {{3, 1}}, 1},
        SentCase{"RadioThatIsOnTurnsOff", true, kObjectThree, Input::kClick, {{3, 0}}, 0},
        SentCase{"RadioSpace", true, kObjectOne, Input::kSpace, {{3, 1}}, 1},
        SentCase{"RadioEnterDoesNothing", true, kObjectOne, Input::kEnter, {}, 0},
        SentCase{"RadioDoubleClick", true, kObjectOne, Input::kDoubleClick, {{3, 1}, {3, 0}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a bound id the button keeps its own state, and the parent's record is the only trace:
// state 1 from the first click, 0 from the second.
TEST_F(CheckTest, AnUnboundCheckBoxTogglesAndTellsItsParentOnly) {
  ui.Click(*check);
  EXPECT_EQ(check->GetState(), 1);
  EXPECT_TRUE(ShowsMark(*check));
  ui.Click(*check);
  EXPECT_EQ(check->GetState(), 0);
  EXPECT_FALSE(ShowsMark(*check));
  EXPECT_EQ(parent->clicks, (std::vector<std::pair<int, int>>{{kCheckId, 1}, {kCheckId, 0}}));
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

// The pushed look lasts from key down to key up. The new state is checked only after the release.
TEST_F(CheckTest, SpaceLooksPushedUntilTheKeyIsReleased) {
  ui.Focus(*check);
  ui.KeyDown(plat::kVkSpace);
  EXPECT_TRUE(check->IsKeyPressed());
  EXPECT_TRUE(check->GetDrawState() & CtwButton::kStatePushed);
  ui.KeyUp(plat::kVkSpace);
  EXPECT_FALSE(check->IsKeyPressed());
  EXPECT_EQ(check->GetState(), 1);
}

// The same rule as for a push button: nothing to write and disabled means all 600 pixels are grey,
// without a glyph.
TEST_F(CheckTest, ADisabledCheckBoxWithoutANameIsAGreyRectangle) {
  auto* blank = new CtwCheckBox();
  ASSERT_TRUE(blank->Create(parent, CtbRect(200, 20, 230, 40), 30));
  blank->Enable(false);
  ui.Pump();
  EXPECT_EQ(ui.CountPixels(*blank, CtbRect(0, 0, 30, 20), CtbColor(128, 128, 128)), 30 * 20);
}

// The first 13 columns belong to the glyph and must hold no text colour; the name is looked for
// from column 17 on.
TEST_F(CheckTest, TheNameIsWrittenRightOfTheGlyph) {
  const CtbColor text = ui.LookColor(14);
  EXPECT_EQ(ui.CountPixels(*check, CtbRect(0, 0, 13, 17), text) > 0, false);
  EXPECT_GT(ui.CountPixels(*check, CtbRect(17, 0, 140, 17), text), 10);
}

// ---- CheckSizes ----

struct SizeCase {
  // `extraWidth` and `glyph` are left at 0 for push-like rows, which return before using them.
  const char* name;
  bool radio;
  bool small;
  bool pushLike;
  int extraWidth;  // over the name's width
  int glyph;       // the least height
};

class CheckSizes : public CheckTest, public ::testing::WithParamInterface<SizeCase> {};

// The button starts at 300 by 40. A check box or radio button takes exactly the size worked out
// for it, in both directions, whereas a push-like one follows the push button's rule and keeps its
// 300.
TEST_P(CheckSizes, AdjustSizeFitsGlyphGapMarginAndName) {
  const SizeCase& c = GetParam();
  CtwCheckBox* b = c.radio ? new CtwRadioButton() : new CtwCheckBox();
  ASSERT_TRUE(b->Create(kCtwTabChild | kCtwVisible | (c.small ? kCtwSmall : 0), parent, CtbString("Some name"),
                        CtbRect(0, 150, 300, 190), 40));
  if (c.pushLike) b->SetPushLike(true);
  const CtbSize text = b->GetTextSize();
  b->AdjustSize();
  if (c.pushLike) {  // a push button's size: never narrower
    EXPECT_EQ(b->GetClientSize(), CtbSize(300, c.small ? 20 : 23));
    EXPECT_EQ(b->GetLookKind(), CtwButton::kPushButton);
    return;
  }
  // The name plus 2 pixels sets the height unless the glyph is taller, so a low font cannot cut
  // the glyph off.
  EXPECT_EQ(b->GetClientSize(), CtbSize(text.cx + c.extraWidth, std::max(2 + text.cy, c.glyph)));
}

// The extra width is the glyph plus 6 in each row that uses it: 13 + 6 = 19, 11 + 6 = 17 for the
// small check box and 10 + 6 = 16 for the small radio button.
INSTANTIATE_TEST_SUITE_P(Cases, CheckSizes,
                         ::testing::Values(SizeCase{"Check", false, false, false, 19, 13},
                                           SizeCase{"SmallCheck", false, true, false, 17, 11},
                                           SizeCase{"Radio", true, false, false, 19, 13},
                                           SizeCase{"SmallRadio", true, true, false, 16, 10},
                                           SizeCase{"PushLikeCheck", false, false, true, 0, 0},
                                           SizeCase{"PushLikeRadio", true, true, true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Push-like changes the look kind of an existing button, so code that switches on the kind must
// ask again and not remember it.
TEST_F(CheckTest, LookKindsAndArrangement) {
  auto* radio = AddRadio(20, 0, 60);
  EXPECT_EQ(check->GetLookKind(), CtwButton::kCheckBoxKind);
  EXPECT_EQ(radio->GetLookKind(), CtwButton::kRadioButtonKind);
  EXPECT_EQ(check->GetArrangement(), CtwButton::kImageLeft);
  EXPECT_EQ(radio->GetArrangement(), CtwButton::kImageLeft);
  radio->SetPushLike(true);
  EXPECT_EQ(radio->GetLookKind(), CtwButton::kPushButton);
}

// ---- Picture radio buttons ----

class PictureRadioTest : public CheckTest {
 protected:
  // These numbers are separate from those of the picture button tests, and unlike there the mask
  // is registered for every test.
  enum : int { kNormal = 7401, kDisabled = 7402, kHot = 7403, kMask = 7404 };
  void SetUp() override {
    CheckTest::SetUp();
    Register(kNormal, 0x0000FF);
    Register(kDisabled, 0x808080);
    Register(kHot, 0x00FF00);
    Register(kMask, 0x000000);  // black: the colour it is blended over shows everywhere
    // Two buttons of 40 by 40 stand side by side, at x 200 and 250, with choices 0 and 1 of the
    // same id.
    for (int i = 0; i < 2; ++i) {
      pictures[i] = new CtwBitmapRadioButton();
      ASSERT_TRUE(pictures[i]->Create(parent, CtbRect(200 + 50 * i, 100, 240 + 50 * i, 140), 50 + i));
      pictures[i]->Bind(kChoiceId, i);
      const CtbBitmapInfo n(kNormal, 0, -1, -1), d(kDisabled, 0, -1, -1), h(kHot, 0, -1, -1);
      pictures[i]->SetBitmaps(&n, &d, &h);
    }
    // Comes last, when both buttons are bound, so that the announcement reaches them: each test
    // starts with pictures[0] on and pictures[1] off.
    ServerHolds(kChoiceId, [](CtbDataControl& c) { c.SetObject(0); });
  }
  void TearDown() override {
    // Withdraws the pictures so that they do not stay registered for later tests.
    for (int id : {kNormal, kDisabled, kHot, kMask}) plat::RegisterBitmapResource(id, nullptr);
  }
  static void Register(int id, uint32_t rgb) {
    auto bitmap = plat::GdiBitmap::Create(10, 10);
    bitmap->Fill(rgb);
    plat::RegisterBitmapResource(id, std::move(bitmap));
  }
  CtbColor Centre(int i) { return ui.Pixel(*pictures[i], 20, 20); }
  CtwBitmapRadioButton* pictures[2] = {};
};

// No separate pictures are given for the on state, so pictures[0] shows the normal blue although
// it is on. Only hover and disabling change the colour here.
TEST_F(PictureRadioTest, TheBoundChoiceAndTheHoverChooseThePicture) {
  EXPECT_EQ(pictures[0]->GetState(), 1);
  EXPECT_EQ(Centre(0), CtbColor(0, 0, 255));
  ui.MoveTo(*pictures[1]);
  EXPECT_EQ(Centre(1), CtbColor(0, 255, 0));  // hot
  ui.Click(*pictures[1]);
  // The click sent choice 1; the server's part takes it and announces the change.
  ASSERT_EQ(ui.Data().GetSent().size(), 1u);
  // The object value is the button's choice and the byte its new state; both happen to be 1 for
  // this button.
  EXPECT_EQ(ui.Data().GetSent()[0].intValue, 1);
  EXPECT_EQ(ui.Data().GetSent()[0].charValue, 1);
  ServerHolds(kChoiceId, [](CtbDataControl& c) { c.SetObject(1); });
  EXPECT_EQ(pictures[0]->GetState(), 0);
  EXPECT_EQ(pictures[1]->GetState(), 1);
  pictures[1]->Enable(false);
  ui.Pump();
  EXPECT_EQ(Centre(1), CtbColor(128, 128, 128));
}

// The check box holds the focus first, so a click that moved it would show. The look kind is also
// its own, not that of an ordinary radio button.
TEST_F(PictureRadioTest, APictureRadioButtonTakesNoFocusAndNeverResizes) {
  ui.Focus(*check);
  ui.Click(*pictures[1]);
  EXPECT_EQ(ui.System().GetFocus(), check->GetWindow());
  pictures[1]->AdjustSize();
  EXPECT_EQ(pictures[1]->GetClientSize(), CtbSize(40, 40));
  EXPECT_TRUE(pictures[1]->IsFlat());
  EXPECT_EQ(pictures[1]->GetLookKind(), CtwButton::kPictureRadioButton);
}

// `set` 0 is the group of pictures for off and 1 the group for on; `which` picks one within the
// group.
struct PictureCase {
  const char* name;
  int drawState;
  int set;
  int which;  // 0 normal, 1 disabled, 2 hot
};

class RadioPictureStates : public PictureRadioTest, public ::testing::WithParamInterface<PictureCase> {};

// The state is passed in directly, so the button's real state does not matter.
TEST_P(RadioPictureStates, OnOffDisabledAndHotChooseThePictureButPushingDoesNot) {
  const PictureCase& c = GetParam();
  EXPECT_EQ(pictures[0]->GetStateBitmap(c.drawState), pictures[0]->GetPicture(c.set, c.which));
  // Guards the comparison above, which would also hold if both calls returned null.
  EXPECT_NE(pictures[0]->GetPicture(c.set, c.which), nullptr);
}

constexpr int kOn = CtwButton::kStateChecked, kEnabled = kCtwStateEnabled;

// The checked bit chooses the set and the other bits the picture in it. Without the enabled bit
// the disabled picture wins even over hot. Pushed alone stays at the normal picture, unlike the
// picture push button, which shows its highlighted one.
INSTANTIATE_TEST_SUITE_P(Cases, RadioPictureStates,
                         ::testing::Values(PictureCase{"Off", kEnabled, 0, 0},
                                           PictureCase{"OffHot", kEnabled | kCtwStateHot, 0, 2},
                                           PictureCase{"OffDisabledHot", kCtwStateHot, 0, 1},
                                           PictureCase{"On", kEnabled | kOn, 1, 0},
                                           PictureCase{"OnHot", kEnabled | kOn | kCtwStateHot, 1, 2},
                                           PictureCase{"OnPushedNotHot", kEnabled | kOn | CtwButton::kStatePushed, 1, 0},
                                           PictureCase{"OnDisabled", kOn, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// One list of pictures serves both sets, and the sets differ in the colour they are blended over:
// index 12 when off, 26 when on. A picture that was not given is null in the set.
TEST_F(PictureRadioTest, MaskedPicturesAreBlendedOverTheFaceOffAndTheCheckedFillOn) {
  const CtbBitmapInfo n(kNormal, 0, -1, kMask), h(kHot, 0, -1, kMask);
  pictures[0]->SetBitmaps(&n, nullptr, &h);
  EXPECT_EQ(pictures[0]->GetPicture(0, 0)->GetColorIndex(), 12);
  EXPECT_EQ(pictures[0]->GetPicture(1, 0)->GetColorIndex(), 26);
  EXPECT_EQ(pictures[0]->GetPicture(1, 2)->GetColorIndex(), 26);
  EXPECT_EQ(pictures[0]->GetPicture(1, 1), nullptr);
  ui.Pump();
  // The mask is black, so the centre shows the look's colour instead of the picture, which makes
  // the chosen blend visible.
  EXPECT_EQ(Centre(0), ui.LookColor(26));  // on
  ServerHolds(kChoiceId, [](CtbDataControl& c) { c.SetObject(1); });
  EXPECT_EQ(Centre(0), ui.LookColor(12));  // off
  // An unmasked normal picture: both sets over the face.
  const CtbBitmapInfo plain(kNormal, 0, -1, -1);
  pictures[0]->SetBitmaps(&plain, nullptr, &h);
  // The hot picture still has its mask, yet its on version now uses index 12: the normal picture's
  // mask decides for the others as well.
  EXPECT_EQ(pictures[0]->GetPicture(1, 2)->GetColorIndex(), 12);
}

}  // namespace
