/*
 * Opens message boxes through WindowPrompter on a headless backend and checks the answer, the
 * place on the screen, the drawing and what becomes of focus and input. Prompt returns only when
 * the box is answered, so a test queues its user input in a Script first; when the box waits, the
 * backend runs the next step, which clicks, presses keys or reads the open box. Steps hand what
 * they saw to the test through captured locals, checked once Prompt has returned. The window
 * system is shared between tests, so the Script has to exist before Prompt runs and the windows a
 * test opens are destroyed at its end.
 */
#include "platform/WindowPrompter.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ModalLoop.h"
#include "platform/Window.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

// Runs one step each time the box waits for input; nothing more can come after the last.
class Script {
 public:
  Script() {
    auto backend = std::make_unique<plat::HeadlessBackend>();
    // The backend's callback holds a pointer to this Script, so the Script has to outlive the use
    // of that backend and stay at its address.
    backend->SetWaitScript([this] {
      // With no step queued, the first wait already reports the end of input; this is how the
      // cases without input reach the default answer.
      if (m_steps.empty()) return false;
      // The step is moved out and removed before it runs, so the queue is consistent while the
      // step's own code runs.
      auto step = std::move(m_steps.front());
      m_steps.pop_front();
      step();
      // False comes back together with the last step's input. The box still has to take that input
      // before it gives up: ClickNo has Yes as its default and one single step, and expects No.
      return !m_steps.empty();
    });
    System().SetBackend(std::move(backend));
  }
  // Replaces the backend whose callback points at this object, so that no later wait runs steps of
  // a Script that is gone.
  ~Script() { System().SetBackend(nullptr); }
  void Then(std::function<void()> step) { m_steps.push_back(std::move(step)); }

 private:
  std::deque<std::function<void()>> m_steps;
};

// The box shown now: the one top-level window there is.
plat::Window* Box() {
  // Some tests have an asking window open beneath the box. They rely on the box, opened later,
  // being the last in the list; taking the first would read the asking window instead.
  auto windows = System().GetTopLevelWindows();
  return windows.empty() ? nullptr : windows.back();
}

// Clicks the middle of a button, with index counted from 0: ClickButton(3, 1) hits the second of
// the three buttons. The layout is measured anew from the text and icon written here, so this fits
// only a box prompted with "Save changes?" and icon 3; another text could put the buttons
// elsewhere.
void ClickButton(int buttons, int index) {
  const plat::WindowPrompter::Layout layout = plat::WindowPrompter::Measure("Save changes?", 3, buttons);
  // An index beyond the last button throws here rather than clicking at a wrong place.
  const plat::GdiBox& b = layout.buttons.at(static_cast<size_t>(index));
  // The layout is in the box's client coordinates while input is in screen coordinates. A button
  // from 100 to 175 across is clicked at client x 137. A box must be open, as Box() is not checked
  // for null.
  const plat::GdiPoint p = Box()->ClientToScreen({(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  System().InputMouseMove(p);
  System().InputButton(0, true, p);
  System().InputButton(0, false, p);
}

void Key(int key) {
  System().InputKey(key, true);
  System().InputKey(key, false);
}

struct BoxCase {
  const char* name;
  int buttons;
  // Counted from 1, unlike the index of ClickButton: 3 in a Yes/No/Cancel box is Cancel. It may
  // lie beyond the last button.
  int defaultButton;
  // Runs at the box's first wait; null queues no step at all.
  std::function<void()> input;
  int answer;
};
// Found by GoogleTest through the parameter's namespace, so a failure shows the case's name
// instead of the raw bytes of the struct.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxWindow : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxWindow, AnswersWhatTheUserDoes) {
  const BoxCase& c = GetParam();
  Script script;
  if (c.input) script.Then(c.input);
  plat::WindowPrompter prompter;
  EXPECT_EQ(prompter.Prompt("Save changes?", 3, c.buttons, c.defaultButton, -1), c.answer);
  // No asking window is open in these cases, so a window left here could only be a box that was
  // not destroyed.
  EXPECT_TRUE(System().GetTopLevelWindows().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxWindow,
    testing::Values(
        BoxCase{"ClickNo", plat::kPromptButtonsYesNoCancel, 1, [] { ClickButton(3, 1); }, plat::kPromptAnswerNo},
        BoxCase{"ClickIgnore", plat::kPromptButtonsAbortRetryIgnore, 1, [] { ClickButton(5, 2); },
                plat::kPromptAnswerIgnore},
        BoxCase{"ReturnTakesTheDefault", plat::kPromptButtonsYesNoCancel, 3, [] { Key(plat::kVkReturn); },
                plat::kPromptAnswerCancel},
        BoxCase{"TabMovesTheFocus", plat::kPromptButtonsOkCancel, 1,
                [] {
                  // The focus starts on OK, the default; Tab takes it to Cancel and Space presses
                  // the button that has it. Both keys go in during one step, as the script ends
                  // after it.
                  Key(plat::kVkTab);
                  Key(plat::kVkSpace);
                },
                plat::kPromptAnswerCancel},
        BoxCase{"EscapeIsCancel", plat::kPromptButtonsRetryCancel, 1, [] { Key(plat::kVkEscape); },
                plat::kPromptAnswerCancel},
        BoxCase{"EscapeInAnOkBoxIsOk", plat::kPromptButtonsOk, 1, [] { Key(plat::kVkEscape); },
                plat::kPromptAnswerOk},
        // A Yes/No box has no Cancel: Escape does nothing, then Return answers Yes.
        BoxCase{"EscapeWithoutCancelDoesNothing", plat::kPromptButtonsYesNo, 1,
                [] {
                  Key(plat::kVkEscape);
                  Key(plat::kVkReturn);
                },
                plat::kPromptAnswerYes},
        BoxCase{"CloseBoxIsCancel", plat::kPromptButtonsOkCancel, 1,
                [] { System().PostMessage(Box(), plat::kWmClose, 0, 0); }, plat::kPromptAnswerCancel},
        // The close box answers what changes nothing, whatever the default: No where there is no
        // Cancel, Cancel where there is.
        BoxCase{"CloseBoxWithoutCancelIsNo", plat::kPromptButtonsYesNo, 1,
                [] { System().PostMessage(Box(), plat::kWmClose, 0, 0); }, plat::kPromptAnswerNo},
        BoxCase{"CloseBoxWithNoAndCancelIsCancel", plat::kPromptButtonsYesNoCancel, 2,
                [] { System().PostMessage(Box(), plat::kWmClose, 0, 0); }, plat::kPromptAnswerCancel},
        BoxCase{"CloseBoxInAnOkBoxIsOk", plat::kPromptButtonsOk, 1,
                [] { System().PostMessage(Box(), plat::kWmClose, 0, 0); }, plat::kPromptAnswerOk},
        BoxCase{"NoMoreInputAnswersTheDefault", plat::kPromptButtonsYesNo, 2, nullptr, plat::kPromptAnswerNo},
        // A default beyond the last button falls back to the first, for Return as for no input.
        BoxCase{"ReturnWithAMissingDefaultTakesTheFirst", plat::kPromptButtonsOkCancel, 3,
                [] { Key(plat::kVkReturn); }, plat::kPromptAnswerOk},
        BoxCase{"NoInputWithAMissingDefaultTakesTheFirst", plat::kPromptButtonsOkCancel, 3, nullptr,
                plat::kPromptAnswerOk}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// A loop beneath the box that ends (the dialog that asked, the wizard quit) ends the box at once
// with the answer that changes nothing, whatever its default: the Return that would answer the
// default is never taken.
struct CancelCase {
  const char* name;
  int buttons;
  int defaultButton;
  int answer;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxBeneathAnEndingLoop : public testing::TestWithParam<CancelCase> {};

// A window whose close ends the loop it was shown in, as the wizard's close box and Yes to the quit
// do.
class EndsTheLoopOnClose : public plat::WindowHandler {
 public:
  // The loop is known by an address alone, which has to be the one its ModalLoop was made with.
  explicit EndsTheLoopOnClose(const void* loop) : m_loop(loop) {}
  intptr_t OnMessage(plat::Window& w, unsigned message, plat::WParam wp, plat::LParam lp) override {
    // Ends the loops above the given one and leaves that one running; the test checks both halves.
    // The message then goes on to the default handling, after which the window is expected to be
    // still there.
    if (message == plat::kWmClose) plat::ModalLoop::CancelLoopsOver(m_loop);
    return System().DefWindowProc(&w, message, wp, lp);
  }

 private:
  const void* m_loop;
};

// Two steps are queued so that the first does not announce the end of input. Otherwise the box
// could finish for want of input, and the test would not show that the ended loop finished it.
TEST_P(MessageBoxBeneathAnEndingLoop, EndsWithTheAnswerThatChangesNothing) {
  const CancelCase& c = GetParam();
  Script script;
  // Serves twice: its address names the outer loop, and its value counts how often that loop's own
  // cancel function is called, which has to stay 0.
  int beneath = 0;
  // Made before Prompt, so the box's loop lies above it. It stays registered to the end of the
  // test, hence the one loop still counted as running after the box has gone.
  const plat::ModalLoop outer(&beneath, [&] { ++beneath; });
  EndsTheLoopOnClose handler(&beneath);
  plat::Window* asking = System().CreateWindow(&handler, nullptr, {0, 0, 400, 300}, plat::kWindowVisible);
  System().SetActiveWindow(asking);
  bool returned = false;
  script.Then([&] { System().PostMessage(asking, plat::kWmClose, 0, 0); });
  script.Then([&] {
    // Reached only if the box waits a second time; the Return would then answer the default.
    returned = true;
    Key(plat::kVkReturn);
  });
  plat::WindowPrompter prompter;
  EXPECT_EQ(prompter.Prompt("Save changes?", 3, c.buttons, c.defaultButton, -1), c.answer);
  EXPECT_FALSE(returned) << "the box waited for the user after the loop beneath it ended";
  EXPECT_EQ(beneath, 0);
  EXPECT_EQ(System().GetTopLevelWindows(), std::vector<plat::Window*>{asking});
  EXPECT_EQ(plat::ModalLoop::Running(), 1);
  System().DestroyWindow(asking);
}

// Apart from the box with a single button, the default differs from the expected answer, so a box
// that merely fell back to its default would fail. Abort/Retry/Ignore, for example, has Retry as
// default (2) and must answer Abort.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxBeneathAnEndingLoop,
    testing::Values(CancelCase{"Ok", plat::kPromptButtonsOk, 1, plat::kPromptAnswerOk},
                    CancelCase{"OkCancel", plat::kPromptButtonsOkCancel, 1, plat::kPromptAnswerCancel},
                    CancelCase{"YesNo", plat::kPromptButtonsYesNo, 1, plat::kPromptAnswerNo},
                    CancelCase{"YesNoCancel", plat::kPromptButtonsYesNoCancel, 2, plat::kPromptAnswerCancel},
                    CancelCase{"RetryCancel", plat::kPromptButtonsRetryCancel, 1, plat::kPromptAnswerCancel},
                    CancelCase{"AbortRetryIgnore", plat::kPromptButtonsAbortRetryIgnore, 2,
                               plat::kPromptAnswerAbort}),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST(MessageBoxWindow, ShowsItsTitleIconTextAndButtonsCentred) {
  Script script;
  plat::WindowPrompter prompter;
  prompter.SetTitleSource([] { return std::string("Stitcher"); });
  std::string title;
  int iconPixels = 0, plainPixels = 0;
  // Icon number 9 has no picture and serves as the control: its layout has an empty icon box and
  // the same pixels must show only the face colour.
  for (int icon : {static_cast<int>(plat::kPromptIconStop), 9}) {
    script.Then([&, icon] {
      plat::Window* box = Box();
      title = box->GetText();
      // Paints at once, since the step runs while the box waits and the image is read directly
      // below.
      System().UpdateWindow(box);
      const plat::GdiBitmap* image = box->GetImage();
      const plat::WindowPrompter::Layout layout = plat::WindowPrompter::Measure("One\nTwo lines", icon, 0);
      // The icon's middle row differs from the face colour where the icon is drawn.
      const uint32_t face = image->Pixel(2, 2);
      int& count = icon == 9 ? plainPixels : iconPixels;
      // Adds 1 for each of the 32 columns from 12 to 43 whose pixel differs from the face colour.
      // The stop icon must give more than 10, the control exactly 0.
      for (int x = 12; x < 44; ++x) count += image->Pixel(x, 28) != face;
      EXPECT_EQ(layout.icon.right > layout.icon.left, icon != 9);
      Key(plat::kVkReturn);
    });
    prompter.Prompt("One\nTwo lines", icon, plat::kPromptButtonsOk, 1, -1);
  }
  EXPECT_EQ(title, "Stitcher");
  EXPECT_GT(iconPixels, 10);
  EXPECT_EQ(plainPixels, 0);
  const plat::WindowPrompter::Layout three = plat::WindowPrompter::Measure("x", 0, plat::kPromptButtonsYesNoCancel);
  ASSERT_EQ(three.buttons.size(), 3u);
  // Centred means that the space left of the first button equals the space right of the last.
  EXPECT_EQ(three.buttons[0].left - 0, three.width - three.buttons[2].right);
  EXPECT_EQ(three.buttons[1].left - three.buttons[0].right, plat::WindowPrompter::kButtonGap);
  EXPECT_EQ(plat::WindowPrompter::ButtonCaption(plat::kPromptButtonsAbortRetryIgnore, 1), "&Retry");
}

// Where the box opens: over the window that asks, wherever that window stands, yet whole on the
// work area (a screen of 1024 x 768 whose bottom 40 rows are a panel).
struct PlaceCase {
  const char* name;
  plat::GdiBox asking;  // empty: no window is active
  // Where the box's top-left corner goes, from the box's width and height.
  std::function<plat::GdiPoint(int, int)> corner;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(MessageBoxPlace, OpensOverTheAskingWindowAndStaysOnTheWorkArea) {
  const PlaceCase& c = GetParam();
  Script script;
  // The cast holds because Script has just installed a HeadlessBackend, so the Script has to be
  // made first.
  static_cast<plat::HeadlessBackend*>(System().GetBackend())->SetWorkArea({0, 0, 1024, 728});
  struct Handler : plat::WindowHandler {
    intptr_t OnMessage(plat::Window& w, unsigned m, plat::WParam wp, plat::LParam lp) override {
      return System().DefWindowProc(&w, m, wp, lp);
    }
  } handler;
  plat::Window* asking = nullptr;
  // An empty box in the case opens no window, so Prompt finds none active and has to use the work
  // area.
  if (c.asking.right > c.asking.left) {
    asking = System().CreateWindow(&handler, nullptr, c.asking, plat::kWindowVisible);
    System().SetActiveWindow(asking);
  }
  plat::GdiBox shown;
  // Starts at 0 so that the check of the style flag fails if the step never ran.
  int style = 0;
  script.Then([&] {
    // Read while the box is open, because it is destroyed by the time Prompt returns.
    shown = Box()->GetRect();
    style = Box()->GetStyle();
    Key(plat::kVkReturn);
  });
  plat::WindowPrompter prompter;
  prompter.Prompt("Are you sure you want to quit?", 2, plat::kPromptButtonsYesNo, 1, -1);
  const plat::WindowPrompter::Layout layout =
      plat::WindowPrompter::Measure("Are you sure you want to quit?", 2, plat::kPromptButtonsYesNo);
  const plat::GdiPoint corner = c.corner(layout.width, layout.height);
  EXPECT_EQ(shown.left, corner.x);
  EXPECT_EQ(shown.top, corner.y);
  EXPECT_EQ(shown.right - shown.left, layout.width);
  EXPECT_EQ(shown.bottom - shown.top, layout.height);
  // Laid out for one size: the window manager is told so.
  EXPECT_NE(style & plat::kWindowFixedSize, 0);
  // The handler is a local of this test, so its window has to go before it does; destroying a
  // window still sends messages to its handler.
  if (asking) System().DestroyWindow(asking);
}

// The expected corner is the centred place pushed back onto the work area. The window from 900 to
// 1500 has its middle at 1200, right of the edge at 1024, so the box ends at that edge: left is
// 1024 - w. The one from -500 to 100 has its middle at -200, so left becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Places, MessageBoxPlace,
    testing::Values(
        PlaceCase{"CentredOverTheWindow", {300, 100, 900, 580},
                  [](int w, int h) { return plat::GdiPoint{300 + (600 - w) / 2, 100 + (480 - h) / 2}; }},
        PlaceCase{"OverAWindowInTheTopLeftCorner", {0, 0, 600, 480},
                  [](int w, int h) { return plat::GdiPoint{(600 - w) / 2, (480 - h) / 2}; }},
        PlaceCase{"OverAWindowHalfOffTheLeftAndTop", {-500, -400, 100, 80},
                  [](int, int) { return plat::GdiPoint{0, 0}; }},
        PlaceCase{"OverAWindowHalfOffTheRightAndOverThePanel", {900, 600, 1500, 1080},
                  [](int w, int h) { return plat::GdiPoint{1024 - w, 728 - h}; }},
        PlaceCase{"InTheMiddleOfTheWorkAreaWithoutAnAskingWindow", {0, 0, 0, 0},
                  [](int w, int h) { return plat::GdiPoint{(1024 - w) / 2, (728 - h) / 2}; }}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(MessageBoxWindow, GivesTheFocusBackAfterwards) {
  Script script;
  struct Handler : plat::WindowHandler {
    intptr_t OnMessage(plat::Window& w, unsigned m, plat::WParam wp, plat::LParam lp) override {
      return System().DefWindowProc(&w, m, wp, lp);
    }
  } handler;
  plat::Window* main = System().CreateWindow(&handler, nullptr, {0, 0, 100, 100}, plat::kWindowVisible);
  System().SetActiveWindow(main);
  System().SetFocus(main);
  // The Return goes to the box although main had the focus before, so Prompt must have moved the
  // focus, and has to put it back.
  script.Then([] { Key(plat::kVkReturn); });
  plat::WindowPrompter prompter;
  prompter.Prompt("Hello", 2, 0, 1, -1);
  EXPECT_EQ(System().GetActiveWindow(), main);
  EXPECT_EQ(System().GetFocus(), main);
  System().DestroyWindow(main);
}

TEST(MessageBoxWindow, IsModalNothingBehindItTakesInput) {
  Script script;
  struct Behind : plat::WindowHandler {
    intptr_t OnMessage(plat::Window& w, unsigned m, plat::WParam wp, plat::LParam lp) override {
      // Counts before the default handling, so a press or key that reaches this window is seen
      // whatever becomes of it.
      if (m == plat::kWmLButtonDown || m == plat::kWmKeyDown) ++inputs;
      return System().DefWindowProc(&w, m, wp, lp);
    }
    int inputs = 0;
  } behind;
  plat::Window* main = System().CreateWindow(&behind, nullptr, {0, 0, 100, 100}, plat::kWindowVisible);
  System().SetActiveWindow(main);
  System().SetFocus(main);
  // Starts true so that the test fails if the step never ran.
  bool mainEnabledDuring = true;
  // The first step leaves the box open after the click; the Return of the second answers it. That
  // key would be counted as well if it went to main, which had the focus before.
  script.Then([&] {
    mainEnabledDuring = main->IsInputEnabled();
    System().InputButton(0, true, {10, 10});
    System().InputButton(0, false, {10, 10});
  });
  script.Then([] { Key(plat::kVkReturn); });
  plat::WindowPrompter prompter;
  EXPECT_EQ(prompter.Prompt("Hello", 2, plat::kPromptButtonsOkCancel, 1, -1), plat::kPromptAnswerOk);
  EXPECT_FALSE(mainEnabledDuring);
  EXPECT_EQ(behind.inputs, 0);
  // The window is disabled only while the box is open; left disabled, it would take no input
  // afterwards.
  EXPECT_TRUE(main->IsEnabled());
  System().DestroyWindow(main);
}

}  // namespace
