#include "ui/CtkDialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/PlatIcon.h"
#include "platform/PlatMessagePrompter.h"
#include "platform/WindowKeyboard.h"
#include "platform/WindowPrompter.h"
#include "tests/support/TestClock.h"
#include "ui/CtbTool.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtkMenu.h"
#include "ui/CtxDialog.h"
#include "ui/CtxWnd.h"

namespace {

std::vector<std::string>* g_log = nullptr;
void Log(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

// The hosted widget: a window whose tool logs keys and clicks; optionally a modal widget.
class Widget : public CtxWnd, public CtkHostedWidget, public CtbTool {
 public:
  explicit Widget(bool modal = false) : m_modal(modal) {}
  ~Widget() override { Log("widget deleted"); }
  CtbTool* GetTool() override { return this; }
  bool CreateWidget(int flags, plat::Window* parent, const CtbRect& rect, int controlId) override {
    Log("widget created " + std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()) + " id " +
        std::to_string(controlId) + " flags " + std::to_string(flags));
    return CreateIn(flags, parent, rect, controlId);
  }
  plat::Window* GetWidgetWindow() const override { return GetWindow(); }
  void DestroyWidget() override {
    Log("widget destroyed");
    CtxWnd::DestroyWindow();
  }
  void SetSize(int width, int height, bool) override { Log("size " + std::to_string(width) + "x" + std::to_string(height)); }
  void SetDataId(int id) override { dataId = id; }
  CtbPane* GetPane() override { return this; }
  bool IsModalWidget() const override { return m_modal; }
  void Close() override {
    Log("close");
    if (dialog) dialog->EndDialogOk(false);
  }
  void OnOk() override {
    Log("ok");
    if (dialog) dialog->EndDialogOk(true);
  }
  void OnKeyDown(CtbToolEvent& e) override { Log("key " + std::to_string(e.GetKeyCode())); }
  void OnButtonDown(CtbToolEvent&) override {
    Log("click");
    if (onClick) onClick();
  }
  int dataId = 0;
  CtkDialog* dialog = nullptr;
  std::function<void()> onClick;

 private:
  bool m_modal;
};

class Dialog : public CtkDialog {
 public:
  using CtkDialog::CtkDialog;
  void OnIdle() override { Log("idle"); }
  intptr_t OnKickIdle(int count) override {
    Log("kick " + std::to_string(count));
    return count < kicks ? 1 : 0;
  }
  int kicks = 0;
};

// The owner: a plain window that logs the enter-idle messages.
class Owner : public plat::WindowHandler {
 public:
  intptr_t OnMessage(plat::Window& w, unsigned message, plat::WParam wp, plat::LParam lp) override {
    if (message == plat::kWmEnterIdle) Log("enter idle");
    return plat::WindowSystem::Current().DefWindowProc(&w, message, wp, lp);
  }
};

// Feeds the headless back end one step each time the loop would wait.
class Script {
 public:
  explicit Script(std::deque<std::function<void()>> steps) : m_steps(std::move(steps)) {
    Backend().SetWaitScript([this] {
      if (m_steps.empty()) return false;
      auto step = std::move(m_steps.front());
      m_steps.pop_front();
      step();
      return true;
    });
  }
  ~Script() { Backend().SetWaitScript(nullptr); }
  static plat::HeadlessBackend& Backend() {
    return *static_cast<plat::HeadlessBackend*>(plat::WindowSystem::Current().GetBackend());
  }

 private:
  std::deque<std::function<void()>> m_steps;
};

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

void Key(int key) {
  System().InputKey(key, true);
  System().InputKey(key, false);
}

// The user's steps over a dialog whose button opens a loop of its own: a click on the button, the
// close box of the dialog beneath that loop, then a Return that no loop should still wait for
// (counted in `unused`).
std::deque<std::function<void()>> ClickThenCloseTheOuter(CtkDialog& outer, int& unused) {
  return {[] {
            System().InputButton(0, true, {10, 10});
            System().InputButton(0, false, {10, 10});
          },
          [&outer] { System().PostMessage(outer.GetWindow(), plat::kWmClose, 0, 0); },
          [&unused] {
            ++unused;
            Key(plat::kVkReturn);
          }};
}

uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Read16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST(DialogTemplate, CaptionOfThreeCharactersGivesThirtyBytes) {
  Dialog dialog(5, nullptr, CtbRect(0, 0, 600, 480), 0, nullptr);
  EXPECT_EQ(dialog.GetX(), 0);
  EXPECT_EQ(dialog.GetY(), 0);
  EXPECT_EQ(dialog.GetWidth(), 400);
  EXPECT_EQ(dialog.GetHeight(), 296);
  const std::vector<uint8_t> bytes = dialog.BuildTemplate(CtbString("abc"));
  ASSERT_EQ(bytes.size(), 30u);
  EXPECT_EQ(Read32(bytes, 0), 0x80000000u | 0x10000000u | 0x00C00000u | 0x80u | 0x00080000u);
  EXPECT_EQ(Read32(bytes, 4), 1u);
  EXPECT_EQ(Read16(bytes, 8), 0);
  EXPECT_EQ(Read16(bytes, 14), 400);
  EXPECT_EQ(Read16(bytes, 16), 296);
  EXPECT_EQ(Read16(bytes, 18), 0);
  EXPECT_EQ(Read16(bytes, 20), 0);
  EXPECT_EQ(Read16(bytes, 22), 'a');
  EXPECT_EQ(Read16(bytes, 26), 'c');
  EXPECT_EQ(Read16(bytes, 28), 0);
}

TEST(DialogTemplate, UnitsFromPixelsTruncate) {
  const std::vector<std::tuple<CtbRect, int, int, int, int>> cases = {
      {CtbRect(0, 0, 600, 480), 0, 0, 400, 296},
      {CtbRect(10, 12, 110, 62), 7, 8, 67, 31},
      {CtbRect(-4, -5, 0, 0), -2, -2, 3, 3},
  };
  for (const auto& [rect, x, y, w, h] : cases) {
    Dialog dialog(0, nullptr, rect, 0x1234, nullptr);
    EXPECT_EQ(dialog.GetStyle(), 0x1234u);
    EXPECT_EQ(dialog.GetX(), x);
    EXPECT_EQ(dialog.GetY(), y);
    EXPECT_EQ(dialog.GetWidth(), w);
    EXPECT_EQ(dialog.GetHeight(), h);
  }
  Dialog plain(0, nullptr, nullptr);
  EXPECT_EQ(plain.GetWidth(), 300);
  EXPECT_EQ(plain.GetHeight(), 300);
  EXPECT_EQ(plain.GetStyle(), 0x80000000u | 0x10000000u | 0x00C00000u | 0x80u);
}

class ModalTest : public testing::Test {
 protected:
  void SetUp() override {
    g_log = &log;
    owner = System().CreateWindow(&ownerHandler, nullptr, {0, 0, 800, 600}, plat::kWindowVisible);
  }
  void TearDown() override {
    g_log = nullptr;
    System().DestroyWindow(owner);
    plat::ResetKeyboard();
    plat::WindowMessage m;
    while (System().PeekMessage(m)) System().DispatchMessage(m);
  }
  std::vector<std::string> log;
  Owner ownerHandler;
  plat::Window* owner = nullptr;
  testsupport::TestClock clock;
};

struct EndCase {
  const char* name;
  bool modalWidget;
  int key;          // pressed in the loop; 0: the close box
  int expected;     // DoModal's answer
  const char* last; // the widget's last log entry before the dialog goes
};

class DialogEnds : public ModalTest, public testing::WithParamInterface<EndCase> {};

TEST_P(DialogEnds, DoModalAnswersZeroOnlyForOk) {
  const EndCase& c = GetParam();
  Widget* widget = new Widget(c.modalWidget);
  Dialog dialog(77, widget, CtbRect(0, 0, 600, 480), 0, owner);
  widget->dialog = &dialog;
  EXPECT_EQ(widget->dataId, 77);
  ASSERT_EQ(dialog.Create(CtbString("abc")), 1);
  EXPECT_FALSE(owner->IsEnabled());
  System().SetFocus(widget->GetWindow());
  Script script({[&] {
    if (c.key) Key(c.key);
    else System().PostMessage(dialog.GetWindow(), plat::kWmSysCommand, plat::kScClose, 0);
  }});
  EXPECT_EQ(dialog.DoModal(), c.expected);
  EXPECT_TRUE(owner->IsEnabled());
  EXPECT_EQ(dialog.GetWindow(), nullptr);
  EXPECT_EQ(System().GetActiveWindow(), owner);
  std::vector<std::string> seen;
  for (const std::string& s : log)
    if (s != "idle" && s.rfind("kick", 0) != 0 && s != "enter idle" && s.rfind("size", 0) != 0) seen.push_back(s);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], "widget created 600x481 id 1 flags 5");
  EXPECT_EQ(seen[seen.size() - 2], c.last) << testing::PrintToString(seen);
  EXPECT_EQ(seen.back(), "widget destroyed");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogEnds,
    testing::Values(EndCase{"ReturnEndsAPlainDialogWithOk", false, plat::kVkReturn, 0, "key 13"},
                    EndCase{"EscapeEndsAPlainDialogWithCancel", false, plat::kVkEscape, 1, "widget created 600x481 id 1 flags 5"},
                    EndCase{"ReturnRunsTheModalWidgetsOkAndStillReachesTheFocus", true, plat::kVkReturn, 0, "key 13"},
                    EndCase{"EscapeRunsTheModalWidgetsClose", true, plat::kVkEscape, 1, "close"},
                    EndCase{"CtrlBreakClosesToo", true, plat::kVkCancel, 1, "close"},
                    EndCase{"TheCloseBoxClosesToo", true, 0, 1, "close"}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(ModalTest, IdleCountsRiseWhileTheDialogAsksForMoreIdleTime) {
  Dialog dialog(0, new Widget, CtbRect(0, 0, 300, 200), 0, owner);
  dialog.kicks = 3;
  ASSERT_EQ(dialog.Create(CtbString("x")), 1);
  Script script({[&] { System().InputMouseMove({50, 50}); },  // ends idleness
                 [&] { System().InputMouseMove({50, 50}); },  // the same place: does not
                 [&] { dialog.EndDialog(CtkDialog::kIdOk); System().PostMessage(dialog.GetWindow(), plat::kWmUser, 0, 0); }});
  EXPECT_EQ(dialog.DoModal(), 0);
  std::vector<std::string> idle;
  for (const std::string& s : log)
    if (s == "idle" || s.rfind("kick", 0) == 0 || s == "enter idle") idle.push_back(s);
  const std::vector<std::string> expected = {
      "enter idle", "idle", "kick 0", "kick 1", "kick 2", "kick 3",    // first idle period
      "idle",                                                          // the move ended idleness
      "enter idle", "idle", "kick 0", "kick 1", "kick 2", "kick 3"};   // second period, then no new one
  EXPECT_EQ(idle, expected);
}

TEST_F(ModalTest, NestedModalLoopsEachEndTheirOwnDialog) {
  Widget* outerWidget = new Widget(true);
  Dialog outer(0, outerWidget, CtbRect(0, 0, 400, 300), 0, owner);
  outerWidget->dialog = &outer;
  int innerResult = -5;
  outerWidget->onClick = [&] {
    Widget* innerWidget = new Widget(true);
    Dialog inner(0, innerWidget, CtbRect(100, 100, 300, 200), 0, outer.GetWindow());
    innerWidget->dialog = &inner;
    ASSERT_EQ(inner.Create(CtbString("inner")), 1);
    System().SetFocus(innerWidget->GetWindow());
    EXPECT_FALSE(outer.GetWindow()->IsEnabled());
    innerResult = inner.DoModal();
    EXPECT_TRUE(outer.GetWindow()->IsEnabled());
    Log("inner done");
  };
  ASSERT_EQ(outer.Create(CtbString("outer")), 1);
  Script script({[&] {
                   System().InputButton(0, true, {10, 10});
                   System().InputButton(0, false, {10, 10});
                 },
                 [&] { Key(plat::kVkEscape); },    // closes the inner dialog only
                 [&] { System().SetFocus(outerWidget->GetWindow()); Key(plat::kVkReturn); }});
  EXPECT_EQ(outer.DoModal(), 0);
  EXPECT_EQ(innerResult, 1);
  std::vector<std::string> seen;
  for (const std::string& s : log)
    if (s == "click" || s == "close" || s == "ok" || s == "inner done") seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<std::string>{"click", "close", "inner done", "ok"}));
}

// The outer dialog's close box while a dialog opened over it runs (the wizard quit while its file
// window is open): the inner dialog ends at once, cancelled, without the Return that would have
// confirmed it, and the outer loop returns with it.
TEST_F(ModalTest, ADialogThatEndsEndsTheDialogsRunOverIt) {
  Widget* outerWidget = new Widget(true);
  Dialog outer(0, outerWidget, CtbRect(0, 0, 400, 300), 0, owner);
  outerWidget->dialog = &outer;
  plat::Window* innerWindow = nullptr;
  int innerResult = -5;
  outerWidget->onClick = [&] {
    Widget* innerWidget = new Widget(true);
    Dialog inner(0, innerWidget, CtbRect(100, 100, 300, 200), 0, outer.GetWindow());
    innerWidget->dialog = &inner;
    ASSERT_EQ(inner.Create(CtbString("inner")), 1);
    innerWindow = inner.GetWindow();
    System().SetFocus(innerWidget->GetWindow());
    innerResult = inner.DoModal();
    Log("inner done");
  };
  ASSERT_EQ(outer.Create(CtbString("outer")), 1);
  int unused = 0;
  Script script(ClickThenCloseTheOuter(outer, unused));
  EXPECT_EQ(outer.DoModal(), 1);
  EXPECT_EQ(innerResult, 1);
  EXPECT_EQ(unused, 0);
  EXPECT_FALSE(System().IsWindow(innerWindow));
  EXPECT_TRUE(owner->IsEnabled());
  std::vector<std::string> seen;
  for (const std::string& s : log)
    if (s == "click" || s == "close" || s == "ok" || s == "inner done") seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<std::string>{"click", "close", "inner done"}));
}

// A dialog of the other kind, with nothing in it.
class PlainDialog : public CtxDialog {
 public:
  using CtxDialog::CtxDialog;
  ~PlainDialog() override { DestroyWindow(); }
  int GetGroupId() override { return 0; }
  void InitWidgets() override {}
};

// The other modal loops that run over a dialog: a message box, a popup menu, a dialog of the other
// kind, each opened over the outer dialog and giving its answer once it has gone.
struct OverCase {
  const char* name;
  std::function<int(CtkDialog& outer)> run;
  int cancelled;  // its answer when the outer dialog ends beneath it
};
void PrintTo(const OverCase& c, std::ostream* os) { *os << c.name; }

class ModalOverADialog : public ModalTest, public testing::WithParamInterface<OverCase> {};

// The outer dialog's close box while a message box, a menu or another dialog runs over it (the
// wizard quit while a question is open): that loop ends at once, cancelled, without the Return
// that would have answered it, and the outer loop returns with it.
TEST_P(ModalOverADialog, EndsCancelledWhenTheDialogBeneathEnds) {
  const OverCase& c = GetParam();
  Widget* outerWidget = new Widget(true);
  Dialog outer(0, outerWidget, CtbRect(0, 0, 400, 300), 0, owner);
  outerWidget->dialog = &outer;
  int answer = -5;
  outerWidget->onClick = [&] {
    answer = c.run(outer);
    Log("inner done");
  };
  ASSERT_EQ(outer.Create(CtbString("outer")), 1);
  int unused = 0;
  Script script(ClickThenCloseTheOuter(outer, unused));
  EXPECT_EQ(outer.DoModal(), 1);
  EXPECT_EQ(answer, c.cancelled);
  EXPECT_EQ(unused, 0);
  EXPECT_EQ(System().GetTopLevelWindows(), std::vector<plat::Window*>{owner});
  EXPECT_TRUE(owner->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Loops, ModalOverADialog,
    testing::Values(OverCase{"MessageBox",
                             [](CtkDialog&) {
                               return plat::WindowPrompter().Prompt("Go on?", plat::kPromptIconQuestion,
                                                                    plat::kPromptButtonsYesNo, 1, -1);
                             },
                             plat::kPromptAnswerNo},
                    OverCase{"PopupMenu",
                             [](CtkDialog& outer) {
                               CtkMenu menu;
                               menu.AppendItem(7, CtbString("&Go on"));
                               // The item highlighted, so that Return would choose it.
                               Key(plat::kVkDown);
                               return menu.TrackPopupMenu(CtkMenu::kTrackReturnCommand, 50, 50, outer.GetWindow());
                             },
                             0},
                    OverCase{"OtherDialog",
                             [](CtkDialog& outer) {
                               PlainDialog inner(0, outer.GetWindow());
                               if (!inner.Create(CtbRect(100, 100, 300, 200))) return -2;
                               return inner.DoModal();
                             },
                             CtxDialog::kIdCancel}),
    [](const testing::TestParamInfo<OverCase>& info) { return std::string(info.param.name); });

TEST_F(ModalTest, QuitInsideTheLoopEndsItAndIsPostedAgain) {
  Dialog dialog(0, new Widget, CtbRect(0, 0, 300, 200), 0, owner);
  ASSERT_EQ(dialog.Create(CtbString("q")), 1);
  Script script({[&] { System().PostQuitMessage(3); }});
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(dialog.GetModalResult(), -1);
  EXPECT_TRUE(System().IsQuitPosted());
}

TEST_F(ModalTest, ALoopThatCanGetNoMoreInputEndsAsCancelled) {
  Dialog dialog(0, new Widget, CtbRect(0, 0, 300, 200), 0, owner);
  ASSERT_EQ(dialog.Create(CtbString("q")), 1);
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_TRUE(owner->IsEnabled());
}

TEST_F(ModalTest, SizeReachesTheWidgetAndTheArrowShowsOverTheFrame) {
  Widget* widget = new Widget;
  Dialog dialog(0, widget, CtbRect(0, 0, 300, 200), 0, nullptr);
  ASSERT_EQ(dialog.Create(CtbString("s")), 1);
  log.clear();
  dialog.GetWindow()->SetRect({0, 0, 320, 240});
  EXPECT_EQ(log, (std::vector<std::string>{"size 320x240"}));
  EXPECT_EQ(System().SendMessage(dialog.GetWindow(), plat::kWmSetCursor, 0, plat::MakeLParam(plat::kHtClient, 0)), 1);
  EXPECT_EQ(dialog.GetShownCursor(), 10005);
  dialog.DestroyWindow();
  EXPECT_EQ(widget->GetWindow(), nullptr);
}

}  // namespace

namespace {

std::unique_ptr<plat::Icon> SolidIcon(int size) {
  auto icon = std::make_unique<plat::Icon>();
  icon->width = icon->height = size;
  icon->pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(size) * size);
  return icon;
}

TEST(DialogIcons, FromTheResourceOrTheFileOrNone) {
  plat::RegisterIconResource(39007, [](int size) { return SolidIcon(size); });
  // Only a big picture: the small icon falls back to it.
  plat::RegisterIconResource(39008, [](int size) { return size == 32 ? SolidIcon(32) : nullptr; });
  struct Case {
    int resource;
    const char* file;
    int big;
    int small;
  };
  for (const Case& c : {Case{39007, "", 32, 16}, Case{39008, "", 32, 32}, Case{-1, "/nonexistent/custom.ico", 0, 0},
                        Case{-1, "", 0, 0}}) {
    CtkDialog dialog(-1, nullptr, CtbRect(0, 0, 300, 200), 0, nullptr);
    if (c.resource != -1) dialog.SetIconResource(c.resource);
    dialog.SetIconFile(CtbString(c.file));
    ASSERT_EQ(dialog.Create(CtbString("icons")), 1);
    const plat::Icon* big = dialog.GetWindow()->GetIcon(1);
    const plat::Icon* small = dialog.GetWindow()->GetIcon(0);
    EXPECT_EQ(big ? big->width : 0, c.big) << c.resource << c.file;
    EXPECT_EQ(small ? small->width : 0, c.small) << c.resource << c.file;
    dialog.DestroyWindow();
  }
}

}  // namespace

namespace {

// The preferences dialog over the wizard: the wizard's widget holds the focus when the inner
// dialog starts. Keys and clicks while it runs are the inner dialog's alone; Escape closes it and
// not the wizard; the focus comes back to the wizard's widget.
TEST_F(ModalTest, ANestedDialogTakesTheFocusAndItsOwnerTakesNoInput) {
  Widget* outerWidget = new Widget(true);
  Dialog outer(0, outerWidget, CtbRect(0, 0, 400, 300), 0, owner);
  outerWidget->dialog = &outer;
  ASSERT_EQ(outer.Create(CtbString("Wizard")), 1);
  EXPECT_EQ(outer.GetWindow()->GetText(), "Wizard");
  System().SetFocus(outerWidget->GetWindow());
  plat::Window* focusDuring = nullptr;
  plat::Window* innerWindow = nullptr;
  int innerResult = -5;
  int runs = 0;
  outerWidget->onClick = [&] {
    if (++runs > 1) return;
    Widget* innerWidget = new Widget(true);
    Dialog inner(0, innerWidget, CtbRect(500, 100, 700, 200), 0, outer.GetWindow());
    innerWidget->dialog = &inner;
    ASSERT_EQ(inner.Create(CtbString("Preferences")), 1);
    innerWindow = inner.GetWindow();
    focusDuring = System().GetFocus();
    innerResult = inner.DoModal();
    Log("inner done");
  };
  Script script({[&] {
                   System().InputButton(0, true, {10, 10});
                   System().InputButton(0, false, {10, 10});
                 },
                 [&] {
                   // While the inner dialog runs: a click on the wizard, a key, then Escape.
                   System().InputButton(0, true, {10, 10});
                   System().InputButton(0, false, {10, 10});
                   Key('A');
                 },
                 [&] { Key(plat::kVkEscape); },
                 [&] { Key(plat::kVkReturn); }});
  EXPECT_EQ(outer.DoModal(), 0);
  EXPECT_EQ(innerResult, 1);
  ASSERT_NE(focusDuring, nullptr);
  EXPECT_EQ(focusDuring, innerWindow);
  std::vector<std::string> seen;
  for (const std::string& s : log)
    if (s == "click" || s == "close" || s == "ok" || s == "inner done" || s.rfind("key", 0) == 0) seen.push_back(s);
  // The wizard heard nothing while the inner dialog ran, and has the focus again after it.
  EXPECT_EQ(seen, (std::vector<std::string>{"click", "close", "inner done", "ok", "key 13"}));
}

}  // namespace
