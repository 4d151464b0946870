// The widget types the framework tells apart at run time: which take their own keys (and which of
// them leave Escape to the dialog around them), and the button whose check state command updates
// set.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>
#include <ostream>
#include <string>

#include "platform/WindowMessages.h"
#include "tests/support/WidgetDriver.h"
#include "ui/CtkCmdUI.h"
#include "ui/CtkDialog.h"
#include "ui/CtkMessageFilter.h"
#include "ui/CtxApplication.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwCheckBox.h"
#include "widgets/CtwComboBox.h"
#include "widgets/CtwEdit.h"
#include "widgets/CtwListCtrl.h"
#include "widgets/CtwModalWidget.h"
#include "widgets/CtwSlider.h"
#include "widgets/CtwTreeCtrl.h"

namespace {

using testsupport::WidgetDriver;

// Each row holds a factory, not a widget, so the widget is built inside the test body, after the
// CtxApplication there exists. dialogTakesEscape is the expected answer of the key translation,
// and its opposite is the expected answer of ContinueModal.
struct TypeCase {
  const char* name;
  std::function<CtwWidget*()> make;
  bool dialogTakesEscape;
};
// googletest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages; without it the struct would be shown as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class WidgetKeys : public testing::TestWithParam<TypeCase> {};

// The Escape key-down goes straight to CtkPreTranslateMessage, addressed to the widget's own
// window, so neither focus nor a message queue plays a part. For "Edit" the call must return true
// and the dialog must stop; for "ComboBoxList" it must return false and the dialog must go on.
TEST_P(WidgetKeys, EscapeAtTheWidgetClosesTheDialogUnlessTheWidgetTakesIt) {
  const TypeCase& c = GetParam();
  CtxApplication app;
  CtwWidget* widget = c.make();
  CtkDialog dialog(-1, widget, CtbRect(0, 0, 300, 200), 0, nullptr);
  ASSERT_EQ(dialog.Create(CtbString("keys")), 1);
  ASSERT_NE(widget->GetWindow(), nullptr);
  EXPECT_EQ(CtkPreTranslateMessage({widget->GetWindow(), plat::kWmKeyDown, plat::kVkEscape, 0}), c.dialogTakesEscape);
  EXPECT_EQ(dialog.ContinueModal(), !c.dialogTakesEscape);
  dialog.DestroyWindow();
}

// The last lambda turns each name into the suffix of a test name, so a new row needs a unique name
// made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Types, WidgetKeys,
    testing::Values(TypeCase{"Edit", [] { return new CtwEditString; }, true},
                    TypeCase{"IntegerEdit", [] { return new CtwEditInteger; }, true},
                    TypeCase{"Button", [] { return new CtwButton; }, true},
                    TypeCase{"CheckBox", [] { return new CtwCheckBox; }, true},
                    TypeCase{"Slider", [] { return new CtwSlider; }, true},
                    TypeCase{"ListCtrl", [] { return new CtwListCtrl; }, true},
                    TypeCase{"ComboBoxList", [] { return new CtwComboBoxListCtrl; }, false},
                    TypeCase{"ComboBox", [] { return new CtwComboBox; }, true},
                    TypeCase{"TreeCtrl", [] { return new CtwTreeCtrl; }, true}),
    [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

// A dialog over a modal widget under the running application, as in the program: a button, a
// slider, a combo box, an edit and a list in it, each bound to a value the fake data server
// records.
class EscapeFromOwnKeysWidgets : public testing::Test {
 protected:
  // The window ids and the data ids below are all distinct, so a recorded click or a sent value
  // points to exactly one widget.
  enum : int { kButtonId = 11, kSliderId = 12, kBoxId = 13, kEditId = 14, kListId = 15 };
  enum : int { kButtonValue = 5000501, kSliderValue = 5000502, kBoxValue = 5000503, kBoxChoices = 5000504 };
  enum : int { kEditValue = 5000505, kListValue = 5000506, kListChoices = 5000507 };

  // The modal widget, recording the children's clicks and how often it was asked to close.
  class Panel : public CtwModalWidget {
   public:
    // The click is noted first and then passed to the base class with its result returned, so
    // recording does not change what the panel does.
    int OnChildNotify(int childId, int code, int a, int b, void* c) override {
      if (code == kCtwNotifyClicked) clicked.push_back(childId);
      return CtwModalWidget::OnChildNotify(childId, code, a, b, c);
    }
    void Close() override {
      ++closes;
      CtwModalWidget::Close();
    }
    std::vector<int> clicked;
    int closes = 0;
  };

  // The data server is set before any widget binds to it, and the dialog is created before the
  // children, which need the panel as their parent. The driver then answers and announces the
  // starting values.
  void SetUp() override {
    app.SetDataServer(&ui.Data());
    panel = new Panel();
    dialog = std::make_unique<CtkDialog>(-1, panel, CtbRect(0, 0, 400, 300), 0, nullptr);
    ASSERT_EQ(dialog->Create(CtbString("keys")), 1);
    WidgetDriver::System().SetActiveWindow(dialog->GetWindow());
    button = new CtwButton();
    ASSERT_TRUE(button->Create(panel, CtbString("Apply"), CtbRect(10, 10, 85, 33), kButtonId));
    button->Bind(kButtonValue);
    slider = new CtwSlider();
    ASSERT_TRUE(slider->Create(panel, CtbRect(10, 50, 210, 78), kSliderId));
    slider->SetRange(0, 10, true);
    slider->Bind(kSliderValue);
    box = new CtwComboBox();
    ASSERT_TRUE(box->Create(panel, CtbRect(10, 100, 160, 120), kBoxId));
    box->Bind(kBoxValue, kBoxChoices, -1);
    ui.Data().Answer(kBoxChoices, [](CtbDataControl& c) {
      for (int i = 0; i < 3; ++i) c.AddTextItem(i, CtbString("Choice " + std::to_string(i)));
    });
    edit = new CtwEditInteger();
    ASSERT_TRUE(edit->Create(panel, CtbString(), CtbRect(200, 10, 260, 30), kEditId));
    edit->Bind(kEditValue);
    list = new CtwListCtrl();
    ASSERT_TRUE(list->Create(panel, CtbRect(200, 100, 360, 200), kListId));
    list->Bind(kListValue, kListChoices, -1);
    ui.Data().Answer(kListChoices, [](CtbDataControl& c) {
      for (int i = 0; i < 4; ++i) c.AddTextItem(i, CtbString("Row " + std::to_string(i)));
    });
    // These are the starting points the tests count from: the slider goes from 5 to 6 with Right,
    // the edit turns 3 into 37 when a 7 is typed, and the box moves from choice 0 to 1 with Down.
    ui.Data().AnswerInt(kBoxValue, 0);
    ui.Data().AnswerInt(kSliderValue, 5);
    ui.Data().AnswerInt(kEditValue, 3);
    ui.Data().AnswerInt(kListValue, 1);
    ui.Data().Announce(kBoxChoices);
    ui.Data().Announce(kSliderValue);
    ui.Data().Announce(kEditValue);
    ui.Data().Announce(kListChoices);
    ui.Data().Announce(kListValue);
    ui.Pump();
    // Whatever setting up may have sent is dropped here, so the tests compare only what their own
    // keys and clicks send.
    ui.Data().ClearSent();
  }
  // The dialog goes while the driver and the application still exist, and the pump then handles
  // what its destruction left in the queue.
  void TearDown() override {
    dialog.reset();
    ui.Pump();
  }
  // Values come in the order of sending, matching SentIds() entry by entry.
  std::vector<int> SentInts() {
    std::vector<int> values;
    for (const auto& s : ui.Data().GetSent()) values.push_back(s.intValue);
    return values;
  }

  WidgetDriver ui;
  // Declared after the driver: the running application replaces the driver's widget server until
  // it ends, and gives it back then.
  struct RunningApplication {
    // Members are initialised in declaration order, so this reads the driver's server before the
    // CtxApplication below takes its place. Swapping the two would save the application itself.
    CtxWidgetServer* previous = CtxWidgetServer::GetApp();
    CtxApplication app;
    // A destructor's body runs before the members are destroyed, so the old server is back in
    // place before app ends.
    ~RunningApplication() { CtxWidgetServer::SetApp(previous); }
  } running;
  CtxApplication& app = running.app;
  Panel* panel = nullptr;
  std::unique_ptr<CtkDialog> dialog;
  CtwButton* button = nullptr;
  CtwSlider* slider = nullptr;
  CtwComboBox* box = nullptr;
  CtwEditInteger* edit = nullptr;
  CtwListCtrl* list = nullptr;
};

// Return must click the button once and send its value while the dialog goes on. The last check
// shows that Escape closed the panel without a second click.
TEST_F(EscapeFromOwnKeysWidgets, AButtonKeepsReturnAndLeavesEscapeToTheDialog) {
  ui.Focus(*button);
  ui.Key(plat::kVkReturn);
  EXPECT_EQ(panel->clicked, std::vector<int>{kButtonId});
  EXPECT_EQ(ui.Data().SentIds(), std::vector<int>{kButtonValue});
  EXPECT_TRUE(dialog->ContinueModal());
  ui.Key(plat::kVkEscape);
  EXPECT_EQ(panel->closes, 1);
  EXPECT_FALSE(dialog->ContinueModal());
  EXPECT_EQ(dialog->GetModalResult(), CtwModalWidget::kResultClosed);
  EXPECT_EQ(panel->clicked, std::vector<int>{kButtonId});
}

TEST_F(EscapeFromOwnKeysWidgets, ASliderKeepsItsArrowsAndLeavesEscapeToTheDialog) {
  ui.Focus(*slider);
  ui.Key(plat::kVkRight);
  ui.Key(plat::kVkEnd);
  EXPECT_EQ(ui.Data().SentIds(), (std::vector<int>{kSliderValue, kSliderValue}));
  // Right steps from 5 to 6, and End jumps to 10, the top of the range given in SetUp.
  EXPECT_EQ(SentInts(), (std::vector<int>{6, 10}));
  EXPECT_TRUE(dialog->ContinueModal());
  ui.Key(plat::kVkEscape);
  EXPECT_EQ(panel->closes, 1);
  EXPECT_FALSE(dialog->ContinueModal());
  EXPECT_EQ(ui.Data().GetSent().size(), 2u);
  EXPECT_DOUBLE_EQ(slider->GetPosition(), 10.0);
}

TEST_F(EscapeFromOwnKeysWidgets, EscapeAtAnOpenComboBoxClosesTheListAtTheClosedBoxTheDialog) {
  ui.Focus(*box);
  ui.Key(plat::kVkDown);
  EXPECT_EQ(ui.Data().SentIds(), std::vector<int>{kBoxValue});
  EXPECT_EQ(SentInts(), std::vector<int>{1});
  ui.Click(*box, CtbPoint(20, 10));
  ASSERT_TRUE(box->IsDroppedDown());
  ui.Key(plat::kVkEscape);
  EXPECT_FALSE(box->IsDroppedDown());
  EXPECT_EQ(panel->closes, 0);
  EXPECT_TRUE(dialog->ContinueModal());
  // The box is given the focus again explicitly, so the second Escape is aimed at the closed box
  // wherever the focus went when the list closed.
  ui.Focus(*box);
  ui.Key(plat::kVkEscape);
  EXPECT_EQ(panel->closes, 1);
  EXPECT_FALSE(dialog->ContinueModal());
  // Only the Down key sent a value; neither Escape committed anything.
  EXPECT_EQ(SentInts(), std::vector<int>{1});
}

TEST_F(EscapeFromOwnKeysWidgets, AnEditKeepsItsTypingAndReturnAndLeavesEscapeToTheDialog) {
  ui.Focus(*edit);
  // End puts the caret behind the 3, so the typed digit makes 37 and not 73.
  ui.KeyDown(plat::kVkEnd);
  ui.KeyUp(plat::kVkEnd);
  ui.Type("7");
  EXPECT_EQ(edit->GetName().ToStdString(), "37");
  ui.Key(plat::kVkReturn);
  EXPECT_EQ(ui.Data().SentIds(), std::vector<int>{kEditValue});
  EXPECT_EQ(SentInts(), std::vector<int>{37});
  EXPECT_EQ(panel->closes, 0);
  EXPECT_TRUE(dialog->ContinueModal());
  ui.Key(plat::kVkEscape);
  EXPECT_EQ(panel->closes, 1);
  EXPECT_FALSE(dialog->ContinueModal());
  EXPECT_EQ(dialog->GetModalResult(), CtwModalWidget::kResultClosed);
  // Escape typed nothing.
  EXPECT_EQ(edit->GetName().ToStdString(), "37");
}

TEST_F(EscapeFromOwnKeysWidgets, AListKeepsItsArrowsAndLeavesEscapeToTheDialog) {
  ui.Focus(*list);
  // The keys move from the first row.
  ui.Key(plat::kVkDown);
  ui.Key(plat::kVkDown);
  EXPECT_EQ(ui.Data().SentIds(), (std::vector<int>{kListValue, kListValue}));
  // Row 1 is already shown as the value, yet the first Down sends 0: an announced value does not
  // become the item the keys move from. The second Down then reaches row 1.
  EXPECT_EQ(SentInts(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(dialog->ContinueModal());
  ui.Key(plat::kVkEscape);
  EXPECT_EQ(panel->closes, 1);
  EXPECT_FALSE(dialog->ContinueModal());
  EXPECT_EQ(SentInts(), (std::vector<int>{0, 1}));
}

TEST(WidgetCommandUpdate, SetsTheButtonsCheckStateAndEnablesTheWidget) {
  CtwButton button;
  ASSERT_TRUE(button.Create(kCtwVisible, static_cast<plat::Window*>(nullptr), CtbString("b"), CtbRect(0, 0, 60, 20), 1));
  // Validating first clears any paint request left from creation, so NeedsPaint() below can only
  // be true because of SetCheck.
  button.GetWindow()->Validate();
  CtkCmdUI ui(40001, &button);
  ui.SetCheck(1);
  EXPECT_EQ(button.GetCheckState(), 1);
  EXPECT_TRUE(button.GetWindow()->NeedsPaint());
  ui.Enable(false);
  EXPECT_FALSE(button.GetWindow()->IsEnabled());
  // The button lives on the stack, so its window is destroyed while the object still exists.
  button.DestroyWindow();
}

}  // namespace
