// A widget shown in its own popup window next to an anchor: where the window opens, what the
// parent hears, and how a press elsewhere, Escape or the application losing the activation close
// it again, as a user meets it on the headless window system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowKeyboard.h"
#include "tests/support/WidgetDriver.h"
#include "ui/Ctb2DDraw.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwLayout.h"
#include "widgets/CtwPopup.h"

namespace {

using testsupport::WidgetDriver;

const CtbColor kSwatch(200, 40, 160);

// A parent that logs what its children tell it of popups, clicks and presses; a press of child
// `opener` opens the popup of `content` from that button.
class Panel : public CtwWidget {
 public:
  explicit Panel(std::vector<std::string>* log) : m_log(log) {}
  int OnChildNotify(int childId, int code, int a, int b, void* c) override {
    if (code == kCtwNotifyPopupOpened || code == kCtwNotifyPopupClosed || code == kCtwNotifyClicked)
      m_log->push_back("child " + std::to_string(childId) + " code " + std::to_string(code));
    if (code == kCtwNotifyPress && opener && childId == opener->GetId())
      ShowPopupFromButton(opener, content, anchor, CtwPopup::kBelow, false);
    return CtwWidget::OnChildNotify(childId, code, a, b, c);
  }
  CtwWidget* opener = nullptr;
  CtwWidget* content = nullptr;
  CtwWidget* anchor = nullptr;

 private:
  std::vector<std::string>* m_log;
};

// Painted in one colour; logs its popup hooks, presses and keys.
class Swatch : public CtwWidget {
 public:
  explicit Swatch(std::vector<std::string>* log, const char* name = "swatch") : m_log(log), m_name(name) {}
  void Draw(Ctb2DDraw& draw) override {
    CtbRect client;
    GetClientRect(client);
    draw.FillRectColor(client, kSwatch);
  }
  void OnPopupOpening() override {
    m_log->push_back(m_name + " opening" + (pendingOf && pendingOf->IsPopupPending() ? " pending" : ""));
  }
  void OnPopupClosed() override { m_log->push_back(m_name + " closed"); }
  void OnButtonDown(CtbToolEvent&) override { m_log->push_back(m_name + " press"); }
  void OnKeyDown(CtbToolEvent&) override { m_log->push_back(m_name + " key"); }
  CtwWidget* pendingOf = nullptr;

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
};

struct PopupWindowFixture : testing::Test {
  WidgetDriver ui{600, 480};
  std::vector<std::string> log;
  Panel* panel = nullptr;
  CtwWidget* anchor = nullptr;
  Swatch* content = nullptr;
  Swatch* field = nullptr;

  void SetUp() override {
    panel = new Panel(&log);
    ASSERT_TRUE(panel->Create(&ui.Host(), CtbRect(0, 0, 600, 480), 1));
    anchor = new CtwWidget();
    ASSERT_TRUE(anchor->Create(panel, CtbRect(100, 100, 220, 120), 2));
    field = new Swatch(&log, "field");
    ASSERT_TRUE(field->Create(panel, CtbRect(300, 300, 400, 320), 3));
    content = new Swatch(&log);
    // Out of the tab order and hidden until it pops up.
    ASSERT_TRUE(content->Create(kCtwHiddenChild, panel, CtbString("list"), CtbRect(10, 10, 130, 70), 4));
    ui.Pump();
  }

  static plat::WindowSystem& System() { return WidgetDriver::System(); }
  // The popup windows shown.
  static std::vector<plat::Window*> Popups() {
    std::vector<plat::Window*> popups;
    for (plat::Window* w : System().GetTopLevelWindows())
      if (w->IsPopup()) popups.push_back(w);
    return popups;
  }
  static std::string Box(const plat::GdiBox& b) {
    return std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.right - b.left) + "x" +
           std::to_string(b.bottom - b.top);
  }
};

using PopupWindow = PopupWindowFixture;

TEST_F(PopupWindow, OpensTheWidgetInItsOwnWindowUnderTheAnchorAndGivesItBackHiddenOnClose) {
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, false));
  ui.Pump();
  EXPECT_TRUE(content->HasPopup());
  EXPECT_EQ(log, (std::vector<std::string>{"swatch opening", "child 4 code 25"}));
  // A window of its own, owned by the host's window, holding the widget at its origin.
  ASSERT_EQ(Popups().size(), 1u);
  plat::Window* frame = Popups()[0];
  EXPECT_EQ(frame->GetOwner(), ui.Host().GetWindow());
  EXPECT_EQ(content->GetWindow()->GetParent(), frame);
  EXPECT_EQ(Box(frame->GetRect()), "100,120 120x60");
  EXPECT_EQ(Box(content->GetWindow()->GetRect()), "0,0 120x60");
  EXPECT_TRUE(content->IsWindowVisible());
  // It paints there; the widget tree is unchanged.
  EXPECT_EQ(WidgetDriver::Pixel(*content, 0, 0), kSwatch);
  EXPECT_EQ(WidgetDriver::Pixel(*content, 119, 59), kSwatch);
  EXPECT_EQ(content->GetParentWidget(), panel);
  EXPECT_EQ(panel->GetChild(4), content);

  log.clear();
  content->ClosePopup();
  ui.Pump();
  EXPECT_FALSE(content->HasPopup());
  EXPECT_EQ(log, (std::vector<std::string>{"swatch closed", "child 4 code 26"}));
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(content->GetWindow()->GetParent(), panel->GetWindow());
  EXPECT_EQ(Box(content->GetWindow()->GetRect()), "10,10 120x60");
  EXPECT_FALSE(content->IsWindowVisible());
  // Closing again does nothing.
  log.clear();
  content->ClosePopup();
  EXPECT_TRUE(log.empty());
}

TEST_F(PopupWindow, APressElsewhereClosesItAndStillReachesTheWidgetPressed) {
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, false));
  ui.Pump();
  // A press inside the popup leaves it open.
  ui.Click(*content);
  EXPECT_TRUE(content->HasPopup());
  log.clear();
  ui.Click(*field);
  EXPECT_FALSE(content->HasPopup());
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(log, (std::vector<std::string>{"swatch closed", "child 4 code 26", "field press"}));
}

TEST_F(PopupWindow, EscapeClosesItAndGoesNoFurther) {
  ui.Focus(*field);
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, false));
  ui.Pump();
  log.clear();
  ui.Key(plat::kVkEscape);
  EXPECT_FALSE(content->HasPopup());
  EXPECT_EQ(log, (std::vector<std::string>{"swatch closed", "child 4 code 26"}));
  // With the popup gone, Escape reaches the focus again.
  log.clear();
  ui.Key(plat::kVkEscape);
  EXPECT_EQ(log, (std::vector<std::string>{"field key"}));
}

TEST_F(PopupWindow, EscapeAimedAtTheWidgetInsideThePopupClosesIt) {
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, false));
  ui.Pump();
  log.clear();
  // A key-down message aimed at the widget in the popup, as a loop takes it from the queue.
  System().PostMessage(content->GetWindow(), plat::kWmKeyDown, plat::kVkEscape, 1);
  ui.Pump();
  EXPECT_FALSE(content->HasPopup());
  EXPECT_EQ(log, (std::vector<std::string>{"swatch closed", "child 4 code 26"}));
}

TEST_F(PopupWindow, ClosesWhenTheApplicationLosesTheActivation) {
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, false));
  System().InputActivate(false);
  ui.Pump();
  EXPECT_FALSE(content->HasPopup());
  EXPECT_TRUE(Popups().empty());
  System().InputActivate(true);
  ui.Pump();
}

// The popup opens beside its anchor: when the window it belongs to moves on the screen, or another
// window of the program takes the activation, it closes rather than float where it was.
TEST_F(PopupWindow, ClosesWhenItsWindowMovesOrLosesTheActivation) {
  plat::Window* top = ui.Host().GetWindow()->GetTopLevel();
  System().SetActiveWindow(top);
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, false));
  const plat::GdiBox r = top->GetRect();
  System().InputWindowMoved(top, {r.left + 30, r.top + 20, r.right + 30, r.bottom + 20});
  ui.Pump();
  EXPECT_FALSE(content->HasPopup());
  EXPECT_TRUE(Popups().empty());

  struct Plain : plat::WindowHandler {
    intptr_t OnMessage(plat::Window& w, unsigned m, plat::WParam wp, plat::LParam lp) override {
      return System().DefWindowProc(&w, m, wp, lp);
    }
  } plain;
  plat::Window* other = System().CreateWindow(&plain, nullptr, {700, 0, 900, 200}, plat::kWindowVisible);
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, false));
  System().SetActiveWindow(other);
  ui.Pump();
  EXPECT_FALSE(content->HasPopup());
  EXPECT_TRUE(Popups().empty());
  System().SetActiveWindow(top);
  System().DestroyWindow(other);
}

TEST_F(PopupWindow, OpeningAgainClosesTheOpenPopupFirst) {
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, false));
  ASSERT_TRUE(content->OpenPopup(field, CtwPopup::kRight, false));
  ui.Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"swatch opening", "child 4 code 25", "swatch closed", "child 4 code 26",
                                           "swatch opening", "child 4 code 25"}));
  ASSERT_EQ(Popups().size(), 1u);
  EXPECT_EQ(Box(Popups()[0]->GetRect()), "400,300 120x60");
}

TEST_F(PopupWindow, GoesAwayWithTheWidgetOrItsParent) {
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, false));
  delete content;
  content = nullptr;
  ui.Pump();
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(panel->GetChild(4), nullptr);

  auto* other = new Swatch(&log, "other");
  ASSERT_TRUE(other->Create(kCtwHiddenChild, panel, CtbString(), CtbRect(0, 0, 50, 50), 5));
  ASSERT_TRUE(other->OpenPopup(anchor, CtwPopup::kBelow, false));
  log.clear();
  panel->DestroyWidget();
  EXPECT_EQ(log, (std::vector<std::string>{"other closed", "child 5 code 26"}));
  EXPECT_TRUE(Popups().empty());
  EXPECT_FALSE(other->HasPopup());
}

TEST_F(PopupWindow, APopupOpenedFromInsideAnotherStaysWithItAndClosesFirst) {
  // The first popup holds a button-like anchor and the widget of a second popup.
  auto* inner = new CtwWidget();
  ASSERT_TRUE(inner->Create(content, CtbRect(10, 10, 60, 30), 1));
  auto* nested = new Swatch(&log, "nested");
  ASSERT_TRUE(nested->Create(kCtwHiddenChild, content, CtbString(), CtbRect(0, 0, 80, 40), 2));
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, false));
  ASSERT_TRUE(nested->OpenPopup(inner, CtwPopup::kRight, false));
  ui.Pump();
  ASSERT_EQ(Popups().size(), 2u);
  plat::Window* outerFrame = content->GetWindow()->GetParent();
  EXPECT_EQ(nested->GetWindow()->GetParent()->GetOwner(), outerFrame);
  EXPECT_EQ(Box(nested->GetWindow()->GetParent()->GetRect()), "160,130 80x40");
  // A press in the second leaves both open; one in the first, outside the second, closes the
  // second only.
  ui.Click(*nested);
  EXPECT_TRUE(nested->HasPopup());
  EXPECT_TRUE(content->HasPopup());
  ui.Click(*content, CtbPoint(100, 50));
  EXPECT_FALSE(nested->HasPopup());
  EXPECT_TRUE(content->HasPopup());
  // Escape closes the newest first.
  ASSERT_TRUE(nested->OpenPopup(inner, CtwPopup::kRight, false));
  ui.Key(plat::kVkEscape);
  EXPECT_FALSE(nested->HasPopup());
  EXPECT_TRUE(content->HasPopup());
  // Closing the first closes the second before it, and both widgets are back where they were.
  ASSERT_TRUE(nested->OpenPopup(inner, CtwPopup::kRight, false));
  log.clear();
  content->ClosePopup();
  ui.Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"nested closed", "swatch closed", "child 4 code 26"}));
  EXPECT_TRUE(Popups().empty());
  ASSERT_TRUE(System().IsWindow(nested->GetWindow()));
  EXPECT_EQ(nested->GetWindow()->GetParent(), content->GetWindow());
  EXPECT_EQ(content->GetWindow()->GetParent(), panel->GetWindow());
}

TEST_F(PopupWindow, AWidgetThatCannotBeShownReportsNoPopup) {
  Swatch unmade(&log, "unmade");
  EXPECT_FALSE(unmade.OpenPopup(anchor, CtwPopup::kBelow, false));
  EXPECT_FALSE(unmade.HasPopup());
  EXPECT_TRUE(Popups().empty());
}

TEST_F(PopupWindow, FittingToTheLayoutSizesTheWidgetToOneColumnBeforeItIsPlaced) {
  auto* layout = new CtwLayout(3, 4, 2, false, false);
  content->SetLayout(layout);
  for (int id = 1; id <= 3; ++id) {
    auto* item = new CtwWidget();
    ASSERT_TRUE(item->Create(content, CtbRect(0, 0, 40 + 10 * id, 20), id));
  }
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kBelow, true));
  ui.Pump();
  // One column: the widest child and three heights, with the margins and two spacings.
  const CtbSize fitted = layout->GetPreferredSize(CtwLayout::kColumn);
  EXPECT_EQ(fitted, CtbSize(70 + 6, 60 + 4 + 6));
  EXPECT_EQ(Box(Popups()[0]->GetRect()), "100,120 " + std::to_string(fitted.cx) + "x" + std::to_string(fitted.cy));
}

TEST_F(PopupWindow, AButtonOpensThePopupOnItsPressAndLetsGoWithoutAClick) {
  auto* button = new CtwButton();
  ASSERT_TRUE(button->Create(panel, CtbString("v"), CtbRect(220, 100, 240, 120), 6));
  panel->opener = button;
  panel->content = content;
  panel->anchor = anchor;
  content->pendingOf = button;
  ui.Press(*button);
  EXPECT_TRUE(content->HasPopup());
  EXPECT_FALSE(button->IsPopupPending());
  EXPECT_EQ(System().GetCapture(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"swatch opening pending", "child 4 code 25"}));
  ASSERT_EQ(Popups().size(), 1u);
  EXPECT_EQ(Box(Popups()[0]->GetRect()), "100,120 120x60");
  // The user lets go over the list: no click of the button.
  log.clear();
  ui.Release(*content);
  EXPECT_EQ(log, std::vector<std::string>{});
  // Without an anchor the popup opens under the button; an open popup is not opened again.
  content->ClosePopup();
  panel->anchor = nullptr;
  log.clear();
  CtwWidget::ShowPopupFromButton(button, content, nullptr, CtwPopup::kBelow, false);
  CtwWidget::ShowPopupFromButton(button, content, nullptr, CtwPopup::kBelow, false);
  EXPECT_EQ(log, (std::vector<std::string>{"swatch opening pending", "child 4 code 25"}));
  EXPECT_EQ(Box(Popups()[0]->GetRect()), "220,120 120x60");
}

// ---- Where the window opens on a 1024 x 768 screen ----

struct PlaceCase {
  const char* name;
  int mode;
  CtbRect anchor;  // in a host covering the screen
  CtbSize size;
  const char* expected;  // the popup window's place and size
};

class PopupWindowPlacement : public testing::TestWithParam<PlaceCase> {};

TEST_P(PopupWindowPlacement, OpensBesideTheAnchorAndStaysOnTheScreen) {
  const PlaceCase& c = GetParam();
  WidgetDriver ui(1024, 768);
  auto* anchor = new CtwWidget();
  ASSERT_TRUE(anchor->Create(&ui.Host(), c.anchor, 1));
  auto* content = new CtwWidget();
  ASSERT_TRUE(content->Create(kCtwHiddenChild, &ui.Host(), CtbString(), CtbRect(0, 0, c.size.cx, c.size.cy), 2));
  ASSERT_TRUE(content->OpenPopup(anchor, c.mode, false));
  ui.Pump();
  plat::Window* frame = content->GetWindow()->GetParent();
  ASSERT_TRUE(frame && frame->IsPopup());
  const plat::GdiBox r = frame->GetRect();
  EXPECT_EQ(std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
                std::to_string(r.bottom - r.top),
            c.expected);
  const plat::GdiPoint origin = content->GetWindow()->ClientToScreen({0, 0});
  EXPECT_EQ(origin.x, r.left);
  EXPECT_EQ(origin.y, r.top);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, PopupWindowPlacement,
    testing::Values(
        PlaceCase{"BelowDropsDown", 0, {200, 100, 300, 120}, {150, 80}, "200,120 150x80"},
        PlaceCase{"BelowAtTheBottomEdgeOpensUpward", 0, {200, 700, 300, 720}, {150, 80}, "200,620 150x80"},
        PlaceCase{"BelowAtTheRightEdgeEndsAtTheAnchorsRight", 0, {950, 100, 1000, 120}, {150, 80}, "850,120 150x80"},
        PlaceCase{"BelowTallerThanRoomAboveIsPinnedToTheTop", 0, {200, 0, 300, 20}, {150, 760}, "200,0 150x760"},
        PlaceCase{"RightAtTheRightEdgeOpensToTheLeft", 1, {950, 100, 1000, 120}, {150, 80}, "800,100 150x80"},
        PlaceCase{"RightAtTheBottomEdgeEndsAtTheAnchorsBottom", 1, {200, 740, 300, 760}, {150, 80}, "300,680 150x80"},
        PlaceCase{"OverInTheBottomRightCorner", 2, {980, 740, 1010, 760}, {150, 80}, "860,680 150x80"},
        PlaceCase{"CentredAtTheBottomEdgeLiftsFourPixels", 3, {200, 740, 300, 760}, {150, 80}, "200,684 150x80"},
        PlaceCase{"TooBigForTheScreenSitsAtItsOrigin", 0, {200, 100, 300, 120}, {1100, 900}, "0,0 1100x900"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PopupWindowByParent, UnderATallNarrowParentOpensToTheRight) {
  WidgetDriver ui(1024, 768);
  auto* column = new CtwWidget();
  ASSERT_TRUE(column->Create(&ui.Host(), CtbRect(10, 10, 60, 400), 1));
  auto* anchor = new CtwWidget();
  ASSERT_TRUE(anchor->Create(column, CtbRect(0, 40, 50, 60), 1));
  auto* content = new CtwWidget();
  ASSERT_TRUE(content->Create(kCtwHiddenChild, &ui.Host(), CtbString(), CtbRect(0, 0, 90, 70), 2));
  ASSERT_TRUE(content->OpenPopup(anchor, CtwPopup::kByParent, false));
  const plat::GdiBox r = content->GetWindow()->GetParent()->GetRect();
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 50);
}

}  // namespace
