/*
 * Runs a frame window and its docked bars on a headless window system and checks rectangles,
 * styles, visibility, command routing, status text and the stored placement. Screen installs the
 * backend and a temporary settings folder before the application and frame are built, and undoes
 * both afterwards. The Frame fixture adds a 600x400 frame with docking enabled and a helper that
 * docks bars in it. Widget and view doubles record what they are asked, so tests can compare the
 * order of measuring and routing. Many steps are sent as window messages, which also exercises the
 * frame's message handling.
 */
#include "ui/CtkFrameWnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/CtbMessageServer.h"
#include "tests/support/TempFolder.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtbLabel.h"
#include "ui/CtbTool.h"
#include "ui/CtkCmdUI.h"
#include "ui/CtkDockBar.h"
#include "ui/CtkMouseTracker.h"
#include "ui/CtxApplication.h"
#include "ui/CtxWnd.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }
// The profile section from which the frame reads its placement on creation and to which it writes
// it on destruction.
const CtbString kFrame("Frame");

// Points the settings folder at a temporary folder and makes a headless screen of a given size.
class Screen {
 public:
  explicit Screen(int width = 1024, int height = 768) {
    const char* old = std::getenv("VELQUIN_CONFIG_DIR");
    // The value is copied because the setenv that follows may invalidate the pointer from getenv.
    if (old) m_old = old, m_had = true;
    setenv("VELQUIN_CONFIG_DIR", m_folder.File("config").c_str(), 1);
    Resize(width, height);
  }
  // Runs before the members are destroyed, so the variable stops naming the temporary folder while
  // that folder still exists.
  ~Screen() {
    System().SetBackend(nullptr);
    if (m_had) setenv("VELQUIN_CONFIG_DIR", m_old.c_str(), 1);
    else unsetenv("VELQUIN_CONFIG_DIR");
  }
  // Replaces the whole backend, so a second call starts from a fresh screen. A work area whose
  // right edge is 0 counts as not given and leaves the backend's default.
  void Resize(int width, int height, plat::GdiBox work = {0, 0, 0, 0}) {
    auto backend = std::make_unique<plat::HeadlessBackend>();
    backend->SetScreen({0, 0, width, height});
    if (work.right > 0) backend->SetWorkArea(work);
    System().SetBackend(std::move(backend));
  }

 private:
  testsupport::TempFolder m_folder;
  std::string m_old;
  // Tells a variable that was set to empty text from one that was not set, so the destructor knows
  // whether to restore or unset it.
  bool m_had = false;
};

class TestApplication : public CtxApplication {
 public:
  TestApplication() { SetProfileName(CtbString("FrameTest")); }
  // The counts are kept so that a test can tell a single idle pass, {0}, from several.
  bool OnIdle(int count) override {
    idles.push_back(count);
    return false;
  }
  // Accepts whatever reaches it, which makes the application the end of the command route; an
  // entry here means nothing earlier took the command.
  bool OnCmdMsg(int id, int, void*, void*) override {
    log.push_back("app " + std::to_string(id));
    return true;
  }
  std::vector<int> idles;
  std::vector<std::string> log;
};

// The edges come in the order top, left, bottom, right, unlike the rectangle types. A negative cx
// or cy leaves that key out of the profile, but the four edges are written even when they are -1.
void WritePlacement(TestApplication& app, int status, int top, int left, int bottom, int right, int cx, int cy) {
  app.WriteProfileInt(kFrame, "Status", status);
  app.WriteProfileInt(kFrame, "Top", top);
  app.WriteProfileInt(kFrame, "Left", left);
  app.WriteProfileInt(kFrame, "Bottom", bottom);
  app.WriteProfileInt(kFrame, "Right", right);
  if (cx >= 0) app.WriteProfileInt(kFrame, "ScreenCX", cx);
  if (cy >= 0) app.WriteProfileInt(kFrame, "ScreenCY", cy);
}

plat::GdiBox RectOf(const CtkFrameWnd& frame) { return frame.GetWindow()->GetRect(); }

struct PlacementCase {
  const char* name;
  int screenW, screenH;     // the screen the frame opens on
  // A stored edge of -1 is treated as missing by the frame, which is how one case makes an
  // incomplete placement.
  int top, left, bottom, right, writtenW, writtenH;  // the profile; written size -1: not written
  plat::GdiBox work;        // the work area ({} = the screen)
  plat::GdiBox expected;    // the frame's rectangle
  // 3 is the status written to the profile, handed to the application when the placement is used;
  // 1 is what remains when it is not.
  int cmdShow;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class FramePlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(FramePlacement, TheKeptRectangleIsScaledToTheScreen) {
  const PlacementCase& c = GetParam();
  // The screen has to exist before the application, so that the profile is written to the
  // temporary folder and the frame opens on the size under test.
  Screen screen(c.screenW, c.screenH);
  if (c.work.right > 0) screen.Resize(c.screenW, c.screenH, c.work);
  TestApplication app;
  WritePlacement(app, 3, c.top, c.left, c.bottom, c.right, c.writtenW, c.writtenH);
  CtkFrameWnd frame;
  // The rectangle passed here is the fallback and matches no stored placement, so the result shows
  // which of the two was used.
  ASSERT_TRUE(frame.Create(CtbString("main"), CtbRect(10, 20, 110, 220)));
  const plat::GdiBox r = RectOf(frame);
  EXPECT_EQ(r.left, c.expected.left);
  EXPECT_EQ(r.top, c.expected.top);
  EXPECT_EQ(r.right, c.expected.right);
  EXPECT_EQ(r.bottom, c.expected.bottom);
  EXPECT_EQ(app.GetCmdShow(), c.cmdShow);
  frame.DestroyWindow();
}

// Left 100 becomes 100 * 1280 / 1024 = 125 and top 60 becomes 60 * 1024 / 768 = 80. In the
// rounding case 5 * 1024 / 3 = 1706.67 gives 1707, while 5 * 1280 / 3 = 2133.33 gives 2133. Near
// the edge, left is held to 1024 - 32 = 992 and top to 768 - 32 = 736, and the size of 20 by 40 is
// kept. A work area starting at 30 moves top and bottom down by 30 and leaves left and right
// alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePlacement,
    testing::Values(
        // 1024x768 -> 1280x1024: left/right x 1280/1024, top/bottom x 1024/768.
        PlacementCase{"WrittenOnASmallerScreen", 1280, 1024, 60, 100, 660, 900, 1024, 768, {}, {125, 80, 1125, 880}, 3},
        PlacementCase{"SameScreen", 1024, 768, 60, 100, 660, 900, 1024, 768, {}, {100, 60, 900, 660}, 3},
        // 1/3 of 1280 rounds to nearest.
        PlacementCase{"RoundsToNearest", 1280, 1024, 1, 1, 5, 5, 3, 3, {}, {427, 341, 2133, 1707}, 3},
        PlacementCase{"NeverFurtherThanAnIconFromTheEdge", 1024, 768, 750, 1000, 790, 1020, 1024, 768, {},
                      {992, 736, 1012, 776}, 3},
        PlacementCase{"WorkAreaOffset", 1024, 768, 10, 10, 110, 210, 1024, 768, {0, 30, 1024, 768},
                      {10, 40, 210, 140}, 3},
        // Values kept without the screen size they were written on are used as they are.
        PlacementCase{"NoScreenSizeIsNotScaled", 1280, 1024, 60, 100, 660, 900, -1, -1, {}, {100, 60, 900, 660}, 3},
        // One value missing: the caller's rectangle, and the show command untouched.
        PlacementCase{"MissingValueKeepsTheCallersRectangle", 1280, 1024, 60, -1, 660, 900, 1024, 768, {},
                      {10, 20, 110, 220}, 1}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(FramePlacement, DestroyingWritesThePlacementAndFullScreenKeepsTheOneBefore) {
  Screen screen(1024, 768);
  TestApplication app;
  {
    CtkFrameWnd frame;
    ASSERT_TRUE(frame.Create(CtbString("main"), CtbRect(40, 30, 640, 530)));
    frame.DestroyWindow();
  }
  EXPECT_EQ(app.GetProfileInt(kFrame, "Status", 0), 1);
  EXPECT_EQ(app.GetProfileInt(kFrame, "Left", 0), 40);
  EXPECT_EQ(app.GetProfileInt(kFrame, "Top", 0), 30);
  EXPECT_EQ(app.GetProfileInt(kFrame, "Right", 0), 640);
  EXPECT_EQ(app.GetProfileInt(kFrame, "Bottom", 0), 530);
  EXPECT_EQ(app.GetProfileInt(kFrame, "ScreenCX", 0), 1024);
  EXPECT_EQ(app.GetProfileInt(kFrame, "ScreenCY", 0), 768);

  CtkFrameWnd frame;
  ASSERT_TRUE(frame.Create(CtbString("main"), CtbRect(0, 0, 10, 10)));
  // The first frame's placement is in the profile by now, so this frame gets a rectangle of its
  // own that differs both from that one and from the one passed to Create.
  frame.GetWindow()->SetRect({50, 60, 450, 360});
  frame.ToggleFullScreen();
  ASSERT_TRUE(frame.IsFullScreen());
  frame.DestroyWindow();
  // The frame is destroyed while in full screen, yet the profile must hold the rectangle from
  // before the switch; storing the full-screen one would lose the user's window size.
  EXPECT_EQ(app.GetProfileInt(kFrame, "Left", 0), 50);
  EXPECT_EQ(app.GetProfileInt(kFrame, "Top", 0), 60);
  EXPECT_EQ(app.GetProfileInt(kFrame, "Right", 0), 450);
  EXPECT_EQ(app.GetProfileInt(kFrame, "Bottom", 0), 360);
}

TEST(FrameFullScreen, CoversTheScreenBeyondItsEdgesAndComesBack) {
  Screen screen(800, 600);
  TestApplication app;
  CtkFrameWnd frame;
  ASSERT_TRUE(frame.Create(CtbString("main"), CtbRect(20, 30, 420, 330)));
  frame.ToggleFullScreen();
  EXPECT_FALSE(frame.GetStyle() & CtkFrameWnd::kStyleCaption);
  // The frame's sizing edges (4) and menu (19) lie outside the screen.
  const plat::GdiBox full = RectOf(frame);
  // The top edge is -(4 + 19) = -23, as both the sizing edge and the menu lie above the screen;
  // the right edge is 800 + 4 and the bottom 600 + 4.
  EXPECT_EQ(full.left, -4);
  EXPECT_EQ(full.top, -23);
  EXPECT_EQ(full.right, 804);
  EXPECT_EQ(full.bottom, 604);
  CtkMinMaxInfo info;
  System().SendMessage(frame.GetWindow(), plat::kWmGetMinMaxInfo, 0, reinterpret_cast<plat::LParam>(&info));
  // The tracking limit has to admit the oversized window: 804 + 4 = 808 wide and 604 + 23 = 627
  // high. A smaller limit could stop the frame from covering the screen.
  EXPECT_EQ(info.maxTrackSize.x, 808);
  EXPECT_EQ(info.maxTrackSize.y, 627);
  frame.ToggleFullScreen();
  EXPECT_TRUE(frame.GetStyle() & CtkFrameWnd::kStyleCaption);
  const plat::GdiBox back = RectOf(frame);
  EXPECT_EQ(back.left, 20);
  EXPECT_EQ(back.top, 30);
  EXPECT_EQ(back.right, 420);
  EXPECT_EQ(back.bottom, 330);
  // Outside full screen the frame leaves the structure as it was, so the zero it started with is
  // still there.
  CtkMinMaxInfo untouched;
  frame.GetMinMaxInfo(untouched);
  EXPECT_EQ(untouched.maxTrackSize.x, 0);
  frame.DestroyWindow();
}

// A widget for bars: a plain window of a fixed size, with an optional layout.
class BarWidget : public CtxWnd, public CtkBarWidget, public CtkBarLayout {
 public:
  explicit BarWidget(CtbSize size = CtbSize(120, 24), bool withLayout = false, bool failCreation = false)
      : m_size(size), m_layout(withLayout), m_fail(failCreation) {}
  CtbTool* GetTool() override { return &tool; }
  bool CreateWidget(int flags, plat::Window* parent, const CtbRect& rect, int id) override {
    // A widget told to fail returns before a window is made, so the bar sees a failed creation
    // with nothing to close.
    return !m_fail && CreateIn(flags, parent, rect, id);
  }
  plat::Window* GetWidgetWindow() const override { return GetWindow(); }
  void DestroyWidget() override { CtxWnd::DestroyWindow(); }
  CtbSize GetClientSize() override { return m_size; }
  // Only records the rectangle, so tests read what the bar asked for and the window itself stays
  // where it was.
  void PlaceWidget(const CtbRect& rect) override { placed.push_back(rect); }
  // The widget is its own layout; null makes the bar fall back on fixed sizes.
  CtkBarLayout* GetLayout() override { return m_layout ? this : nullptr; }
  CtbSize GetMaximumSize(int length, bool) override {
    log.push_back("max " + std::to_string(length));
    // Height shrinks as length grows, as for wrapping content: length 400 gives 1000 / 40 = 25.
    // The lower bound of 1 prevents a division by zero for lengths under 10.
    return CtbSize(length, 1000 / std::max(1, length / 10));
  }
  CtbSize GetMinimumSize(int length, bool) override {
    log.push_back("min " + std::to_string(length));
    return CtbSize(length, 10);
  }
  CtbSize GetPreferredSize(bool) override {
    log.push_back("preferred");
    return CtbSize(200, 30);
  }
  CtbTool tool;
  std::vector<CtbRect> placed;
  std::vector<std::string> log;

 private:
  CtbSize m_size;
  bool m_layout;
  bool m_fail;
};

constexpr uint32_t kVisibleTop = static_cast<uint32_t>(CtkControlBar::kBarAlignTop) | CtkControlBar::kWindowStyleVisible;

class Frame : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame.Create(CtbString("main"), CtbRect(0, 0, 600, 400)));
    frame.EnableDocking();
  }
  // The frame's window goes before the fixture's members do, so the bar objects still exist while
  // it is torn down.
  void TearDown() override { frame.DestroyWindow(); }
  CtkControlBar* AddBar(int id, CtbSize size, bool fullRow = false, bool newRow = false) {
    // Bars are held through pointers so that those returned to the tests stay valid when the
    // vector grows.
    bars.push_back(std::make_unique<CtkControlBar>());
    CtkControlBar* bar = bars.back().get();
    // EXPECT is used because a failing ASSERT returns without a value, which this function cannot
    // do.
    EXPECT_TRUE(bar->Create(&frame, new BarWidget(size), CtbString("bar"), kVisibleTop, id, true));
    bar->SetFullRow(fullRow);
    bar->SetBarSize(size);  // what a full-row bar without layout takes
    frame.DockControlBar(bar, newRow);
    return bar;
  }
  plat::GdiBox Place(const CtkControlBar* bar) { return bar->GetWindow()->GetRect(); }

  // Declaration order matters: the screen is built first and destroyed last, so the application
  // and frame have its settings folder and backend for their whole life.
  Screen screen{1024, 768};
  TestApplication app;
  CtkFrameWnd frame;
  std::vector<std::unique_ptr<CtkControlBar>> bars;
};

TEST_F(Frame, BarsShareARowUntilOneDoesNotFitOrWantsAFullRow) {
  // Each bar is its widget plus margins: 6 + 6 across, 2 + 2 down.
  CtkControlBar* a = AddBar(1, CtbSize(200, 20));
  CtkControlBar* b = AddBar(2, CtbSize(200, 20));
  CtkControlBar* c = AddBar(3, CtbSize(200, 20));
  CtkControlBar* d = AddBar(4, CtbSize(100, 20), true);
  frame.RecalcLayout();
  EXPECT_EQ(Place(a).left, 0);
  EXPECT_EQ(Place(b).left, 210);  // 212 wide, overlapping by 2
  EXPECT_EQ(Place(b).top, 0);
  // 420 + 212 > 600: the third wraps to a second row, overlapping the first by 2.
  EXPECT_EQ(Place(c).left, 0);
  // Each bar is 20 + 4 = 24 high, so with the overlap of 2 the second row starts at 22 and the
  // third at 44.
  EXPECT_EQ(Place(c).top, 22);
  // The full-row bar fits after the third but starts a row of its own.
  EXPECT_EQ(Place(d).left, 0);
  EXPECT_EQ(Place(d).top, 44);
  // The strip ends with the third row: 44 + 24 = 68.
  const plat::GdiBox strip = frame.GetDockBar(CtkFrameWnd::kDockTop)->GetWindow()->GetRect();
  EXPECT_EQ(strip.bottom - strip.top, 68);
  // A hidden bar takes no place.
  frame.ShowControlBar(b, false, false);
  // No RecalcLayout call comes between: hiding the second bar lays the strip out again by itself,
  // and the third moves up into the free place in the first row.
  EXPECT_EQ(Place(c).left, 210);
  EXPECT_EQ(Place(c).top, 0);
}

TEST_F(Frame, AFullRowBarWithoutLayoutStretchesAcrossTheFrameWhenDocked) {
  CtkControlBar* bar = AddBar(1, CtbSize(50, 20), true);
  // Replaces the size given by AddBar, so the expected 26 and 70 can come only from the bar size
  // and not from the widget's 50 by 20.
  bar->SetBarSize(CtbSize(70, 26));
  // Frame width 600 less twice the sizing edge (4) plus 4, with the margins added back: 600.
  const CtbSize docked = bar->CalcFixedLayout(false, true);
  // The width comes from the frame and not from the bar's 70; the height is still the bar's own 26
  // plus the vertical margins.
  EXPECT_EQ(docked.cx, 600 - 8 + 4);
  EXPECT_EQ(docked.cy, 26 + 4);
  frame.GetDockBar(CtkFrameWnd::kDockTop)->RemoveBar(bar);
  // The arguments are the same as before, but a bar outside a dock bar has no row to fill, so it
  // falls back to its own width plus margins, 82.
  EXPECT_EQ(bar->CalcFixedLayout(false, true).cx, 70 + 12);
}

TEST_F(Frame, AResizableBarMeasuresItsLayoutByLengthMruWidthOrPreference) {
  auto* widget = new BarWidget(CtbSize(10, 10), true);
  CtkControlBar bar;
  ASSERT_TRUE(bar.Create(&frame, widget, CtbString("r"), kVisibleTop | CtkControlBar::kBarSizeDynamic, 9, true));
  using B = CtkControlBar;
  bar.SetMruWidth(300);
  // Docked with no length: the fixed layout, which asks the preference.
  CtbSize s = bar.CalcDynamicLayout(-1, B::kLayoutHorizontal | B::kLayoutHorizontalDock);
  // The preferred size of 200 by 30 plus margins of 12 and 4.
  EXPECT_EQ(s.cx, 212);
  EXPECT_EQ(s.cy, 34);
  // A length: measured for it, then placed at the inside origin and laid out.
  widget->log.clear();
  s = bar.CalcDynamicLayout(400, B::kLayoutHorizontal);
  EXPECT_EQ(widget->log, (std::vector<std::string>{"max 400", "min 400"}));
  ASSERT_FALSE(widget->placed.empty());
  // The maximum size for 400 is 400 by 25, placed from (6, 2); the margins on both sides then give
  // the returned width of 412.
  EXPECT_EQ(widget->placed.back(), CtbRect(6, 2, 406, 27));
  EXPECT_EQ(s.cx, 412);
  // The most recently used width.
  widget->log.clear();
  bar.CalcDynamicLayout(50, B::kLayoutMruWidth);
  // The length of 50 passed in is ignored with this flag; the width stored earlier is measured
  // instead.
  EXPECT_EQ(widget->log.front(), "max 300");
  // Committing a floating bar keeps its width as the most recently used one.
  bar.SetBarStyle(bar.GetBarStyle() | B::kBarFloating);
  bar.CalcDynamicLayout(250, B::kLayoutCommit);
  // The committed 250 replaces the 300 set at the start. The bar is marked as floating first, the
  // state in which a commit stores the width.
  EXPECT_EQ(bar.GetMruWidth(), 250);
  bar.DestroyWindow();
}

TEST_F(Frame, ABarFailsWhenItsWidgetCannotBeMadeAndKeepsTheStylesItMayHave) {
  CtkControlBar failing;
  EXPECT_FALSE(failing.Create(&frame, new BarWidget(CtbSize(1, 1), false, true), CtbString("x"), kVisibleTop, 5, true));
  CtkToolBar toolBar;
  ASSERT_TRUE(toolBar.Create(&frame, new BarWidget, CtbString("t"),
                             kVisibleTop | CtkControlBar::kBarFlyBy | 0x00400000u | 0x00800000u,
                             CtkControlBar::kToolBarId, false));
  // Creation splits the one style word in two. The bar style keeps the alignment and the
  // 0x00400000 bit, gains kBarHideInPlace and does not keep kBarFlyBy.
  EXPECT_EQ(toolBar.GetBarStyle(), CtkControlBar::kBarAlignTop | CtkControlBar::kBarHideInPlace | 0x00400000u);
  // The visible style and the 0x00800000 bit go to the window style, to which creation adds 0x4E.
  // The visible bit stays here even though the bar is created hidden.
  EXPECT_EQ(toolBar.GetWindowStyle(), CtkControlBar::kWindowStyleVisible | 0x00800000u | 0x4Eu);
  // Created hidden: the widget's window is not visible.
  EXPECT_FALSE(static_cast<BarWidget*>(toolBar.GetWidget())->GetWindow()->IsVisible());
  toolBar.DestroyWindow();
}

// Command 815 switches full screen and 802 shows or hides the full-screen toolbar; check is 1 for
// a ticked item and 0 for a plain one.
struct CommandCase {
  const char* name;
  bool fullScreen;
  bool toolBarShown;
  int command;
  bool enabled;
  int check;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class FrameCommands : public Frame, public testing::WithParamInterface<CommandCase> {};

TEST_P(FrameCommands, UpdatesFollowTheMode) {
  const CommandCase& c = GetParam();
  CtkToolBar& toolBar = frame.GetFullScreenToolBar();
  ASSERT_TRUE(toolBar.Create(&frame, new BarWidget, CtbString("full"), kVisibleTop, 0xE810, true));
  frame.DockControlBar(&toolBar);
  if (c.fullScreen) frame.ToggleFullScreen();
  // Compared after the mode switch, because each mode keeps its own set of visible bars and the
  // switch may already have given the wanted state.
  if (toolBar.IsVisible() != c.toolBarShown) frame.ShowControlBar(&toolBar, c.toolBarShown, false);
  CtkCmdUI ui(c.command);
  // The result comes back through the ui object; the return value says only that the update was
  // handled.
  EXPECT_TRUE(frame.OnCmdMsg(c.command, CtxCommandWidget::kUpdateCommandUI, &ui, nullptr));
  EXPECT_EQ(ui.IsEnabled(), c.enabled);
  EXPECT_EQ(ui.GetCheck(), c.check);
}

// Outside full screen the toolbar command is disabled but still ticked, because the tick follows
// visibility and the enabling follows the mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCommands,
    testing::Values(CommandCase{"FullScreenUnchecked", false, true, 815, true, 0},
                    CommandCase{"FullScreenChecked", true, true, 815, true, 1},
                    CommandCase{"ToolBarDisabledOutsideFullScreen", false, true, 802, false, 1},
                    CommandCase{"ToolBarCheckedWhileShown", true, true, 802, true, 1},
                    CommandCase{"ToolBarUncheckedWhileHidden", true, false, 802, true, 0}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(Frame, FullScreenShowsTheToolBarAndEachModeKeepsItsBars) {
  CtkToolBar& toolBar = frame.GetFullScreenToolBar();
  // Created without the visible style, so its later appearance must come from entering full
  // screen.
  ASSERT_TRUE(toolBar.Create(&frame, new BarWidget, CtbString("full"), CtkControlBar::kBarAlignTop, 0xE810, true));
  frame.DockControlBar(&toolBar);
  CtkControlBar* normal = AddBar(1, CtbSize(100, 20));
  EXPECT_FALSE(toolBar.IsVisible());
  // Command 815 through the window's command message.
  System().SendMessage(frame.GetWindow(), plat::kWmCommand, 815, 0);
  EXPECT_TRUE(frame.IsFullScreen());
  EXPECT_TRUE(toolBar.IsVisible());
  // Hidden while in full screen only: leaving that mode brings the bar back, and entering it again
  // hides it again, so neither mode overwrites the other's set.
  frame.ShowControlBar(normal, false, false);
  System().SendMessage(frame.GetWindow(), plat::kWmCommand, 815, 0);
  EXPECT_FALSE(frame.IsFullScreen());
  EXPECT_TRUE(normal->IsVisible());
  EXPECT_FALSE(toolBar.IsVisible());
  System().SendMessage(frame.GetWindow(), plat::kWmCommand, 815, 0);
  EXPECT_FALSE(normal->IsVisible());
  EXPECT_TRUE(toolBar.IsVisible());
  // 802 hides and shows the toolbar.
  System().SendMessage(frame.GetWindow(), plat::kWmCommand, 802, 0);
  EXPECT_FALSE(toolBar.IsVisible());
}

// A view or pane that takes or refuses commands, logging what it was offered.
class CommandView : public CtxWnd {
 public:
  CommandView(std::string name, std::vector<std::string>* log, bool takes) : m_name(std::move(name)), m_log(log), m_takes(takes) {}
  CtbTool* GetTool() override { return &tool; }
  // Returning true ends the route here, so the first name in the log is the pane that took the
  // command.
  bool OnExecuteCommand(int, int) override {
    m_log->push_back(m_name);
    return true;
  }
  void ShowValue() override {}
  void Take(int command) {
    // A view that refuses does not register the command at all, so routing goes past it and
    // nothing is logged.
    if (m_takes) AddCommand(command, 1000);
  }
  CtbTool tool;

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
  bool m_takes;
};

struct RouteCase {
  const char* name;
  bool viewTakes;
  bool focusTakes;
  int command;
  // The first taker in the route: view, then focused pane, then frame, then application.
  const char* first;
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class FrameRouting : public Frame, public testing::WithParamInterface<RouteCase> {};

// In the first case both panes register the command, so "view" in the log proves that the active
// view goes before the focus. Both windows are children of the frame, which lets the focused one
// take part in the frame's routing.
TEST_P(FrameRouting, ViewThenFocusedPaneThenFrameThenApplication) {
  const RouteCase& c = GetParam();
  std::vector<std::string> log;
  CommandView view("view", &log, c.viewTakes);
  CommandView focused("focus", &log, c.focusTakes);
  ASSERT_TRUE(view.CreateIn(plat::kWindowChild | plat::kWindowVisible, frame.GetWindow(), CtbRect(0, 0, 50, 50), 10));
  ASSERT_TRUE(focused.CreateIn(plat::kWindowChild | plat::kWindowVisible, frame.GetWindow(), CtbRect(0, 0, 5, 5), 11));
  view.Take(c.command);
  focused.Take(c.command);
  frame.SetActiveView(&view);
  System().SetFocus(focused.GetWindow());
  CtkFrameWnd* routing = nullptr;
  EXPECT_TRUE(frame.OnCmdMsg(c.command, CtxCommandWidget::kCommand, nullptr, nullptr));
  routing = CtkFrameWnd::GetRoutingFrame();
  // The routing frame is static and has to be cleared once routing is over, or later commands
  // would see a stale one.
  EXPECT_EQ(routing, nullptr);
  // The frame keeps no log of its own, so it is inferred: the command was handled but neither the
  // panes nor the application recorded it.
  std::string first = log.empty() ? (app.log.empty() ? "frame" : "app") : log.front();
  EXPECT_EQ(first, c.first);
  // Cleared before the view is destroyed, so the frame does not keep a pointer to a local that is
  // going away.
  frame.SetActiveView(nullptr);
  focused.DestroyWindow();
  view.DestroyWindow();
}

// 815 is a command of the frame itself and stops there; 40000 is unknown to it and goes on to the
// application when both panes refuse.
INSTANTIATE_TEST_SUITE_P(Cases, FrameRouting,
                         testing::Values(RouteCase{"ActiveView", true, true, 40000, "view"},
                                         RouteCase{"FocusedPane", false, true, 40000, "focus"},
                                         RouteCase{"Frame", false, false, 815, "frame"},
                                         RouteCase{"Application", false, false, 40000, "app"}),
                         [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(Frame, MenuPromptsShowTheCommandsStatusTextAndReadyWhenTheMenuCloses) {
  CtbMessageServer& messages = CtbMessageServer::GetInstance();
  messages.SetMessage(39001, CtbString("&Stitch\tCtrl+T\nStitches the shots\nStitch"));
  messages.SetMessage(39002, CtbString("Plain prompt\nTip"));
  frame.SetMessageBar(true);
  // Imitates an open menu: the selection message names the item, then the menu idle message
  // follows, and the prompt is read after both.
  auto select = [&](int id) {
    System().SendMessage(frame.GetWindow(), plat::kWmMenuSelect, static_cast<plat::WParam>(id), 1);
    System().SendMessage(frame.GetWindow(), plat::kWmEnterIdle, plat::kMsgfMenu, 0);
  };
  select(39001);
  // Lines in a command's text are separated by newlines: the menu label, the status text and a
  // short name. The second one is shown.
  EXPECT_EQ(std::string(static_cast<const char*>(frame.GetMessageText())), "Stitches the shots");
  // A command text without a status line: its first line.
  messages.SetMessage(39002, CtbString("Plain prompt"));
  select(39002);
  EXPECT_EQ(std::string(static_cast<const char*>(frame.GetMessageText())), "Plain prompt");
  // Id 0 stands for an entry without a command, and the earlier prompt must not stay on show for
  // it.
  select(0);
  EXPECT_EQ(std::string(static_cast<const char*>(frame.GetMessageText())), "");
  // The menu closes: the idle prompt.
  System().SendMessage(frame.GetWindow(), plat::kWmMenuSelect, 0xFFFF0000u, 0);
  // Win32 reports a closed menu with 0xFFFF in the high word of wParam and a null menu handle, the
  // two values just sent.
  EXPECT_EQ(std::string(static_cast<const char*>(frame.GetMessageText())),
            std::string(static_cast<const char*>(messages.GetMessage(100005))));
  // The id kept for the idle prompt differs from 100005, the number its text is looked up by.
  EXPECT_EQ(frame.GetLastMessageId(), 0xE001);
  // Idle outside a menu runs the application's idle processing once.
  System().SendMessage(frame.GetWindow(), plat::kWmEnterIdle, plat::kMsgfDialogBox, 0);
  // The single entry also shows that the menu idle messages sent earlier did not run the idle
  // processing.
  EXPECT_EQ(app.idles, (std::vector<int>{0}));
}

class Sheet : public CtkAttachedSheet {
 public:
  plat::Window* GetSheetWindow() override { return window; }
  bool IsAutoHide() override { return autoHide; }
  void HideSheet() override { ++hidden; }
  plat::Window* window = nullptr;
  bool autoHide = true;
  int hidden = 0;
};

// Hands each message to the default procedure, so the sheet gets a real window that can be
// activated without adding behaviour of its own.
class NullHandler : public plat::WindowHandler {
 public:
  intptr_t OnMessage(plat::Window& w, unsigned m, plat::WParam wp, plat::LParam lp) override {
    return System().DefWindowProc(&w, m, wp, lp);
  }
};

TEST_F(Frame, TakingTheActivationFromAnAutoHidingSheetHidesIt) {
  NullHandler handler;
  Sheet sheet;
  sheet.window = System().CreateWindow(&handler, nullptr, {700, 0, 800, 100}, plat::kWindowVisible);
  frame.SetAttachedSheet(&sheet);
  System().SetActiveWindow(sheet.window);
  System().SetActiveWindow(frame.GetWindow());
  EXPECT_EQ(sheet.hidden, 1);
  // With hiding turned off, the same move of activation must leave the count at 1.
  sheet.autoHide = false;
  System().SetActiveWindow(sheet.window);
  System().SetActiveWindow(frame.GetWindow());
  EXPECT_EQ(sheet.hidden, 1);
  System().DestroyWindow(sheet.window);
}

TEST_F(Frame, CursorColourChangeAndTheHoverTracker) {
  ASSERT_NE(frame.GetMouseTracker(), nullptr);
  EXPECT_EQ(frame.GetMouseTracker()->GetWindow()->GetParent(), frame.GetWindow());
  // The low word of lParam is the hit-test code; for the client area the frame sets the cursor
  // itself and returns 1 to stop further handling.
  EXPECT_EQ(System().SendMessage(frame.GetWindow(), plat::kWmSetCursor, 0, plat::MakeLParam(plat::kHtClient, 0)), 1);
  EXPECT_EQ(frame.GetShownCursor(), 10005);
  // The count is static and other tests may have raised it, so only the difference is checked.
  const int before = ClfLookAndFeel::GetSysColorChangeCount();
  System().SendMessage(frame.GetWindow(), plat::kWmSysColorChange, 0, 0);
  EXPECT_EQ(ClfLookAndFeel::GetSysColorChangeCount(), before + 1);
}

}  // namespace
