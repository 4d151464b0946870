/*
 * Builds property sheets from recording pages and drives them through system messages and
 * simulated mouse input, then checks window state, page bookkeeping and painted pixels. Pages are
 * members of the fixture and the sheets are local to each test, so a page outlives the sheet that
 * shows it. Input is queued, and Pump has to run before its effect or the repainting can be
 * checked. The last tests follow the pin button, whose state is the reverse of the sheet's
 * auto-hide setting and whose hover frame depends on the mouse capture.
 */
#include "ui/CtxPropertySheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/WindowPump.h"
#include "core/CtbMessageServer.h"
#include "platform/GdiResources.h"
#include "platform/WindowKeyboard.h"
#include "kernel/CtbPage.h"
#include "ui/CtkFrameWnd.h"
#include "ui/CtbWidget.h"
#include "ui/CtxPage.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

using testsupport::Pump;

// A page that records the widget refreshes it is asked for and counts its initialisations.
class RecordingPage : public CtxPage {
 public:
  using CtxPage::CtxPage;
  // The window is destroyed here, while the page is still a complete RecordingPage and its members
  // still exist.
  ~RecordingPage() override { DestroyWindow(); }
  void InitWidgets() override { ++inits; }
  void UpdateWidgets(int flags) override { refreshes.push_back(flags); }
  std::vector<int> refreshes;
  int inits = 0;
};

// A page of some other window layer: the sheet does not take it.
class ForeignPage : public CtbPage {};

// Each id serves as both the page's identity and the key of its label text, which is why SetUp
// registers a message for each.
constexpr int kGeneralPage = 991101;
constexpr int kLensPage = 991102;
constexpr int kSheetCaption = 991100;

class PropertySheetTest : public testing::Test {
 protected:
  void SetUp() override {
    CtbMessageServer::GetInstance().SetMessage(kGeneralPage, CtbString("&General"));
    CtbMessageServer::GetInstance().SetMessage(kLensPage, CtbString("&Lens"));
    CtbMessageServer::GetInstance().SetMessage(kSheetCaption, CtbString("Shot Properties"));
  }
  // The capture, the keyboard state and the queue belong to the shared window system and not to a
  // sheet. The capture is released before pumping, so that messages this causes are drained too.
  void TearDown() override {
    if (System().GetCapture()) System().ReleaseCapture();
    plat::ResetKeyboard();
    Pump();
  }

  // The pin's pixel at a client point of the button, read from the sheet's painted image.
  static uint32_t PinPixel(CtxPropertySheet& sheet, int x, int y) {
    // The pin's point goes to screen coordinates and back into the sheet's client area. With the
    // pin at left 500 and top 1, its point (0, 10) is read from the sheet's image at (500, 11).
    // The image is only as fresh as the last Pump.
    plat::Window* pin = sheet.GetPinButton().GetWindow();
    const plat::GdiPoint p = pin->ClientToScreen({x, y});
    const plat::GdiPoint origin = sheet.GetWindow()->ClientToScreen({0, 0});
    return sheet.GetWindow()->GetImage()->Pixel(p.x - origin.x, p.y - origin.y);
  }
  static plat::GdiPoint PinScreenPoint(CtxPropertySheet& sheet, int x, int y) {
    return sheet.GetPinButton().GetWindow()->ClientToScreen({x, y});
  }

  // This page takes the default size and the one below brings its own, so tests can tell which of
  // them sets the page area.
  RecordingPage general{kGeneralPage};
  RecordingPage lens{kLensPage, CtbSize(300, 120)};
};

TEST_F(PropertySheetTest, CloseBoxHidesTheSheetAndKeepsItsPagesAndSelection) {
  // Both forms of closing: the system command (its low four bits are the system's own) and the
  // close box of the X11 frame.
  for (const unsigned message : {plat::kWmSysCommand, plat::kWmClose}) {
    SCOPED_TRACE(message);
    // The pages are shared by both rounds of the loop, so their counters start again for each new
    // sheet.
    general.inits = lens.inits = 0;
    CtxPropertySheet sheet(kSheetCaption, 0);
    sheet.AddPage(&general);
    sheet.AddPage(&lens);
    ASSERT_TRUE(sheet.Create(nullptr));
    sheet.Show(true);
    ASSERT_TRUE(sheet.SetActivePage(1));
    // Auto-hide is switched off on purpose: when it reads true after closing, the closing must
    // have reset it.
    sheet.SetAutoHide(false);
    plat::Window* window = sheet.GetWindow();
    // The added 3 fills some of the low four bits. A handler that compared the value without
    // masking them would miss the close command.
    System().SendMessage(window, message, message == plat::kWmSysCommand ? plat::kScClose | 3 : 0, 0);
    Pump();
    // Hidden is not enough: the window must still exist, since showing it again reuses it together
    // with its pages.
    ASSERT_TRUE(System().IsWindow(window));
    EXPECT_FALSE(window->IsVisible());
    EXPECT_TRUE(sheet.GetAutoHide());
    sheet.Show(true);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetActivePage(), static_cast<CtbPage*>(&lens));
    EXPECT_TRUE(lens.GetWindow()->IsVisible());
    EXPECT_FALSE(general.GetWindow()->IsVisible());
    // The pages were built once.
    EXPECT_EQ(general.inits, 1);
    EXPECT_EQ(lens.inits, 1);
    // Takes the page windows down with the sheet, so that the second round can build them in a new
    // one.
    sheet.DestroyWindow();
  }
}

TEST_F(PropertySheetTest, APlainPageContainerIsDestroyedByItsCloseBox) {
  CtxPageContainer sheet(CtbString("Sheet"), 0);
  sheet.AddPage(&general);
  ASSERT_TRUE(sheet.CreateSheet(nullptr, 0, 0));
  System().SendMessage(sheet.GetWindow(), plat::kWmSysCommand, plat::kScClose, 0);
  EXPECT_EQ(sheet.GetWindow(), nullptr);
  EXPECT_EQ(general.GetWindow(), nullptr);
  // Destroying the window does not empty the list of pages: the container still counts its page
  // although neither has a window.
  EXPECT_EQ(sheet.GetPageCount(), 1);
}

TEST_F(PropertySheetTest, FloatingSheetIsAModelessToolWindow) {
  CtxTabCtrl sheet(kSheetCaption, 0);
  sheet.AddPage(&general);
  ASSERT_TRUE(sheet.Create(nullptr));
  EXPECT_EQ(sheet.GetStyle(), 0x80000000u | 0x00C00000u | 0x00080000u | 0x00002000u | 0x00000080u);
  EXPECT_EQ(sheet.GetExStyle(), 0x80u);
  // Creating a sheet does not show it; that takes a call to Show.
  EXPECT_FALSE(sheet.GetWindow()->IsVisible());
  EXPECT_EQ(sheet.GetWindow()->GetText(), "Shot Properties");
  // The page area holds the largest page under the row of tabs.
  const CtbRect page = sheet.GetPageRect();
  EXPECT_EQ(page.Width(), CtxPage::kDefaultWidth);
  EXPECT_EQ(page.Height(), CtxPage::kDefaultHeight);
  EXPECT_EQ(page.top, CtxPageContainer::kMargin + CtxPageContainer::kTabHeight);
}

TEST_F(PropertySheetTest, ShowingAFloatingSheetRefreshesTheActivePagesWidgets) {
  // The second argument is the index of the page that starts active, here the lens page.
  CtxTabCtrl sheet(kSheetCaption, 1);
  sheet.AddPage(&general);
  sheet.AddPage(&lens);
  ASSERT_TRUE(sheet.Create(nullptr));
  // Creation may already have refreshed the pages, so both records are emptied to leave just what
  // Show causes.
  lens.refreshes.clear();
  general.refreshes.clear();
  sheet.Show(true);
  EXPECT_EQ(lens.refreshes, std::vector<int>{CtbWidget::kRefreshAll});
  EXPECT_TRUE(general.refreshes.empty());
  sheet.Show(false);
  sheet.Show(true);
  // Two entries after two showings: hiding adds none, and the page is refreshed again although its
  // window was kept.
  EXPECT_EQ(lens.refreshes, (std::vector<int>{CtbWidget::kRefreshAll, CtbWidget::kRefreshAll}));
}

TEST_F(PropertySheetTest, PagesTakeTheirLabelsAndOnlyWindowLayerPagesCount) {
  CtxPageContainer sheet(kSheetCaption, 0);
  EXPECT_EQ(sheet.GetTitle(), "Shot Properties");
  ForeignPage foreign;
  // The page is dropped without an error, so only the unchanged count tells the caller. Adding it
  // first also shows that it does not become the active page.
  sheet.AddPage(&foreign);
  EXPECT_EQ(sheet.GetPageCount(), 0);
  EXPECT_EQ(sheet.GetActivePage(), nullptr);
  sheet.AddPage(&general);
  EXPECT_EQ(general.GetCaption(), "&General");
  EXPECT_EQ(sheet.GetPageCount(), 1);
  EXPECT_FALSE(sheet.SetActivePage(&foreign));
  // With one page the only index is 0, so 1 is refused here and gives null from GetPage below.
  EXPECT_FALSE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetPage(1), nullptr);
  EXPECT_EQ(sheet.GetPage(0), static_cast<CtbPage*>(&general));
  sheet.RemovePage(&foreign);
  EXPECT_EQ(sheet.GetPageCount(), 1);
  // The title drops its mnemonic ampersands.
  sheet.SetLabelText(CtbString("&Render && Save"));
  EXPECT_EQ(sheet.GetTitle(), "Render & Save");
}

TEST_F(PropertySheetTest, ClickingATabShowsItsPage) {
  CtxPropertySheet sheet(kSheetCaption, 0);
  sheet.AddPage(&general);
  sheet.AddPage(&lens);
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.Show(true);
  Pump();
  EXPECT_EQ(lens.GetWindow(), nullptr);  // made when first shown
  // The tab's rectangle is in the sheet's client coordinates while mouse input takes screen
  // points, so the point, five pixels inside the tab, is converted first.
  const CtbRect tab = sheet.GetTabRect(1);
  const plat::GdiPoint screen = sheet.GetWindow()->ClientToScreen({tab.left + 5, tab.top + 5});
  System().InputButton(0, true, screen);
  System().InputButton(0, false, screen);
  Pump();
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  ASSERT_NE(lens.GetWindow(), nullptr);
  EXPECT_TRUE(lens.GetWindow()->IsVisible());
  EXPECT_FALSE(general.GetWindow()->IsVisible());
  // Removing the shown page shows the one before it.
  sheet.RemovePage(1);
  // Removing a page also destroys its window, and the remaining page is shown without a further
  // call.
  EXPECT_EQ(lens.GetWindow(), nullptr);
  EXPECT_EQ(sheet.GetActivePage(), static_cast<CtbPage*>(&general));
  EXPECT_TRUE(general.GetWindow()->IsVisible());
}

TEST_F(PropertySheetTest, CursorOverTheFrameIsTheProgramsArrow) {
  CtxPageContainer sheet(kSheetCaption, 0);
  ASSERT_TRUE(sheet.CreateSheet(nullptr, 0, 0));
  // The hit code travels in the low word of the message's last parameter. For these codes the
  // sheet sets its own cursor and answers 1, which ends the handling of the message.
  for (const int hit : {0, 1, 9, 18, 20}) {
    EXPECT_EQ(System().SendMessage(sheet.GetWindow(), plat::kWmSetCursor, 0, plat::MakeLParam(hit, 0)), 1) << hit;
    EXPECT_EQ(sheet.GetShownCursor(), 10005);
  }
  // For this code the sheet answers 0 and leaves the choice of cursor to others.
  EXPECT_EQ(System().SendMessage(sheet.GetWindow(), plat::kWmSetCursor, 0, plat::MakeLParam(12, 0)), 0);
}

TEST_F(PropertySheetTest, AFrameTakingTheActivationHidesTheSheetUnlessItIsPinned) {
  CtkFrameWnd frame;
  ASSERT_TRUE(frame.Create(CtbString("main"), CtbRect(0, 0, 600, 400)));
  CtxPropertySheet sheet(kSheetCaption, 0);
  sheet.AddPage(&general);
  ASSERT_TRUE(sheet.Create(frame.GetWindow()));
  // The frame hides only a sheet it has been told about; being the sheet's parent window is not
  // what this test relies on.
  frame.SetAttachedSheet(&sheet);
  sheet.Show(true);
  EXPECT_EQ(System().GetActiveWindow(), sheet.GetWindow());
  // Activation moves from the sheet to the frame, and with auto-hide still at its initial setting
  // this hides the sheet.
  System().SetActiveWindow(frame.GetWindow());
  EXPECT_FALSE(sheet.GetWindow()->IsVisible());
  sheet.SetAutoHide(false);
  sheet.Show(true);
  System().SetActiveWindow(frame.GetWindow());
  EXPECT_TRUE(sheet.GetWindow()->IsVisible());
  // The frame lets go of the sheet before either window is destroyed, so it keeps no pointer to a
  // sheet that is going away.
  frame.SetAttachedSheet(nullptr);
  sheet.DestroyWindow();
  frame.DestroyWindow();
}

TEST_F(PropertySheetTest, PinButtonSitsInTheTopRightCornerAndTogglesAutoHide) {
  CtxPropertySheet sheet(kSheetCaption, 0);
  sheet.AddPage(&general);
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.Show(true);
  Pump();
  plat::Window* pin = sheet.GetPinButton().GetWindow();
  ASSERT_NE(pin, nullptr);
  const int width = sheet.GetWindow()->GetClientRect().right;
  // The button is 20 pixels wide, its last pixel being 19, so starting at width - 21 leaves one
  // pixel free at the right, matching the one pixel above it.
  EXPECT_EQ(pin->GetRect().left, width - 21);
  EXPECT_EQ(pin->GetRect().top, 1);
  EXPECT_EQ(pin->GetControlId(), 10019);
  EXPECT_TRUE(sheet.GetAutoHide());
  EXPECT_FALSE(sheet.GetPinButton().IsPressed());

  // Expected colours come from the system's own colours in the image's pixel form, so the checks
  // do not depend on one colour scheme.
  const uint32_t shadow = plat::PixelOf(plat::GetSysColor(plat::kColorBtnShadow));
  const uint32_t light = plat::PixelOf(plat::GetSysColor(plat::kColorBtnHighlight));
  const plat::GdiPoint inside = PinScreenPoint(sheet, 18, 18);
  // First click pins the sheet: the pressed picture in a sunken frame.
  System().InputMouseMove(inside);
  // Press and release both fall inside the button, which makes a click; a release elsewhere would
  // not toggle it.
  System().InputButton(0, true, inside);
  System().InputButton(0, false, inside);
  Pump();
  EXPECT_FALSE(sheet.GetAutoHide());
  EXPECT_TRUE(sheet.GetPinButton().IsPressed());
  EXPECT_EQ(PinPixel(sheet, 0, 10), shadow);   // left edge
  EXPECT_EQ(PinPixel(sheet, 19, 19), light);   // bottom-right corner
  // The pressed picture's needle runs down the middle; the normal one's does not.
  EXPECT_EQ(PinPixel(sheet, 8, 13), 0u);
  // Second click unpins it: the normal picture, and a raised hover frame while over it.
  System().InputButton(0, true, inside);
  System().InputButton(0, false, inside);
  // Moves one pixel away but stays on the button, so it counts as hovering and gets the raised
  // frame once it is no longer pressed.
  System().InputMouseMove(PinScreenPoint(sheet, 17, 17));
  Pump();
  EXPECT_TRUE(sheet.GetAutoHide());
  EXPECT_FALSE(sheet.GetPinButton().IsPressed());
  EXPECT_TRUE(sheet.GetPinButton().IsHovering());
  // Light at the left and shadow at the bottom right is the reverse of the sunken frame checked
  // after the first click.
  EXPECT_EQ(PinPixel(sheet, 0, 10), light);
  EXPECT_EQ(PinPixel(sheet, 19, 19), shadow);
  EXPECT_NE(PinPixel(sheet, 8, 13), 0u);
  EXPECT_EQ(PinPixel(sheet, 1, 8), 0u);
}

TEST_F(PropertySheetTest, LeavingThePinWithoutAButtonReleasesTheCaptureAndTheHoverFrame) {
  CtxPropertySheet sheet(kSheetCaption, 0);
  sheet.AddPage(&general);
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.Show(true);
  Pump();
  CtkIconButton& pin = sheet.GetPinButton();
  const uint32_t face = plat::PixelOf(plat::GetSysColor(plat::kColorBtnFace));
  const uint32_t light = plat::PixelOf(plat::GetSysColor(plat::kColorBtnHighlight));
  System().InputMouseMove(PinScreenPoint(sheet, 10, 10));
  Pump();
  EXPECT_TRUE(pin.IsHovering());
  // Hovering takes the capture so that the button also gets the next move, which falls outside its
  // window. Without it the button would not learn that the mouse had left.
  EXPECT_EQ(System().GetCapture(), pin.GetWindow());
  EXPECT_EQ(PinPixel(sheet, 0, 10), light);
  System().InputMouseMove(PinScreenPoint(sheet, -30, 40));
  Pump();
  EXPECT_FALSE(pin.IsHovering());
  EXPECT_EQ(System().GetCapture(), nullptr);
  // The left edge is back in the plain button colour, so the hover frame was painted over and not
  // just forgotten.
  EXPECT_EQ(PinPixel(sheet, 0, 10), face);
}

TEST_F(PropertySheetTest, LeavingThePinWithTheButtonHeldKeepsTheCaptureAndDoesNotClick) {
  CtxPropertySheet sheet(kSheetCaption, 0);
  sheet.AddPage(&general);
  ASSERT_TRUE(sheet.Create(nullptr));
  sheet.Show(true);
  Pump();
  CtkIconButton& pin = sheet.GetPinButton();
  // Each input reaches the window that holds the capture when it comes, so each is handled first.
  System().InputMouseMove(PinScreenPoint(sheet, 10, 10));
  Pump();
  System().InputButton(0, true, PinScreenPoint(sheet, 10, 10));
  Pump();
  System().InputMouseMove(PinScreenPoint(sheet, -30, 40));
  Pump();
  EXPECT_FALSE(pin.IsHovering());
  EXPECT_FALSE(pin.IsSelected());
  // With the mouse button held the capture must stay, or the release outside would go to another
  // window and the press would not end here.
  EXPECT_EQ(System().GetCapture(), pin.GetWindow());
  System().InputButton(0, false, PinScreenPoint(sheet, -30, 40));
  Pump();
  EXPECT_EQ(System().GetCapture(), nullptr);
  // Auto-hide is still on, so releasing outside ended the press without toggling the pin.
  EXPECT_TRUE(sheet.GetAutoHide());
}

}  // namespace
