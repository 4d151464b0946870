#include "ui/Ctx2DWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/WindowPump.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtbTool.h"

namespace {

const CtbColor kWhite(255, 255, 255);
const CtbColor kBlack(0, 0, 0);
const CtbColor kRed(255, 0, 0);
const CtbColor kBlue(0, 0, 255);
const CtbColor kGreen(0, 160, 0);

using testsupport::Pump;

CtbColor PixelAt(plat::Window* window, int x, int y) {
  const uint32_t p = window->GetTopLevel()->GetImage()->Pixel(x, y);
  return CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// A tool that draws a green square at content (0, 0) to (4, 4).
class SquareTool : public CtbTool {
 public:
  explicit SquareTool(bool overlay) { SetFlag3(overlay); }
  void Draw2D(Ctb2DDraw& draw) override {
    draw.FillRectColor(CtbRect(0, 0, 4, 4), kGreen);
    ++draws;
  }
  int draws = 0;
};

// Names the tools a painting window asks for.
class ContributingTool : public CtbTool {
 public:
  CtbTool* GetHandlingTool(CtbView*) override { return handling; }
  CtbTool* GetSelectedViewTool(CtbView*) override { return selected; }
  CtbTool* handling = nullptr;
  CtbTool* selected = nullptr;
};

// Records its hooks and draws a red rectangle at content (10, 10) to (20, 20).
class Recording : public Ctx2DWnd {
 public:
  Recording() { m_draw.SetBackgroundColor(kWhite); }
  CtbTool* GetTool() override { return &tool; }
  bool Attach(CtxWnd* window) override {
    calls.push_back("attach");
    return refuseAttach ? false : Ctx2DArea::Attach(window);
  }
  void OnCreate() override { calls.push_back("create"); }
  void OnCreated() override { calls.push_back("created"); }
  void OnResize(int w, int h) override { calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
  void OnSize(int w, int h) override { calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h)); }
  void OnPaintBegin() override { calls.push_back("begin"); }
  void OnPaintPrepare() override { calls.push_back("prepare"); }
  void EraseBackground(const CtbRect& r) override {
    calls.push_back("erase " + std::to_string(r.left) + "," + std::to_string(r.top));
    Ctx2DWnd::EraseBackground(r);
  }
  void Draw(Ctb2DDraw& draw) override {
    calls.push_back("draw");
    draw.FillRectColor(CtbRect(10, 10, 20, 20), kRed);
  }
  void OnDetach() override { calls.push_back("detach"); }
  void OnDestroyWindow() override { calls.push_back("destroy"); }
  void OnShow(bool shown) override {
    calls.push_back(shown ? "show" : "hide");
    if (reenter) ShowArea(!shown);
  }
  bool HasFrame() override { return frame > 0; }
  int GetFrameWidth() override { return frame; }
  int DrawFrame(Ctb2DDraw& draw) override {
    draw.FillRectColor(CtbRect(0, 0, 200, frame), kBlue);
    return frame;
  }
  bool HasScrollBar(int) override { return bars; }
  int GetScrollBarSize() override { return bars ? 13 : 0; }
  void GetClientRect(CtbRect& rect) override {
    CtxWnd::GetClientRect(rect);
    rect.right -= 2 * frame + GetScrollBarSize();
    rect.bottom -= 2 * frame + GetScrollBarSize();
  }

  ContributingTool tool;
  std::vector<std::string> calls;
  bool refuseAttach = false;
  bool reenter = false;
  bool bars = false;
  int frame = 0;
};

class Ctx2DWndTest : public ::testing::Test {
 protected:
  bool Open(Recording& w, int width = 100, int height = 80) {
    if (!w.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, width, height), 0)) return false;
    Pump();
    return true;
  }
};

TEST_F(Ctx2DWndTest, CreationAttachesTheAreaBetweenTheCreationHooks) {
  Recording w;
  ASSERT_TRUE(Open(w));
  EXPECT_FALSE(w.IsDetached());
  EXPECT_EQ(w.Ctx2DDisplay::GetWindow(), static_cast<CtxDCWindow*>(&w));
  // Paints aside, the hooks run in this order.
  std::vector<std::string> hooks = w.calls;
  std::erase_if(hooks, [](const std::string& c) {
    return c == "begin" || c == "prepare" || c == "draw" || c.starts_with("erase");
  });
  EXPECT_EQ(hooks, (std::vector<std::string>{"create", "attach", "created", "resize 100x80", "size 100x80"}));
}

TEST_F(Ctx2DWndTest, AWindowWhoseAreaRefusesToAttachIsNotCreated) {
  Recording w;
  w.refuseAttach = true;
  EXPECT_FALSE(w.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, 50, 50), 0));
  EXPECT_EQ(w.GetWindow(), nullptr);
}

TEST_F(Ctx2DWndTest, DestroyingRunsTheReleaseHookThenDetachesOnce) {
  Recording w;
  ASSERT_TRUE(Open(w));
  w.calls.clear();
  w.DestroyWindow();
  EXPECT_EQ(w.calls, (std::vector<std::string>{"destroy", "detach"}));
  EXPECT_TRUE(w.IsDetached());
  EXPECT_EQ(w.Ctx2DDisplay::GetWindow(), nullptr);
  w.Ctx2DArea::Detach();  // harmless a second time
  EXPECT_EQ(w.calls.size(), 2u);
}

TEST_F(Ctx2DWndTest, PaintRunsTheHooksInOrderAndDrawsInContentCoordinates) {
  Recording w;
  ASSERT_TRUE(Open(w));
  w.SetViewSize(300, 300);
  w.calls.clear();
  w.SetScrollPosition(CtbPoint(5, 8));
  Pump();
  EXPECT_EQ(w.calls, (std::vector<std::string>{"begin", "prepare", "erase 5,8", "draw"}));
  plat::Window* window = w.GetWindow();
  // Content (10, 10) shows at client (5, 2).
  EXPECT_EQ(PixelAt(window, 5, 2), kRed);
  EXPECT_EQ(PixelAt(window, 14, 11), kRed);
  EXPECT_EQ(PixelAt(window, 4, 2), kWhite);
  EXPECT_EQ(PixelAt(window, 15, 12), kWhite);
}

TEST_F(Ctx2DWndTest, TheFrameMovesTheContentInsideIt) {
  Recording w;
  w.frame = 3;
  ASSERT_TRUE(Open(w));
  plat::Window* window = w.GetWindow();
  EXPECT_EQ(PixelAt(window, 20, 1), kBlue);
  EXPECT_EQ(PixelAt(window, 13, 13), kRed);
  EXPECT_EQ(PixelAt(window, 12, 12), kWhite);
  EXPECT_EQ(PixelAt(window, 22, 22), kRed);
  EXPECT_EQ(PixelAt(window, 23, 23), kWhite);
}

TEST_F(Ctx2DWndTest, BothScrollBarsLeaveTheirCornerToTheLookAndFeel) {
  Recording w;
  w.bars = true;
  ASSERT_TRUE(Open(w));
  const CtbColor face = ClfLookAndFeel::Get().GetLookColor(12);
  plat::Window* window = w.GetWindow();
  EXPECT_EQ(PixelAt(window, 90, 70), face);
  EXPECT_EQ(PixelAt(window, 87, 67), face);
  EXPECT_EQ(PixelAt(window, 86, 66), kWhite);
}

struct EraseCase {
  const char* name;
  CtbColor background;
  bool buffered;
  bool skipBlack;
  bool erased;
};

class Ctx2DAreaErase : public ::testing::TestWithParam<EraseCase> {};

// An area with nothing of its own to draw.
class PlainArea : public Ctx2DArea {
 public:
  void Draw(Ctb2DDraw&) override {}
};

TEST_P(Ctx2DAreaErase, ABlackBackgroundIsLeftToTheFreshBufferUnlessAsked) {
  const EraseCase& c = GetParam();
  auto store = plat::GdiBitmap::Create(20, 20);
  store->Fill(0x808080);
  plat::GdiDC dc(store.get());
  PlainArea area;
  area.SetBuffered(c.buffered);
  area.SetSkipBlackErase(c.skipBlack);
  area.GetDraw()->SetBackgroundColor(c.background);
  area.AttachDC(&dc);
  area.EraseBackground(CtbRect(0, 0, 10, 10));
  const uint32_t p = store->Pixel(5, 5);
  const CtbColor shown((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  EXPECT_EQ(shown, c.erased ? c.background : CtbColor(128, 128, 128));
  const uint32_t outside = store->Pixel(15, 15);
  EXPECT_EQ(outside, store->Pixel(19, 19));
}

INSTANTIATE_TEST_SUITE_P(Cases, Ctx2DAreaErase,
                         ::testing::Values(EraseCase{"BufferedBlackSkipped", kBlack, true, true, false},
                                           EraseCase{"UnbufferedBlackErased", kBlack, false, true, true},
                                           EraseCase{"BufferedBlackToldToErase", kBlack, true, false, true},
                                           EraseCase{"BufferedWhiteErased", kWhite, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ctx2DWndTest, TheBackgroundMessageErasesNothing) {
  Recording w;
  ASSERT_TRUE(Open(w));
  plat::Window* window = w.GetWindow();
  window->GetImage()->Fill(0x0000FF);
  w.calls.clear();
  EXPECT_EQ(plat::WindowSystem::Current().SendMessage(window, plat::kWmEraseBkgnd, 0, 0), 0);
  EXPECT_TRUE(w.calls.empty());
  EXPECT_EQ(PixelAt(window, 50, 50), kBlue);
}

TEST_F(Ctx2DWndTest, AReplacingToolDrawsAloneAndOverlaysDrawOverTheContent) {
  Recording w;
  SquareTool replacing(false), overlay(true);
  ASSERT_TRUE(Open(w));
  plat::Window* window = w.GetWindow();

  w.tool.handling = &overlay;
  w.tool.selected = &overlay;  // named twice, drawn once
  w.calls.clear();
  w.Invalidate();
  Pump();
  EXPECT_EQ(overlay.draws, 1);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"begin", "prepare", "erase 0,0", "draw"}));
  EXPECT_EQ(PixelAt(window, 1, 1), kGreen);
  EXPECT_EQ(PixelAt(window, 12, 12), kRed);

  w.tool.handling = &replacing;
  w.tool.selected = nullptr;
  window->GetImage()->Fill(0xFFFFFF);
  w.calls.clear();
  w.Invalidate();
  Pump();
  EXPECT_EQ(replacing.draws, 1);
  EXPECT_TRUE(w.calls.empty());
  EXPECT_EQ(PixelAt(window, 1, 1), kGreen);
  EXPECT_EQ(PixelAt(window, 12, 12), kWhite);
}

TEST_F(Ctx2DWndTest, ResizeIgnoresEmptySizesAndShowIsNotReentered) {
  Recording w;
  ASSERT_TRUE(Open(w));
  w.calls.clear();
  w.Ctx2DArea::Resize(0, 40);
  w.Ctx2DArea::Resize(30, -1);
  EXPECT_TRUE(w.calls.empty());
  w.reenter = true;
  w.ShowWindow(false);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"hide"}));
  w.ShowWindow(false);  // no change, no message
  EXPECT_EQ(w.calls.size(), 1u);
}

}  // namespace
