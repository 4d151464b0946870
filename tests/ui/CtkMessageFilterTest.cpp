/*
 * Checks two places where keyboard input is handled ahead of normal dispatch:
 * CtkPreTranslateMessage, through which a dialog can act on keys aimed at a widget it hosts, and
 * the application's message filter, which can hand a message straight to a view inside a control
 * bar. Each test builds real windows, passes in one or more hand-made messages and compares the
 * answer with the side effect: whether the dialog ended, which filter codes were seen, or what the
 * view received. The application is never passed to CtkPreTranslateMessage, so whether one exists
 * is itself a test condition.
 */
#include "ui/CtkMessageFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/WindowMessages.h"
#include "ui/CtbTool.h"
#include "ui/CtkControlBar.h"
#include "ui/CtkDialog.h"
#include "ui/CtkFrameWnd.h"
#include "ui/CtxApplication.h"
#include "ui/CtxWnd.h"

namespace {

class TestApplication : public CtxApplication {
 public:
  bool ProcessMessageFilter(int code, const plat::WindowMessage& message) override {
    // Recorded before the base class runs, so a message counts as asked about whatever the base
    // class answers.
    filterCodes.push_back(code);
    return CtxApplication::ProcessMessageFilter(code, message);
  }
  std::vector<int> filterCodes;
};

// A widget a dialog hosts: an edit-like widget that takes its own keys, or a tree-like one that
// does not.
class Hosted : public CtxWnd, public CtkHostedWidget {
 public:
  CtbTool* GetTool() override { return &tool; }
  bool CreateWidget(int flags, plat::Window* parent, const CtbRect& rect, int id) override {
    return CreateIn(flags, parent, rect, id);
  }
  plat::Window* GetWidgetWindow() const override { return GetWindow(); }
  void DestroyWidget() override { CtxWnd::DestroyWindow(); }
  void SetSize(int, int, bool) override {}
  void SetDataId(int) override {}
  CtbPane* GetPane() override { return this; }
  CtbTool tool;
};
// Neither class adds members, so the extra CtkOwnKeysWidget base is the sole difference the
// pre-translation can tell them apart by.
class EditLike : public Hosted, public CtkOwnKeysWidget {};
class TreeLike : public Hosted {};

struct PreTranslateCase {
  const char* name;
  bool ownKeys;
  bool withApplication;
  unsigned message;
  int key;
  bool consumed;
  bool dialogEnded;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const PreTranslateCase& c, std::ostream* os) { *os << c.name; }

class KeyboardPreTranslation : public testing::TestWithParam<PreTranslateCase> {};

TEST_P(KeyboardPreTranslation, KeysForWidgetsThatTakeTheirOwnSkipTheDialog) {
  const PreTranslateCase& c = GetParam();
  // Declared before the dialog so that it is destroyed after it; it stays null in the case without
  // an application.
  std::unique_ptr<TestApplication> app;
  if (c.withApplication) app = std::make_unique<TestApplication>();
  // The cast gives both branches of the conditional the common type Hosted*; without it EditLike*
  // and TreeLike* would not convert to each other.
  Hosted* widget = c.ownKeys ? static_cast<Hosted*>(new EditLike) : new TreeLike;
  CtkDialog dialog(-1, widget, CtbRect(0, 0, 300, 200), 0, nullptr);
  ASSERT_EQ(dialog.Create(CtbString("d")), 1);
  const plat::WindowMessage message{widget->GetWindow(), c.message, static_cast<plat::WParam>(c.key), 0};
  EXPECT_EQ(CtkPreTranslateMessage(message), c.consumed);
  // Checked apart from the answer above because the two can differ: Return at the tree ends the
  // dialog while the message is still reported as not consumed.
  EXPECT_EQ(!dialog.ContinueModal(), c.dialogEnded);
  dialog.DestroyWindow();
}

// The last two columns are the expected answer and whether the dialog ended. Escape at the edit
// gives false, false with an application, but the same widget and key without one give true, true.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardPreTranslation,
    testing::Values(
        PreTranslateCase{"EscapeAtAnEditStaysWithTheEdit", true, true, plat::kWmKeyDown, plat::kVkEscape, false, false},
        PreTranslateCase{"ReturnAtAnEditDoesNotConfirm", true, true, plat::kWmKeyDown, plat::kVkReturn, false, false},
        PreTranslateCase{"EscapeAtATreeClosesTheDialog", false, true, plat::kWmKeyDown, plat::kVkEscape, true, true},
        PreTranslateCase{"ReturnAtATreeConfirmsAndIsStillDispatched", false, true, plat::kWmKeyDown,
                         plat::kVkReturn, false, true},
        PreTranslateCase{"WithoutApplicationTheDialogSeesEveryKey", true, false, plat::kWmKeyDown,
                         plat::kVkEscape, true, true}),
    [](const testing::TestParamInfo<PreTranslateCase>& info) { return std::string(info.param.name); });

// Three messages go in and two codes come out: the character and the button press count as input,
// the paint message does not. The parameterized suite runs under the prefix "Cases/", so this
// plain test can share its name.
TEST(KeyboardPreTranslation, TheDialogAsksTheMessageFilterForOtherInput) {
  TestApplication app;
  auto* widget = new TreeLike;
  CtkDialog dialog(-1, widget, CtbRect(0, 0, 300, 200), 0, nullptr);
  ASSERT_EQ(dialog.Create(CtbString("d")), 1);
  EXPECT_FALSE(CtkPreTranslateMessage({widget->GetWindow(), plat::kWmChar, 'a', 0}));
  EXPECT_FALSE(CtkPreTranslateMessage({widget->GetWindow(), plat::kWmLButtonDown, 0, 0}));
  EXPECT_FALSE(CtkPreTranslateMessage({widget->GetWindow(), plat::kWmPaint, 0, 0}));
  EXPECT_EQ(app.filterCodes, (std::vector<int>{kFilterDialogBox, kFilterDialogBox}));
  dialog.DestroyWindow();
}

// A view hosted by a control bar, recording the messages that reach its window.
class BarView : public CtxWnd, public CtkBarWidget {
 public:
  CtbTool* GetTool() override { return &tool; }
  bool CreateWidget(int flags, plat::Window* parent, const CtbRect& rect, int id) override {
    return CreateIn(flags, parent, rect, id);
  }
  plat::Window* GetWidgetWindow() const override { return GetWindow(); }
  void DestroyWidget() override { CtxWnd::DestroyWindow(); }
  CtbSize GetClientSize() override { return CtbSize(100, 30); }
  void PlaceWidget(const CtbRect&) override {}
  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override {
    // Noted before the base class handles it, so the order of arrival is kept even if handling
    // sends further messages.
    received.push_back(message);
    return CtxWnd::OnMessage(window, message, wParam, lParam);
  }
  CtbTool tool;
  std::vector<unsigned> received;
};

struct FilterCase {
  const char* name;
  int code;
  unsigned message;
  int key;
  bool inBar;
  bool sent;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class ControlBarFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(ControlBarFilter, NavigationReachesAViewInABarDirectly) {
  const FilterCase& c = GetParam();
  TestApplication app;
  CtkFrameWnd frame;
  ASSERT_TRUE(frame.Create(CtbString("f"), CtbRect(0, 0, 400, 300)));
  frame.EnableDocking();
  auto* barView = new BarView;
  CtkControlBar bar;
  ASSERT_TRUE(bar.Create(&frame, barView, CtbString("bar"), CtkControlBar::kBarAlignTop | 0x10000000u, 0xE801, true));
  // The counterpart to barView: its window is a child of the same frame but lies in no control
  // bar.
  BarView loose;
  ASSERT_TRUE(loose.CreateIn(plat::kWindowChild | plat::kWindowVisible, frame.GetWindow(), CtbRect(0, 0, 10, 10), 3));
  BarView& target = c.inBar ? *barView : loose;
  // Creation may already have sent messages to the view; clearing leaves just what the filter
  // delivers.
  target.received.clear();
  const plat::WindowMessage message{target.GetWindow(), c.message, static_cast<plat::WParam>(c.key), 0};
  EXPECT_EQ(app.ProcessMessageFilter(c.code, message), c.sent);
  // An answer of true has to mean that the view got the message exactly once, and false that it
  // got nothing.
  EXPECT_EQ(target.received.size(), c.sent ? 1u : 0u);
  loose.DestroyWindow();
  bar.DestroyWindow();
  frame.DestroyWindow();
}

// The same 'x' to the same view is sent on under the dialog code and refused under the menu code,
// so the code matters as well as the message. "ArrowUp" is the release of an arrow key, here the
// left one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlBarFilter,
    testing::Values(FilterCase{"CharInADialogFilter", kFilterDialogBox, plat::kWmChar, 'x', true, true},
                    FilterCase{"CharWhileAMenuIsTracked", kFilterMenu, plat::kWmChar, 'x', true, false},
                    FilterCase{"TabDown", kFilterDialogBox, plat::kWmKeyDown, plat::kVkTab, true, true},
                    FilterCase{"ArrowUp", kFilterDialogBox, plat::kWmKeyUp, plat::kVkLeft, true, true},
                    FilterCase{"LetterKeyIsNotNavigation", kFilterDialogBox, plat::kWmKeyDown, 'A', true, false},
                    FilterCase{"ViewOutsideAnyBar", kFilterDialogBox, plat::kWmChar, 'x', false, false}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

}  // namespace
