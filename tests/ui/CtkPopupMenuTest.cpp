/*
 * Exercises popup menus from tracking to painting, and the dialog's system menu built on them.
 * Tracking a menu runs its own message loop and returns once the menu is closed, so each test
 * queues its input beforehand as Script steps, which the headless backend runs whenever a loop
 * would wait. Steps locate items through the windows CtkMenu reports as shown. Outcomes are read
 * from the return value, from the messages an owner window logs, or from the state of a frame or
 * dialog.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/CtbMessageServer.h"
#include "platform/GdiDC.h"
#include "platform/GdiFont.h"
#include "platform/GdiResources.h"
#include "platform/Window.h"
#include "ui/CtbTool.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtkDialog.h"
#include "ui/CtkFrameWnd.h"
#include "ui/CtkMenu.h"
#include "ui/CtxApplication.h"
#include "ui/CtxWnd.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

// Runs one step each time a loop would wait for input; nothing more can come after the last.
class Script {
 public:
  Script() {
    auto backend = std::make_unique<plat::HeadlessBackend>();
    // The raw pointer is taken before ownership moves to the window system; it stays usable until
    // the destructor replaces the backend.
    m_backend = backend.get();
    System().SetBackend(std::move(backend));
    // The lambda holds this object's address, so a Script must stay where it is while its backend
    // is installed.
    m_backend->SetWaitScript([this] {
      if (m_steps.empty()) return false;
      // The step leaves the queue before it runs, so a nested loop that waits during the step
      // would go on with the next one instead of repeating it.
      auto step = std::move(m_steps.front());
      m_steps.pop_front();
      step();
      // After the last step the answer is already false, but the input that step queued is still
      // handled, as the cases with a single click show.
      return !m_steps.empty();
    });
  }
  // Takes the backend out before the steps it refers to are destroyed.
  ~Script() { System().SetBackend(nullptr); }
  Script& Then(std::function<void()> step) {
    m_steps.push_back(std::move(step));
    return *this;
  }

 private:
  plat::HeadlessBackend* m_backend;
  std::deque<std::function<void()>> m_steps;
};

// The screen point of an item of the shown menu level (0 the innermost).
plat::GdiPoint ItemPoint(int top, int level = 0) {
  // With a window corner at (100, 120), the item at top 2 gives (110, 127). at() throws if fewer
  // levels are open than the step expects, so a submenu that failed to open is noticed here.
  plat::Window* w = CtkMenu::GetShownMenuWindows().at(level);
  return {w->GetRect().left + 10, w->GetRect().top + top + 5};
}
// Item tops of the test menu: 2, 22, 30 (after the separator), 50, 70.
constexpr int kCopy = 2, kSub = 30, kDisabled = 50, kLast = 70;

void Click(plat::GdiPoint p, int button = 0) {
  // The pointer moves first so that the menu selects the item under it before the button goes
  // down; the expected logs show that selection.
  System().InputMouseMove(p);
  System().InputButton(button, true, p);
  System().InputButton(button, false, p);
}
void Key(int key) {
  System().InputKey(key, true);
  System().InputKey(key, false);
}

std::unique_ptr<CtkMenu> TestMenu() {
  auto sub = std::make_unique<CtkMenu>();
  sub->AppendItem(40011, CtbString("Inner"));
  auto menu = std::make_unique<CtkMenu>();
  menu->AppendItem(57634, CtbString("Copy\tCtrl+C"));
  menu->AppendSeparator();
  menu->AppendSubMenu(CtbString("More"), std::move(sub));
  menu->AppendItem(40012, CtbString("Disabled"));
  // Enable takes a position, not a command id, and the separator counts: Copy is 0, the separator
  // 1, More 2, Disabled 3.
  menu->Enable(3, false);
  menu->AppendItem(40013, CtbString("Last"));
  return menu;
}

// The owner: records the menu messages it is sent or posted.
class Owner : public plat::WindowHandler {
 public:
  // Created in the constructor's body, when log and idles already exist, because the window may
  // send messages to this handler during creation.
  Owner() { window = System().CreateWindow(this, nullptr, {0, 0, 300, 300}, plat::kWindowVisible); }
  ~Owner() override { System().DestroyWindow(window); }
  intptr_t OnMessage(plat::Window& w, unsigned m, plat::WParam wp, plat::LParam lp) override {
    if (m == plat::kWmInitMenu) log.push_back("init");
    // A zero lp marks the end of the menu. Otherwise the low 16 bits of wp name the item, and the
    // mask drops the flags above them; the submenu entry shows up as "select 0".
    if (m == plat::kWmMenuSelect) log.push_back(lp == 0 ? "closed" : "select " + std::to_string(wp & 0xFFFF));
    if (m == plat::kWmEnterIdle && wp == plat::kMsgfMenu) ++idles;
    if (m == plat::kWmCommand) log.push_back("command " + std::to_string(wp));
    return System().DefWindowProc(&w, m, wp, lp);
  }
  // Dispatches what was posted to the owner.
  void Drain() {
    plat::WindowMessage m;
    while (System().PeekMessage(m)) System().DispatchMessage(m);
  }
  plat::Window* window;
  std::vector<std::string> log;
  int idles = 0;
};

// One run of the test menu: the tracking flags, a function that queues the input, the expected
// return value and the owner's expected log.
struct TrackCase {
  const char* name;
  unsigned flags;
  std::function<void(Script&)> input;
  int answer;
  std::vector<std::string> log;
};
void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }

class PopupTracking : public testing::TestWithParam<TrackCase> {};

TEST_P(PopupTracking, ChoosesWhatTheUserPicks) {
  const TrackCase& c = GetParam();
  Script script;
  Owner owner;
  // Steps are only queued here; they run inside TrackPopupMenu below.
  c.input(script);
  std::unique_ptr<CtkMenu> menu = TestMenu();
  EXPECT_EQ(menu->TrackPopupMenu(c.flags, 100, 120, owner.window), c.answer);
  // Whatever closed the menu, no menu window may remain and the mouse capture has to be released.
  EXPECT_TRUE(CtkMenu::GetShownMenuWindows().empty());
  EXPECT_EQ(System().GetCapture(), nullptr);
  // With flags of 0 the chosen command is posted, not sent, so it reaches the log only when the
  // queue is dispatched. That is why "command 57634" comes after "closed".
  owner.Drain();
  EXPECT_EQ(owner.log, c.log);
  // The exact number depends on how often the loop waits, so just one idle notice is required.
  EXPECT_GE(owner.idles, 1);
}

using Log = std::vector<std::string>;
const unsigned kReturn = CtkMenu::kTrackReturnCommand;

// The answer depends on the flags: with 0, a choice returns 1 and posts the command; with kReturn,
// it returns the id itself, such as 40013 for Last, and nothing is posted. A return of 0 means
// nothing was chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupTracking,
    testing::Values(
        TrackCase{"ClickPostsTheCommand", 0, [](Script& s) { s.Then([] { Click(ItemPoint(kCopy)); }); }, 1,
                  Log{"init", "select 57634", "closed", "command 57634"}},
        TrackCase{"ClickAnswersTheCommand", kReturn, [](Script& s) { s.Then([] { Click(ItemPoint(kLast)); }); },
                  40013, Log{"init", "select 40013", "closed"}},
        TrackCase{"DisabledItemIsNotChosen", kReturn,
                  [](Script& s) {
                    // The click on the disabled item leaves the menu open, so a second step is
                    // needed to close it.
                    s.Then([] { Click(ItemPoint(kDisabled)); }).Then([] { Key(plat::kVkEscape); });
                  },
                  0, Log{"init", "closed"}},
        TrackCase{"KeysSkipSeparatorsAndDisabledItems", kReturn,
                  [](Script& s) {
                    s.Then([] {
                      Key(plat::kVkDown);  // Copy
                      Key(plat::kVkDown);  // More
                      Key(plat::kVkDown);  // Last
                      Key(plat::kVkReturn);
                    });
                  },
                  40013, Log{"init", "select 57634", "select 0", "select 40013", "closed"}},
        TrackCase{"SubmenuOpensOnPointingAndItsItemIsChosen", kReturn,
                  [](Script& s) {
                    // Two steps, because the submenu's window has to be open before ItemPoint can
                    // look it up. Level 0 is then the submenu, and top 2 its single item.
                    s.Then([] { System().InputMouseMove(ItemPoint(kSub)); }).Then([] { Click(ItemPoint(2, 0)); });
                  },
                  40011, Log{"init", "select 0", "select 40011", "closed"}},
        TrackCase{"EscapeClosesTheSubmenuFirst", kReturn,
                  [](Script& s) {
                    s.Then([] {
                       Key(plat::kVkDown);
                       Key(plat::kVkDown);
                       Key(plat::kVkRight);
                     })
                        .Then([] {
                          // Checked in a step of its own, since keys are merely queued until the
                          // loop handles them between steps. The count falls from 2 to 1 with the
                          // first Escape, while "closed" is logged once, at the very end.
                          EXPECT_EQ(CtkMenu::GetShownMenuWindows().size(), 2u);
                          Key(plat::kVkEscape);
                        })
                        .Then([] {
                          EXPECT_EQ(CtkMenu::GetShownMenuWindows().size(), 1u);
                          Key(plat::kVkEscape);
                        });
                  },
                  0, Log{"init", "select 57634", "select 0", "closed"}},
        TrackCase{"PressElsewhereDismisses", kReturn,
                  [](Script& s) { s.Then([] { Click({5, 5}); }); }, 0, Log{"init", "closed"}},
        TrackCase{"RightButtonChoosesOnlyWhenAsked", kReturn,
                  [](Script& s) {
                    // Without kTrackRightButton, moving to the item still selects it, but the
                    // right button does not choose it, so Escape has to end the tracking.
                    s.Then([] { Click(ItemPoint(kCopy), 1); }).Then([] { Key(plat::kVkEscape); });
                  },
                  0, Log{"init", "select 57634", "closed"}},
        TrackCase{"RightButtonWithTheFlag", kReturn | CtkMenu::kTrackRightButton,
                  [](Script& s) { s.Then([] { Click(ItemPoint(kCopy), 1); }); }, 57634,
                  Log{"init", "select 57634", "closed"}},
        TrackCase{"NoMoreInputDismisses", 0, [](Script&) {}, 0, Log{"init", "closed"}}),
    [](const testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

class FilterApp : public CtxApplication {
 public:
  bool ProcessMessageFilter(int code, const plat::WindowMessage& message) override {
    codes.push_back(code);
    return CtxApplication::ProcessMessageFilter(code, message);
  }
  std::vector<int> codes;
};

TEST(PopupPainting, LabelsLieOnTheMenusOwnBackground) {
  // Behind the letters of every label the menu's colour shows, also below a separator (whose
  // grey must not become the labels' background).
  Script script;
  Owner owner;
  struct Label {
    const char* text;
    int top;
  };
  const Label labels[] = {{"Copy", kCopy}, {"More", kSub}, {"Disabled", kDisabled}, {"Last", kLast}};
  const uint32_t menuColour = plat::PixelOf(plat::GetSysColor(plat::kColorMenu));
  // Filled inside the step and reported after tracking, so one failure lists all the affected
  // labels with their counts.
  std::vector<std::string> failures;
  // Capturing by reference works because the step runs within TrackPopupMenu, while these locals
  // are alive.
  script.Then([&] {
    plat::Window* w = CtkMenu::GetShownMenuWindows().at(0);
    // Makes the menu paint now, so the image read below is complete.
    System().UpdateWindow(w);
    const plat::GdiBitmap* image = w->GetImage();
    // A failed ASSERT in a lambda leaves just this step; the next one still closes the menu.
    ASSERT_NE(image, nullptr);
    plat::GdiDC measure;
    // The scanned area is measured with the default GUI font, so it fits the label only as long as
    // the menu draws in that font.
    measure.SelectFont(plat::GdiFont::Create(plat::GetStockFont(plat::GdiStockFont::kDefaultGui)));
    for (const Label& label : labels) {
      const plat::GdiSize cell = measure.GetTextExtent(label.text, static_cast<int>(std::strlen(label.text)));
      int background = 0, all = 0;
      for (int y = label.top + 3; y < label.top + 3 + cell.cy; ++y)
        for (int x = CtkMenu::kTextMargin; x < CtkMenu::kTextMargin + cell.cx; ++x) {
          ++all;
          // The top byte is masked off on both sides so that only the colour is compared.
          background += (image->Pixel(x, y) & 0xFFFFFF) == (menuColour & 0xFFFFFF);
        }
      // At least half of the cell must show the menu's colour: of 100 pixels, 50 pass and 49 fail.
      // An empty cell is reported as well, since 0 of 0 would otherwise pass.
      if (all == 0 || background * 2 < all)
        failures.push_back(std::string(label.text) + ": " + std::to_string(background) + " of " + std::to_string(all));
    }
  });
  script.Then([] { Key(plat::kVkEscape); });
  TestMenu()->TrackPopupMenu(0, 100, 120, owner.window);
  EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
}

TEST(PopupTracking, EveryMessageGoesThroughTheMenuFilter) {
  Script script;
  FilterApp app;
  Owner owner;
  script.Then([] { Key(plat::kVkEscape); });
  TestMenu()->TrackPopupMenu(0, 10, 10, owner.window);
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(app.codes.empty());
  for (int code : app.codes) EXPECT_EQ(code, kFilterMenu);
}

TEST(PopupTracking, AFramesPromptFollowsThePointedItem) {
  Script script;
  // The text has three parts divided by line breaks; the middle one is expected as the prompt.
  CtbMessageServer::GetInstance().SetMessage(40013, CtbString("Last\nThe last thing\nLast"));
  CtkFrameWnd frame;
  ASSERT_TRUE(frame.Create(CtbString("f"), CtbRect(0, 0, 400, 300)));
  frame.SetMessageBar(true);
  std::string shown;
  // The prompt has to be read while the menu is open and after the move has been handled, hence
  // the second step. Once tracking ends the frame is back at its idle message.
  script.Then([] { System().InputMouseMove(ItemPoint(kLast)); }).Then([&] {
    shown = static_cast<const char*>(frame.GetMessageText());
    Key(plat::kVkEscape);
  });
  TestMenu()->TrackPopupMenu(kReturn, 10, 10, frame.GetWindow());
  EXPECT_EQ(shown, "The last thing");
  EXPECT_EQ(frame.GetLastMessageId(), CtkFrameWnd::kIdleMessageId);
  frame.DestroyWindow();
}

// A window whose tool names a context menu.
class MenuTool : public CtbTool {
 public:
  int GetContextMenuId(CtbToolEvent&) override { return CtkFrameWnd::kMenuFullScreen; }
};
class ContextWindow : public CtxWnd {
 public:
  CtbTool* GetTool() override { return &tool; }
  // Notes commands that nothing else handled, then lets the base class continue as usual.
  intptr_t OnUnhandledMessage(unsigned m, plat::WParam wp, plat::LParam lp) override {
    if (m == plat::kWmCommand) commands.push_back(static_cast<int>(wp));
    return CtxWnd::OnUnhandledMessage(m, wp, lp);
  }
  MenuTool tool;
  std::vector<int> commands;
};

TEST(PopupTracking, ARightClickTracksTheToolsMenuWithItsCommandTexts) {
  Script script;
  ContextWindow window;
  ASSERT_TRUE(window.Create(plat::kWindowVisible, nullptr, CtbRect(50, 50, 250, 250), 0));
  std::string caption;
  script.Then([&] {
    plat::Window* shown = CtkMenu::GetShownMenuWindows().at(0);
    EXPECT_EQ(shown->GetRect().left, 100);
    EXPECT_EQ(shown->GetRect().top, 90);
    Click(ItemPoint(22));  // the second item: full screen
  });
  // Dispatching this click opens the menu, whose own loop consumes the single script step. The
  // outer loop then dispatches the resulting command and ends when the script has nothing left.
  System().InputButton(1, true, {100, 90});
  System().InputButton(1, false, {100, 90});
  plat::WindowMessage m;
  while (System().GetMessage(m)) System().DispatchMessage(m);
  EXPECT_EQ(window.GetLastContextMenu(), CtkFrameWnd::kMenuFullScreen);
  EXPECT_EQ(window.commands, (std::vector<int>{CtkFrameWnd::kCmdFullScreen}));
  window.DestroyWindow();
}

TEST(SystemMenu, WithoutAMaximizeBoxSizeAndMaximizeAreGreyed) {
  // The flag is both the condition and the expected state: Size and Maximize follow it, Close
  // stays enabled either way.
  for (const bool maximizeBox : {false, true}) {
    Script script;
    const uint32_t style = CtkDialog::kStylePopup | CtkDialog::kStyleCaption | CtkDialog::kStyleSysMenu |
                           (maximizeBox ? CtkDialog::kStyleMaximizeBox : 0u);
    CtkDialog dialog(-1, nullptr, CtbRect(0, 0, 300, 200), style, nullptr);
    ASSERT_EQ(dialog.Create(CtbString("d")), 1);
    std::vector<bool> enabled;
    script.Then([&] {
      plat::Window* shown = CtkMenu::GetShownMenuWindows().at(0);
      (void)shown;
      Key(plat::kVkEscape);
    });
    // Alt+Space shows the menu; its init message greys the entries.
    std::unique_ptr<CtkMenu> menu = dialog.BuildSystemMenu();
    // Sent directly with a menu built here, so the greying can be examined without showing
    // anything. The commands sit in the first submenu, not in the outer menu.
    System().SendMessage(dialog.GetWindow(), plat::kWmInitMenu, reinterpret_cast<plat::WParam>(menu.get()), 0);
    CtkMenu* items = menu->GetSubMenu(0);
    EXPECT_EQ(items->IsEnabled(items->FindCommand(CtkDialog::kScMaximize)), maximizeBox);
    EXPECT_EQ(items->IsEnabled(items->FindCommand(CtkDialog::kScSize)), maximizeBox);
    EXPECT_TRUE(items->IsEnabled(items->FindCommand(CtkDialog::kScClose)));
    // This call shows the menu and returns after the step's Escape has closed it. The key counts
    // as consumed, and the Escape must end only the menu, not the dialog.
    EXPECT_TRUE(dialog.PreTranslateMessage({dialog.GetWindow(), plat::kWmSysKeyDown, plat::kVkSpace, 0}));
    EXPECT_TRUE(dialog.ContinueModal());
    dialog.DestroyWindow();
  }
}

TEST(SystemMenu, CloseFromTheMenuClosesTheDialog) {
  Script script;
  CtkDialog dialog(-1, nullptr, CtbRect(0, 0, 300, 200), 0, nullptr);
  ASSERT_EQ(dialog.Create(CtbString("d")), 1);
  script.Then([] {
    Key(plat::kVkUp);  // from nothing up: the last item, Close
    Key(plat::kVkReturn);
  });
  // Returns after the menu has closed; no queue is drained before the checks, so the dialog must
  // already have ended by then.
  dialog.ShowSystemMenu();
  EXPECT_FALSE(dialog.ContinueModal());
  EXPECT_EQ(dialog.GetModalResult(), CtkDialog::kIdCancel);
  dialog.DestroyWindow();
}

// The caption follows the enabled state rather than the message: a request to deactivate (0)
// leaves an enabled dialog active, and a request to activate (1) leaves a disabled one inactive.
TEST(SystemMenu, TheCaptionStaysActiveWhileTheDialogIsEnabled) {
  CtkDialog dialog(-1, nullptr, CtbRect(0, 0, 300, 200), 0, nullptr);
  ASSERT_EQ(dialog.Create(CtbString("d")), 1);
  EXPECT_TRUE(dialog.GetWindow()->IsCaptionActive());
  System().SendMessage(dialog.GetWindow(), plat::kWmNcActivate, 0, 0);
  EXPECT_TRUE(dialog.GetWindow()->IsCaptionActive());
  dialog.GetWindow()->Enable(false);
  System().SendMessage(dialog.GetWindow(), plat::kWmNcActivate, 1, 0);
  EXPECT_FALSE(dialog.GetWindow()->IsCaptionActive());
  dialog.DestroyWindow();
}

}  // namespace
