/*
 * Works a multi-choice tool bar button through a simulated pointer and clock, and reads the
 * outcome from pixels, child ids and the commands that reach the application. A press on the
 * arrow, or a hold of 150 milliseconds elsewhere, opens a popup bar of choices, while a shorter
 * click sends the current choice's command. Expanding hides the button and puts its choices into
 * the tool bar itself, and a collapse button folds them back. The bar looks commands up by child
 * id, so the ids matter: the main fixture leaves 11 to 19 free, and a derived fixture takes the
 * ids right after the button for other buttons.
 */
#include "widgets/CtwMultiChoiceButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ConfigFolder.h"
#include "tests/support/WidgetDriver.h"
#include "ui/CtkFrameWnd.h"
#include "ui/CtkResources.h"
#include "ui/CtxApplication.h"
#include "widgets/CtwMCBCollapseButton.h"
#include "widgets/CtwSeparator.h"
#include "widgets/CtwToolBarCtrl.h"

namespace {

using testsupport::WidgetDriver;

constexpr int kValueId = 5000201;
constexpr int kMessage = 100007;
// The choices' commands by key.
constexpr int kRotate = 41001, kMirror = 41002, kCrop = 41003, kPlain = 41000;

// The application writes down the commands that reach the main frame.
class CommandLog : public CtxApplication {
 public:
  // Returns true for every message, but records only those with the command code, so other
  // notifications can't upset the exact comparisons of the list.
  bool OnCmdMsg(int id, int code, void*, void*) override {
    if (code == CtxCommandWidget::kCommand) commands.push_back(id);
    return true;
  }
  std::vector<int> commands;
};

// A tool bar of three buttons: a plain one (id 2), the multi-choice button (id 10) with three
// choices, and another plain one (id 20); the application's main window is a frame.
class MultiChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkResources();
    app.SetDataServer(&ui.Data());
    ASSERT_TRUE(frame.Create(CtbString("main"), CtbRect(620, 0, 1000, 300)));
    app.SetMainWindow(frame.GetWindow());
    bar = new CtwToolBarCtrl();
    ASSERT_TRUE(bar->Create(kCtwTabChild | kCtwVisible, &ui.Host(), CtbString("bar"), CtbRect(10, 10, 300, 42), 1));
    first = bar->AddButton(kPlain, nullptr, CtbString("first"), kMessage);
    button = new CtwMultiChoiceButton();
    button->AddChoice(1, kRotate, nullptr, "rotate", kMessage);
    button->AddChoice(2, kMirror, nullptr, "mirror", kMessage);
    button->AddChoice(3, kCrop, nullptr, "crop", kMessage);
    ASSERT_TRUE(button->Create(kCtwTabChild | kCtwVisible, bar, CtbString("choice"), CtbRect(0, 0, 32, 32), 10));
    // Registered with the command of choice 1, which is what a click sends until another choice
    // becomes current.
    bar->RegisterButton(kRotate, button, kMessage);
    // The explicit id 20 leaves a gap after the button's own 10, and the expanded choices are
    // expected to take their ids from it. The command is the same as the first button's, so the
    // log can't tell these two apart.
    last = bar->AddButton(kPlain, nullptr, CtbString("last"), kMessage, 20);
    ui.Pump();
  }
  // Members are destroyed in reverse order, so the frame goes before the application; the pointer
  // to its window is dropped while both still exist.
  void TearDown() override { app.SetMainWindow(nullptr); }

  // Hidden children are listed too: an expanded button still shows up here as 10, and a folded
  // collapse button as 15.
  std::vector<int> Ids(CtwWidget* parent) {
    std::vector<int> ids;
    for (CtwWidget* child : parent->GetChildren()) ids.push_back(child->GetId());
    return ids;
  }
  int Left(int id) { return bar->GetChild(id)->GetWindow()->GetRect().left; }
  // Samples one pixel, (28, 28), which lies inside both the arrow zone and the filled triangle.
  CtbColor ArrowFill() { return ui.Pixel(*button, 28, 28); }

  testsupport::ConfigFolder config;
  WidgetDriver ui;
  CommandLog app;
  CtkFrameWnd frame;
  CtwToolBarCtrl* bar = nullptr;
  CtwButton* first = nullptr;
  CtwMultiChoiceButton* button = nullptr;
  CtwButton* last = nullptr;
};

// ---- The face ----

TEST_F(MultiChoiceTest, TheArrowZoneIsTheBottomRightCornerAtCreation) {
  // For a button of 32 by 32 the zone starts 8 pixels before the right and bottom edges and ends 2
  // pixels past them: 32 - 8 = 24 and 32 + 2 = 34.
  EXPECT_EQ(button->GetArrowZone(), CtbRect(24, 24, 34, 34));
  button->SetSize(48, 48, false);  // resizing leaves it where it was
  EXPECT_EQ(button->GetArrowZone(), CtbRect(24, 24, 34, 34));
  EXPECT_TRUE(button->IsFlat());
  EXPECT_TRUE(button->HasAutoRepeat());
  // This delay is the hold time before the choices open, and the tests that advance the clock by
  // 140, 10 or 150 depend on it.
  EXPECT_EQ(button->GetRepeatDelay(), 150);
  EXPECT_EQ(button->GetRepeatInterval(), 50);
}

TEST_F(MultiChoiceTest, TheTriangleTurnsOrangeUnderThePointerAndGreyWhenDisabled) {
  const CtbColor black(0, 0, 0), orange(255, 128, 64), grey(128, 128, 128);
  EXPECT_EQ(ArrowFill(), black);
  ui.MoveTo(*button, CtbPoint(10, 10));  // over the button, not the arrow
  EXPECT_FALSE(button->IsOverArrow());
  EXPECT_EQ(ArrowFill(), black);
  ui.MoveTo(*button, CtbPoint(30, 30));
  EXPECT_TRUE(button->IsOverArrow());
  EXPECT_EQ(ArrowFill(), orange);
  // The zone's outline is visible only while the pointer is over the arrow; the same pixel is
  // white again once the pointer has moved off.
  EXPECT_EQ(ui.Pixel(*button, 30, 24), CtbColor(96, 96, 96));  // the outline's corner
  ui.MoveTo(*button, CtbPoint(10, 10));
  EXPECT_EQ(ArrowFill(), black);
  EXPECT_EQ(ui.Pixel(*button, 30, 24), CtbColor(255, 255, 255));
  button->Enable(false);
  ui.Pump();
  EXPECT_EQ(ArrowFill(), grey);
}

// ---- The popup ----

TEST_F(MultiChoiceTest, APressOnTheArrowOpensTheChoicesAtOnceBelowTheButton) {
  // No time is advanced after the press, so the popup can't have come from the repeat timer.
  ui.Press(*button, CtbPoint(28, 28));
  CtwToolBarCtrl* popup = button->GetPopupBar();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->HasPopup());
  EXPECT_TRUE(popup->IsWindowVisible());
  // One button per choice, a separator, the expand button.
  EXPECT_EQ(Ids(popup), (std::vector<int>{2, 4, 6, 8, 10}));
  EXPECT_EQ(popup->GetCommand(4), kMirror);
  // The expand button carries this marker in place of a command id, so clicking it reaches the
  // multi-choice button and nothing is sent to the application.
  EXPECT_EQ(popup->GetCommand(10), CtwToolBarCtrl::kOwnerAction);
  EXPECT_NE(dynamic_cast<CtwSeparator*>(popup->GetChild(8)), nullptr);
  // Fitted to one column under the button's bottom-left corner.
  const CtbPoint corner = WidgetDriver::ToScreen(*button, CtbPoint(0, 32));
  EXPECT_EQ(WidgetDriver::ToScreen(*popup, CtbPoint(0, 0)), corner);
  EXPECT_GT(popup->GetFrameWidth(), 0);
  EXPECT_EQ(popup->GetChild(2)->GetWindow()->GetRect().left, popup->GetChild(4)->GetWindow()->GetRect().left);
  // Letting go over the button picks nothing.
  ui.Release(*button, CtbPoint(28, 28));
  EXPECT_TRUE(popup->HasPopup());
  EXPECT_TRUE(app.commands.empty());
}

TEST_F(MultiChoiceTest, TheButtonIsRepaintedRaisedWhileItsChoicesAreOpen) {
  // The raised colour is sampled with the pointer on the arrow, and the pointer returns there
  // before the second sample, so both are taken in the same hover state.
  ui.MoveTo(*button, CtbPoint(28, 28));
  const CtbColor raised = ui.Pixel(*button, 0, 0);
  ui.Press(*button, CtbPoint(10, 10));
  EXPECT_NE(ui.Pixel(*button, 0, 0), raised);  // pushed while held
  ui.Advance(150);
  ASSERT_TRUE(button->GetPopupBar() && button->GetPopupBar()->HasPopup());
  ui.MoveTo(*button, CtbPoint(28, 28));
  EXPECT_FALSE(button->GetDrawState() & CtwButton::kStatePushed);
  EXPECT_EQ(ui.Pixel(*button, 0, 0), raised);
  EXPECT_EQ(ArrowFill(), CtbColor(255, 128, 64));
}

TEST_F(MultiChoiceTest, HoldingElsewhereOpensTheChoicesAfter150Milliseconds) {
  ui.Press(*button, CtbPoint(10, 10));
  // 140 and then 10 milliseconds bracket the limit exactly: still closed at 140, open at 150.
  ui.Advance(140);
  // Either state counts as closed: the bar may not have been created yet, or it may exist without
  // being popped up.
  EXPECT_TRUE(button->GetPopupBar() == nullptr || !button->GetPopupBar()->HasPopup());
  ui.Advance(10);
  ASSERT_NE(button->GetPopupBar(), nullptr);
  EXPECT_TRUE(button->GetPopupBar()->HasPopup());
  ui.Release(*button, CtbPoint(10, 10));
  EXPECT_TRUE(app.commands.empty());
}

TEST_F(MultiChoiceTest, AQuickClickElsewhereIsAClickOfTheCurrentChoice) {
  ui.Press(*button, CtbPoint(10, 10));
  ui.Advance(100);
  ui.Release(*button, CtbPoint(10, 10));
  // Runs the clock well past the 150 milliseconds after the release, to prove that letting go at
  // 100 also stopped the pending opening.
  ui.Advance(200);
  EXPECT_EQ(button->GetPopupBar(), nullptr);
  EXPECT_EQ(app.commands, std::vector<int>{kRotate});
}

TEST_F(MultiChoiceTest, ReleasingOverAChoiceAtTheEndOfTheDragPicksIt) {
  ui.Press(*button, CtbPoint(10, 10));
  ui.Advance(150);
  CtwToolBarCtrl* popup = button->GetPopupBar();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->HasPopup());
  // The press went to the button and the release goes to a child of the popup. One command comes
  // out, the one of the choice under the pointer, and the button adds no click of its own.
  ui.Release(*popup->GetChild(4));  // dragged into the popup, released over "mirror"
  EXPECT_FALSE(popup->HasPopup());
  EXPECT_FALSE(popup->IsWindowVisible());
  EXPECT_EQ(app.commands, std::vector<int>{kMirror});
}

TEST_F(MultiChoiceTest, AClickOnAChoiceOfTheOpenPopupSendsItsCommand) {
  // A full click on the arrow leaves the popup open: the press opens it and the release over the
  // button picks nothing.
  ui.Click(*button, CtbPoint(28, 28));
  CtwToolBarCtrl* popup = button->GetPopupBar();
  ASSERT_TRUE(popup && popup->HasPopup());
  ui.Click(*popup->GetChild(6));
  EXPECT_FALSE(popup->HasPopup());
  EXPECT_EQ(app.commands, std::vector<int>{kCrop});
  // Opened again, the same bar shows.
  ui.Click(*button, CtbPoint(28, 28));
  // The popup bar is kept between openings, so a pointer to it stays good after it has closed.
  EXPECT_EQ(button->GetPopupBar(), popup);
  EXPECT_TRUE(popup->HasPopup());
}

TEST_F(MultiChoiceTest, APressOutsideClosesThePopupAndSendsNothing) {
  ui.Click(*button, CtbPoint(28, 28));
  ASSERT_TRUE(button->GetPopupBar()->HasPopup());
  ui.Click(ui.Host(), CtbPoint(500, 400));
  EXPECT_FALSE(button->GetPopupBar()->HasPopup());
  EXPECT_TRUE(app.commands.empty());
}

TEST_F(MultiChoiceTest, TheExpandButtonOfThePopupExpandsTheButton) {
  ui.Click(*button, CtbPoint(28, 28));
  CtwToolBarCtrl* popup = button->GetPopupBar();
  ASSERT_TRUE(popup && popup->HasPopup());
  // Child 10 is the expand button of the popup, whose ids are separate from the tool bar's, where
  // 10 is the multi-choice button itself.
  ui.Click(*popup->GetChild(10));
  EXPECT_FALSE(popup->HasPopup());
  EXPECT_TRUE(button->IsExpanded());
  EXPECT_TRUE(app.commands.empty());
  EXPECT_EQ(Ids(bar), (std::vector<int>{2, 9, 10, 12, 13, 14, 15, 16, 20}));
}

TEST_F(MultiChoiceTest, WithoutChoicesThePopupHoldsTheSeparatorAndTheExpandButtonOnly) {
  auto* empty = new CtwMultiChoiceButton();
  ASSERT_TRUE(empty->Create(kCtwTabChild | kCtwVisible, bar, CtbString("none"), CtbRect(0, 0, 32, 32), 30));
  bar->RegisterButton(kPlain, empty, kMessage);
  ui.Click(*empty, CtbPoint(28, 28));
  ASSERT_NE(empty->GetPopupBar(), nullptr);
  EXPECT_TRUE(empty->GetPopupBar()->HasPopup());
  // With no choices the automatic ids start at the separator, so it gets 2 and the expand button
  // 4.
  EXPECT_EQ(Ids(empty->GetPopupBar()), (std::vector<int>{2, 4}));
}

// ---- The bound value ----

struct ValueCase {
  const char* name;
  int current;  // key shown before (-1: none)
  bool answered;
  bool object;  // the key as a choice value rather than an int
  int key;
  int expected;
  int command;  // the command the tool bar then sends for the button
};

class MultiChoiceValue : public MultiChoiceTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(MultiChoiceValue, TheValueSelectsTheChoice) {
  const ValueCase& c = GetParam();
  button->Bind(kValueId);
  if (c.current != -1) {
    ui.Data().AnswerInt(kValueId, c.current);
    ui.Data().Announce(kValueId);
  }
  // The answer is set or withdrawn first and announced afterwards, because the announcement is
  // what makes the bound button read it.
  if (!c.answered) ui.Data().Forget(kValueId);
  else if (c.object) ui.Data().AnswerObject(kValueId, c.key);
  else ui.Data().AnswerInt(kValueId, c.key);
  ui.Data().Announce(kValueId);
  EXPECT_EQ(button->GetCurrentChoice(), c.expected);
  // Selecting a choice also changes the command the bar holds for id 10, so the bar and the button
  // must agree after every change of value.
  EXPECT_EQ(bar->GetCommand(10), c.command);
  if (!c.answered) return;  // an unanswered id disables the button
  ui.Click(*button);
  ASSERT_FALSE(app.commands.empty());
  EXPECT_EQ(app.commands.back(), c.command);
  EXPECT_TRUE(ui.Data().GetSent().empty());  // a multi-choice click sends no value
}

// Key 9 belongs to no choice. With nothing current the button falls back to the smallest key, 1,
// and so to kRotate; with 3 current it stays at 3. With the answer withdrawn, the button keeps 2
// as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultiChoiceValue,
    ::testing::Values(ValueCase{"AKnownKey", -1, true, false, 2, 2, kMirror},
                      ValueCase{"AChoiceValue", -1, true, true, 3, 3, kCrop},
                      ValueCase{"AnUnknownKeyWithoutCurrentTakesTheSmallest", -1, true, false, 9, 1, kRotate},
                      ValueCase{"AnUnknownKeyKeepsTheCurrent", 3, true, false, 9, 3, kCrop},
                      ValueCase{"UnansweredChangesNothing", 2, false, false, 0, 2, kMirror}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiChoiceTest, TheToolBarsUpdateRefreshesTheBoundChoice) {
  button->Bind(kValueId);
  ui.Data().AnswerInt(kValueId, 2);
  // Nothing is announced here: the bar's own update pass has to fetch the value for the bound
  // button.
  bar->UpdateCommandStates();
  EXPECT_EQ(button->GetCurrentChoice(), 2);
}

// ---- Expand and collapse ----

TEST_F(MultiChoiceTest, ExpandingLaysTheChoicesOutInPlaceOfTheButton) {
  button->Expand();
  EXPECT_TRUE(button->IsExpanded());
  EXPECT_FALSE(button->IsWindowVisible());
  // The button is hidden and left out of the layout but stays a child of the bar, so its id 10
  // remains in the list and can't be given to a choice.
  EXPECT_FALSE(button->IsInLayout());
  // Choices at own id + 2, 3, 4, the collapse button next, separators at own - 1 and after it.
  EXPECT_EQ(Ids(bar), (std::vector<int>{2, 9, 10, 12, 13, 14, 15, 16, 20}));
  EXPECT_NE(dynamic_cast<CtwSeparator*>(bar->GetChild(9)), nullptr);
  EXPECT_NE(dynamic_cast<CtwSeparator*>(bar->GetChild(16)), nullptr);
  auto* collapse = dynamic_cast<CtwMCBCollapseButton*>(bar->GetChild(15));
  ASSERT_NE(collapse, nullptr);
  EXPECT_EQ(collapse, button->GetCollapseButton());
  // The collapse button is a child of the bar like the others but has no command to send, so a
  // click on it only folds the choices.
  EXPECT_EQ(bar->GetCommand(15), CtwToolBarCtrl::kNoCommand);
  EXPECT_EQ(collapse->GetMessageId(), 100001);
  EXPECT_EQ(bar->GetCommand(12), kRotate);
  EXPECT_EQ(bar->GetCommand(14), kCrop);
  EXPECT_EQ(std::string(bar->GetChild(13)->GetName()), "mirror");
  // One row: first, separator, three choices, the collapse button standing beside them (12 wide),
  // separator, last.
  EXPECT_EQ(bar->GetLayoutMode(), CtwToolBarCtrl::kOneRow);
  // Buttons are 32 wide, separators 6, the collapse button 12, with 1 pixel between neighbours: 5
  // * 32 + 2 * 6 + 12 + 7 = 191. The second separator, for example, starts at 139 + 12 + 1 = 152.
  EXPECT_EQ(bar->GetClientSize(), CtbSize(191, 32));
  EXPECT_EQ((std::vector<int>{Left(2), Left(9), Left(12), Left(13), Left(14), Left(15), Left(16), Left(20)}),
            (std::vector<int>{0, 33, 40, 73, 106, 139, 152, 159}));
  EXPECT_EQ(collapse->GetClientSize(), CtbSize(12, 32));
  // The expanded choices send their commands.
  ui.Click(*bar->GetChild(13));
  EXPECT_EQ(app.commands, std::vector<int>{kMirror});
}

TEST_F(MultiChoiceTest, TheCollapseButtonFoldsTheChoicesBackAndComesBackWithTheNextExpansion) {
  button->Expand();
  auto* collapse = button->GetCollapseButton();
  ASSERT_NE(collapse, nullptr);
  ui.Click(*collapse);
  EXPECT_FALSE(button->IsExpanded());
  EXPECT_TRUE(app.commands.empty());
  EXPECT_TRUE(button->IsWindowVisible());
  EXPECT_FALSE(collapse->IsWindowVisible());
  // Folding removes the choices and the separators that expanding added, but the collapse button
  // stays as a hidden child, ready for the next expansion.
  EXPECT_EQ(Ids(bar), (std::vector<int>{2, 10, 15, 20}));
  // The hidden collapse button takes no room: three buttons of 32 and two gaps of 1 make 98.
  EXPECT_EQ(bar->GetClientSize(), CtbSize(98, 32));
  EXPECT_EQ(Left(10), 33);
  button->Expand();
  EXPECT_EQ(button->GetCollapseButton(), collapse);
  EXPECT_TRUE(collapse->IsWindowVisible());
  EXPECT_EQ(bar->GetClientSize(), CtbSize(191, 32));
}

TEST_F(MultiChoiceTest, ExpandTwiceOrCollapseFoldedChangesNothing) {
  button->Collapse();
  // Collapsing a button that was never expanded doesn't create a collapse button either, so id 15
  // is absent here and present after the first real fold.
  EXPECT_EQ(Ids(bar), (std::vector<int>{2, 10, 20}));
  button->Expand();
  button->Expand();
  EXPECT_EQ(Ids(bar), (std::vector<int>{2, 9, 10, 12, 13, 14, 15, 16, 20}));
  button->Collapse();
  button->Collapse();
  EXPECT_EQ(Ids(bar), (std::vector<int>{2, 10, 15, 20}));
  EXPECT_TRUE(button->IsWindowVisible());
}

TEST_F(MultiChoiceTest, NeighboursThatAreSeparatorsGetNoSecondOne) {
  bar->AddSeparator(8);
  bar->AddSeparator(18);
  // Separators 8 and 18 already stand on both sides of the button, so 9 and 16 are not added and
  // the rest of the numbering stays as usual.
  button->Expand();
  EXPECT_EQ(Ids(bar), (std::vector<int>{2, 8, 10, 12, 13, 14, 15, 18, 20}));
}

// A bar of automatic ids leaves no free ids after the button's own: 2 first, 4 the multi-choice
// button, 6 and 8 more plain buttons.
class AutomaticIdsTest : public MultiChoiceTest {
 protected:
  void SetUp() override {
    MultiChoiceTest::SetUp();
    auto* owned = new CtwToolBarCtrl();
    ASSERT_TRUE(owned->Create(kCtwTabChild | kCtwVisible, &ui.Host(), CtbString("auto"), CtbRect(10, 60, 400, 92), 2));
    autoBar = owned;
    autoBar->AddButton(kPlain, nullptr, CtbString("a"), kMessage);
    multi = new CtwMultiChoiceButton();
    multi->AddChoice(1, kRotate, nullptr, "rotate", kMessage);
    multi->AddChoice(2, kMirror, nullptr, "mirror", kMessage);
    multi->AddChoice(3, kCrop, nullptr, "crop", kMessage);
    // NextId gives the button 4, and the buttons added after it take 6 and 8. Its own id + 2 is
    // therefore already in use when it expands.
    ASSERT_TRUE(multi->Create(kCtwTabChild | kCtwVisible, autoBar, CtbString("m"), CtbRect(0, 0, 32, 32), autoBar->NextId()));
    autoBar->RegisterButton(kRotate, multi, kMessage);
    // These commands, 41006 and 41008, differ from each other and from the choices' commands, so
    // the log shows exactly which button was clicked.
    six = autoBar->AddButton(kPlain + 6, nullptr, CtbString("six"), kMessage);
    eight = autoBar->AddButton(kPlain + 8, nullptr, CtbString("eight"), kMessage);
    ui.Pump();
  }
  // The expanded buttons of the bar: children that are none of the four.
  std::vector<CtwWidget*> Added() {
    std::vector<CtwWidget*> added;
    for (CtwWidget* child : autoBar->GetChildren())
      if (child->GetId() > 8) added.push_back(child);
    return added;
  }
  CtwToolBarCtrl* autoBar = nullptr;
  CtwMultiChoiceButton* multi = nullptr;
  CtwButton* six = nullptr;
  CtwButton* eight = nullptr;
};

TEST_F(AutomaticIdsTest, ChoicesTakeIdsNoOtherButtonHoldsAndAreAllPlaced) {
  ASSERT_EQ(Ids(autoBar), (std::vector<int>{2, 4, 6, 8}));
  multi->Expand();
  EXPECT_TRUE(multi->IsExpanded());
  // The later buttons keep their ids and commands.
  EXPECT_EQ(autoBar->GetChild(6), six);
  EXPECT_EQ(autoBar->GetChild(8), eight);
  EXPECT_EQ(autoBar->GetCommand(6), kPlain + 6);
  EXPECT_EQ(autoBar->GetCommand(8), kPlain + 8);
  // A separator from the last button, the three choices, the collapse button; each in the bar,
  // shown, and laid out beside the others.
  const std::vector<CtwWidget*> added = Added();
  // Five and not six: the new widgets go to the end of the bar, where no button follows that would
  // need a second separator.
  ASSERT_EQ(added.size(), 5u);
  EXPECT_NE(dynamic_cast<CtwSeparator*>(added[0]), nullptr);
  EXPECT_EQ(std::string(added[2]->GetName()), "mirror");
  EXPECT_EQ(added[4], multi->GetCollapseButton());
  int previousRight = eight->GetWindow()->GetRect().right;
  for (CtwWidget* widget : added) {
    EXPECT_TRUE(widget->IsWindowVisible()) << widget->GetId();
    // Being greater than previousRight - 1 means starting at the previous right edge or beyond it,
    // so widgets may touch but not overlap.
    EXPECT_GT(widget->GetWindow()->GetRect().left, previousRight - 1) << widget->GetId();
    previousRight = widget->GetWindow()->GetRect().right;
  }
  EXPECT_EQ(autoBar->GetCommand(added[1]->GetId()), kRotate);
  EXPECT_EQ(autoBar->GetCommand(added[3]->GetId()), kCrop);
  // Every button sends its own command.
  ui.Click(*six);
  ui.Click(*added[2]);
  ui.Click(*eight);
  EXPECT_EQ(app.commands, (std::vector<int>{kPlain + 6, kMirror, kPlain + 8}));
  // Folded and expanded again, the same ids come back.
  std::vector<int> expandedIds = Ids(autoBar);
  multi->Collapse();
  // Of the five added widgets only the collapse button survives the fold, and it keeps its id.
  EXPECT_EQ(Ids(autoBar), (std::vector<int>{2, 4, 6, 8, added[4]->GetId()}));
  multi->Expand();
  // The ids are compared with those of the first expansion, so a second one must not move on to
  // higher numbers.
  EXPECT_EQ(Ids(autoBar), expandedIds);
}

TEST_F(AutomaticIdsTest, AButtonDestroyedWhileExpandedTakesItsChoicesWithIt) {
  multi->Expand();
  const int collapseId = multi->GetCollapseButton()->GetId();
  // The window goes first and the object after it. By then the button must have taken its choices
  // and separator out of the bar, or the bar would keep children that lead back to a deleted
  // object.
  multi->DestroyWidget();
  delete multi;
  EXPECT_EQ(Ids(autoBar), (std::vector<int>{2, 6, 8, collapseId}));
  auto* collapse = dynamic_cast<CtwMCBCollapseButton*>(autoBar->GetChild(collapseId));
  ASSERT_NE(collapse, nullptr);
  EXPECT_FALSE(collapse->IsWindowVisible());
  // The collapse button outlives the button it folds, so its link has to be cleared for a later
  // click on it to do no harm.
  EXPECT_EQ(collapse->GetLink(), nullptr);  // nothing left to fold
}

TEST_F(AutomaticIdsTest, BarsDestroyedWithAnExpandedButtonFreeEverythingOnce) {
  // The bar deletes its children in id order: here the button goes before all it added, in the
  // other bar after the separator it put before itself.
  multi->Expand();
  button->Expand();
  ASSERT_NE(dynamic_cast<CtwSeparator*>(bar->GetChild(9)), nullptr);
  // In this bar the button, id 4, is deleted before its choices, whose ids lie above 8. In the
  // other bar separator 9 goes before button 10. No expectation follows: a child freed twice would
  // only show as a crash or in a memory checker.
  autoBar->DestroyWidget();
  delete autoBar;
  bar->DestroyWidget();
  delete bar;
}

TEST_F(MultiChoiceTest, OutsideAToolBarNothingExpands) {
  auto* loose = new CtwMultiChoiceButton();
  loose->AddChoice(1, kRotate, nullptr, "rotate", kMessage);
  // The parent is the plain host window and not a tool bar, so Expand has nowhere to put the
  // choices and must leave the button visible and folded.
  ASSERT_TRUE(loose->Create(kCtwTabChild | kCtwVisible, &ui.Host(), CtbString("loose"), CtbRect(10, 100, 42, 132), 30));
  loose->Expand();
  EXPECT_FALSE(loose->IsExpanded());
  EXPECT_TRUE(loose->IsWindowVisible());
}

TEST_F(MultiChoiceTest, TheCollapseButtonLiesAcrossAColumnOfButtons) {
  // The column is set up before expanding, so the collapse button is created lying across it, 32
  // by 12, where a row gives 12 by 32.
  bar->SetLayoutMode(CtwToolBarCtrl::kOneColumn);
  bar->Relayout();
  button->Expand();
  auto* collapse = button->GetCollapseButton();
  ASSERT_NE(collapse, nullptr);
  EXPECT_EQ(collapse->GetClientSize(), CtbSize(32, 12));
  const CtbBitmapInfo* normal = nullptr;
  collapse->GetBitmaps(&normal, nullptr, nullptr, nullptr);
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(normal->GetResourceId(), 10035);
  EXPECT_EQ(normal->GetMaskId(), 10045);
  // Orient both returns the size for the new position and switches the pictures, so the bitmaps
  // are fetched again afterwards.
  EXPECT_EQ(collapse->Orient(CtwMCBCollapseButton::kBeside), CtbSize(12, 32));
  collapse->GetBitmaps(&normal, nullptr, nullptr, nullptr);
  EXPECT_EQ(normal->GetResourceId(), 10034);
  EXPECT_EQ(normal->GetMaskId(), 10046);
}

TEST_F(MultiChoiceTest, ThePictureKindShowsTheCurrentChoicesFourPictures) {
  auto* pictures = new CtwMultiChoiceBitmapButton();
  // The first three share a resource and differ by cell, and the fourth has another resource, so a
  // mix-up between any two states would change a value checked below.
  const CtbBitmapInfo a(814, 16, 0, 10044), b(814, 16, 1, 10044), c(814, 16, 2, 10044), d(10035, 8, 0, 10045);
  pictures->AddChoice(4, kCrop, &a, &b, &c, &d, kMessage);
  ASSERT_TRUE(pictures->Create(kCtwTabChild | kCtwVisible, bar, CtbString(), CtbRect(0, 0, 32, 32), 40));
  bar->RegisterButton(kCrop, pictures, kMessage);
  pictures->Bind(kValueId);
  ui.Data().AnswerInt(kValueId, 4);
  ui.Data().Announce(kValueId);
  const CtbBitmapInfo *normal, *disabled, *highlighted, *checked;
  pictures->GetBitmaps(&normal, &disabled, &highlighted, &checked);
  ASSERT_TRUE(normal && disabled && highlighted && checked);
  EXPECT_EQ(normal->GetCell(), 0);
  EXPECT_EQ(disabled->GetCell(), 1);
  EXPECT_EQ(highlighted->GetCell(), 2);
  EXPECT_EQ(checked->GetResourceId(), 10035);
  EXPECT_EQ(pictures->GetLookKind(), CtwButton::kPictureButton);
  EXPECT_EQ(button->GetLookKind(), CtwButton::kPushButton);
  // Expanded, each choice is a picture button with the same pictures.
  pictures->Expand();
  // 42 is the button's id 40 + 2, the place of the first choice, whatever its key; the key here is
  // 4.
  auto* expanded = dynamic_cast<CtwBitmapButton*>(bar->GetChild(42));
  ASSERT_NE(expanded, nullptr);
  expanded->GetBitmaps(&normal, &disabled, &highlighted, &checked);
  ASSERT_TRUE(normal && disabled && highlighted && checked);
  EXPECT_EQ(disabled->GetCell(), 1);
  EXPECT_EQ(checked->GetResourceId(), 10035);
}

}  // namespace
