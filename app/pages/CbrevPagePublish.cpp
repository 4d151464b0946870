/*
 * Shows the finished render as a flat picture or on the inside of a cylinder, and lets the user
 * zoom, flip, start again or go on to saving. A preview render reaches Notify, passes through a
 * CbrevRenderReceiver and ends in SetImage, which keeps it and derives the cylinder's picture from
 * it. The page owns both pictures and the views only point to them, so a view has to let go before
 * its picture is deleted. The cylinder view is created at the first showing and then catches up
 * with the picture and pan range already stored. Leaving the page frees the pictures and returns
 * to the flat view.
 */
#include "app/pages/CbrevPagePublish.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevStitchRun.h"
#include "app/views/CbrevCylindricalView.h"
#include "app/views/CbrevImage2DView.h"
#include "core/CtbMessageServer.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "platform/PlatGl.h"
#include "platform/PlatMessagePrompter.h"
#include "platform/WindowSystem.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtxMessagePrompter.h"
#include "ui/CtxToolTip.h"
#include "widgets/CtwBitmapButton.h"

namespace {

using ColorImage = CtbImageT<CtbColor>;

const CtbColor kPictureKey(255, 0, 255);
// The notice type of a rendered image.
constexpr int kImageRendered = 1;

// The wait cursor for the life of the object.
struct WaitCursor {
  WaitCursor() { plat::WindowSystem::Current().BeginWaitCursor(); }
  ~WaitCursor() { plat::WindowSystem::Current().EndWaitCursor(); }
  // A copy would end the wait cursor a second time for a single begin.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

bool IsScannedDocument() { return g_pDocument && g_pDocument->projectType == CbrevDoc::kDocument; }

}  // namespace

CbrevPagePublish::CbrevPagePublish(int width, int height)
    : CbrevPage(width, height),
      m_flatModePicture(kFlatModePicture, kPictureKey, 0, -1),
      m_3DModePicture(kCylinderModePicture, kPictureKey, 0, -1) {
  // Subscribed from construction, not from the first showing, because the preview can be rendered
  // while the progress page is still up.
  Subscribe(kCmosRenderedDomain);
}

CbrevPagePublish::~CbrevPagePublish() {
  UnsubscribeAll();
  // The views are children of the page and go with it; they never touch the images again.
  if (m_flatView) m_flatView->SetImage(nullptr);
  if (m_cylinderView) m_cylinderView->SetImage(nullptr);
  delete m_cylinderImage;
  delete m_previewImage;
}

int CbrevPagePublish::ViewsHeight() {
  return kViewHeight + ClfLookAndFeel::GetMetric(1) + 2 * ClfLookAndFeel::Get().GetFrameWidth(0);
}

CtwBitmapButton* CbrevPagePublish::GetSwitchButton() const {
  return dynamic_cast<CtwBitmapButton*>(GetChild(kSwitchButton));
}

void CbrevPagePublish::Layout() {
  CbrevPage::Layout();
  SetTitle(kTitle);
  SetText(kBanner, kHeading, kHeaderText);
  const Geometry& g = GetGeometry();
  const int L = g.contentLeft, T = g.contentTop, CW = g.contentWidth, PW = g.width;
  const int H = ViewsHeight();
  const CtbRect views(L, T, L + CW, T + H);

  m_flatView = new CbrevImage2DView();
  m_flatView->ModifyStyle(0, 0x10);
  m_flatView->Create(this, views, kFlatView);

  // The frame around the cylinder, hidden with it; it erases even a black background.
  m_3DFrame = new CtwWidget();
  m_3DFrame->SetSkipBlackErase(false);
  m_3DFrame->ModifyStyle(0, 0x10);
  m_3DFrame->Create(kCtwTabChild, this, CtbString(), views, k3DFrame);

  // The cylinder view inside it comes with the page's first showing (CreateCylinderView): its OpenGL
  // surface is not made while the wizard starts.

  struct ToolButton {
    int id;
    int left;  // from the page's right edge
    int picture;
    bool repeats;
    int tip;
  };
  const ToolButton buttons[] = {
      {kSwitchButton, 120, kFlatModePicture, false, kSwitchTip},
      {kFlipButton, 96, kFlipPicture, false, kFlipTip},
      {kZoomOutButton, 72, kZoomOutPicture, true, kZoomOutTip},
      {kResetZoomButton, 48, kResetZoomPicture, false, kResetZoomTip},
      {kZoomInButton, 24, kZoomInPicture, true, kZoomInTip},
  };
  for (const ToolButton& b : buttons) {
    auto* button = new CtwBitmapButton();
    button->EnableToolTip();
    // The offsets count back from the right edge in steps of 24: on a page 500 wide the first
    // button starts at 380 and the last at 476.
    const int left = PW - b.left;
    if (!button->Create(this, CtbString(), CtbRect(left, T + H + 4, left + kButtonSide, T + H + 4 + kButtonSide),
                        b.id)) {
      // A button whose window was not created is freed here, and the remaining ones are still
      // made. Later lookups of its id must therefore cope with null.
      delete button;
      continue;
    }
    const CtbBitmapInfo picture(b.picture, kPictureKey, 0, -1);
    button->SetBitmaps(&picture, &picture, &picture, &picture);
    if (b.repeats) {
      // While held down, the zoom buttons send repeat notices, which OnPageNotify counts as
      // further steps.
      button->SetAutoRepeat(true);
      button->SetRepeatInterval(kRepeatInterval);
    }
    if (button->GetToolTip()) button->GetToolTip()->AddToolFromMessage(button, b.tip);
  }

  AddButton(kNextButton, kNextText, 1, -1);
  AddButton(kNewButton, kNewText, 2, -1);
}

void CbrevPagePublish::CreateCylinderView() {
  // Called at every showing but creates the view once; if creation failed, the next showing tries
  // again.
  if (m_cylinderView || !m_3DFrame || !m_3DFrame->GetWindow()) return;
  const Geometry& g = GetGeometry();
  const int B = ClfLookAndFeel::Get().GetFrameWidth(0);
  auto* view = new CbrevCylindricalView();
  if (!view->Create(kCtwTabChild | (m_3DMode ? kCtwVisible : 0), m_3DFrame, CtbString(),
                    CtbRect(0, 0, g.contentWidth - 2 * B, ViewsHeight() - 2 * B), kCylinderView)) {
    delete view;
    return;
  }
  // Stored only after the window exists, so a non-null m_cylinderView always means a created view.
  m_cylinderView = view;
  // SetImage may have run before there was a view, leaving only the picture and the pan range in
  // the members; they are handed over now.
  ShowOnCylinder();
}

void CbrevPagePublish::ShowOnCylinder() {
  if (!m_cylinderView) return;
  // The range goes first, so that the pan set below falls within the limits of the new picture.
  m_cylinderView->SetPanRange(m_panMinimum, m_panMaximum);
  m_cylinderView->SetImage(m_cylinderImage);
  // A null picture has still been passed on above, which makes the view let go of the former one.
  if (!m_cylinderImage) return;
  m_cylinderView->SetTilt(0.0f);
  m_cylinderView->SetPan(0.0f);
  m_cylinderView->SetFieldOfView(static_cast<float>(kWidestFieldOfView));
  m_cylinderView->Invalidate();
}

void CbrevPagePublish::OnActivate() {
  CreateCylinderView();
  // Allows one spin per showing; SwitchView uses it up at the first change to the cylinder.
  m_spinPending = true;
  // A scanned document gets no cylinder picture in SetImage, so there is nothing to switch to.
  if (CtwWidget* viewSwitch = GetChild(kSwitchButton)) viewSwitch->ShowWindow(!IsScannedDocument());
}

void CbrevPagePublish::OnDeactivate() {
  ReleaseImages();
  // Besides hiding the cylinder for the page that follows, this makes the next showing begin with
  // the flat view.
  ShowMode(false);
}

void CbrevPagePublish::ShowMode(bool threeD) {
  m_3DMode = threeD;
  if (m_flatView) m_flatView->ShowWindow(!threeD);
  if (m_3DFrame) m_3DFrame->ShowWindow(threeD);
  if (m_cylinderView) {
    m_cylinderView->ShowWindow(threeD);
    // An OpenGL surface follows its window's visibility when its context is made current on it; a
    // hidden view is drawn no more, so the context is made current once again (after letting go,
    // since a context that is current already is not made so again), else the surface of a view
    // hidden on the X server would stay over the flat view and the next page.
    if (!threeD && m_cylinderView->IsValid()) {
      plat::GlMakeCurrent(nullptr, nullptr);
      m_cylinderView->MakeCurrent();
    }
  }
  if (CtwBitmapButton* viewSwitch = GetSwitchButton()) {
    const CtbBitmapInfo& picture = threeD ? m_3DModePicture : m_flatModePicture;
    viewSwitch->SetBitmaps(&picture, &picture, &picture, &picture);
    viewSwitch->Invalidate();
  }
}

void CbrevPagePublish::Notify(CtbNotifier* notifier) {
  if (!notifier || notifier->domain != kCmosRenderedDomain || notifier->type != kImageRendered) return;
  // The progress page's own small renders carry no destination and are passed over here.
  if (g_renderDestination != CbrevRenderReceiver::kPreview || !g_pDocument) return;
  CbrevRenderReceiver receiver(*g_pDocument, CbrevRenderReceiver::kPreview, false);
  receiver.Notify(notifier);
  if (!receiver.HasImage()) return;
  const int extraWidth = receiver.GetMissingWidth();
  // Ownership moves from the receiver to SetImage, since the receiver lives only for this one
  // notice.
  SetImage(receiver.TakeImage().release(), extraWidth);
}

void CbrevPagePublish::ReleaseImages() {
  if (m_flatView) m_flatView->SetImage(nullptr);
  if (m_cylinderView) m_cylinderView->SetImage(nullptr);
  delete m_previewImage;
  delete m_cylinderImage;
  // Set to null so that a second release, or the destructor after it, does not delete the pictures
  // twice.
  m_previewImage = nullptr;
  m_cylinderImage = nullptr;
}

void CbrevPagePublish::SetImage(CtbImageT<CtbColor>* image, int extraWidth) {
  // Holds the new image while the old ones are freed. It must not be a picture the page already
  // has, as ReleaseImages deletes those; null just empties both views.
  std::unique_ptr<ColorImage> given(image);
  ReleaseImages();
  m_previewImage = given.release();
  if (m_flatView) {
    m_flatView->SetImage(m_previewImage);
    m_flatView->ZoomToFitHeight();
    m_flatView->CenterImage();
    m_flatView->Invalidate();
  }
  if (!m_previewImage || IsScannedDocument()) return;

  const int width = m_previewImage->GetWidth(), height = m_previewImage->GetHeight();
  if (extraWidth > 0 && width > 0) {
    // The picture in the middle of a black band as wide as the whole render: the circle keeps its
    // true scale and the pan stops where the picture ends.
    auto band = std::make_unique<ColorImage>(width + extraWidth, height, true);
    // Without the band there is no cylinder picture, and the cylinder view stays empty after
    // ReleaseImages; the flat view already has its image.
    if (band->IsEmpty()) return;
    // For a picture 900 wide with 300 missing, the band is 1200 wide and the picture starts at
    // column 150. It covers 360 * 900 / 1200 = 270 degrees, so the pan runs from -135 to 135.
    const int offset = extraWidth / 2;
    for (int y = 0; y < height; ++y)
      std::memcpy(band->Row(y) + offset, m_previewImage->Row(y), static_cast<size_t>(width) * sizeof(CtbColor));
    m_cylinderImage = band.release();
    const double span = 360.0 * width / (width + extraWidth);
    m_panMinimum = static_cast<float>(-span / 2);
    m_panMaximum = static_cast<float>(span / 2);
  } else {
    // A copy rather than the same pointer, because the two pictures are turned and deleted
    // separately.
    m_cylinderImage = m_previewImage->Clone();
    m_panMinimum = -180.0f;
    m_panMaximum = 180.0f;
  }
  ShowOnCylinder();
}

// The factor acts on the cylinder only, where a smaller field of view brings the picture closer:
// 0.5 takes a field of 80 to 40. The flat view has steps of its own and needs just the direction,
// so both arguments must agree.
void CbrevPagePublish::ZoomBy(double fieldOfViewFactor, bool in) {
  if (m_3DMode) {
    if (m_cylinderView)
      m_cylinderView->SetFieldOfView(static_cast<float>(m_cylinderView->GetFieldOfView() * fieldOfViewFactor));
  } else if (m_flatView) {
    if (in) m_flatView->ZoomIn();
    else m_flatView->ZoomOut();
  }
}

void CbrevPagePublish::ResetZoom() {
  if (m_3DMode) {
    if (m_cylinderView) m_cylinderView->SetFieldOfView(static_cast<float>(kWidestFieldOfView));
  } else if (m_flatView) {
    m_flatView->ZoomToFitHeight();
    m_flatView->CenterImage();
  }
}

void CbrevPagePublish::Flip() {
  // Nothing shown, nothing turned: the later renders keep the orientation the user sees.
  if (!m_previewImage) return;
  WaitCursor wait;
  // Both turned pictures are made before anything is replaced, so a failure leaves views, pictures
  // and the document's flip as they were.
  std::unique_ptr<ColorImage> turned(m_previewImage->Transform(7));
  if (!turned) return;
  std::unique_ptr<ColorImage> turnedCylinder;
  if (m_cylinderImage) {
    turnedCylinder.reset(m_cylinderImage->Transform(7));
    if (!turnedCylinder) return;
  }
  // The part of the panorama the flat view shows stays in view, turned with it: the view forgets
  // its scroll position while it has no image.
  CtbPoint scroll(0, 0);
  CtbSize zoomed(0, 0);
  CtbRect content;
  if (m_flatView) {
    scroll = m_flatView->GetScrollPosition();
    zoomed = m_flatView->GetZoomedSize();
    m_flatView->GetClientRect(content);
    m_flatView->SetImage(nullptr);
  }
  delete m_previewImage;
  m_previewImage = turned.release();
  if (m_flatView) {
    m_flatView->SetImage(m_previewImage);
    // What was visible from the left is now the same distance from the right. With a zoomed width
    // of 1000, a window of 400 and a scroll of 100, columns 100 to 500 become 500 to 900, so the
    // new scroll is 1000 - 400 - 100 = 500. A picture smaller than the window would give a
    // negative value, hence the 0.
    m_flatView->SetScrollPosition(CtbPoint(std::max(0, zoomed.cx - content.Width() - scroll.x),
                                           std::max(0, zoomed.cy - content.Height() - scroll.y)));
  }
  // The pan range stays as it is, being symmetrical about 0.
  if (m_cylinderImage) {
    if (m_cylinderView) m_cylinderView->SetImage(nullptr);
    delete m_cylinderImage;
    m_cylinderImage = turnedCylinder.release();
  }
  if (m_flatView) m_flatView->Invalidate();
  if (m_cylinderView) {
    m_cylinderView->SetImage(m_cylinderImage);
    m_cylinderView->Invalidate();
  }
  // Changed last, once the pictures have really been turned, so that later renders match what is
  // shown.
  if (g_pDocument) g_pDocument->flip = !g_pDocument->flip;
}

void CbrevPagePublish::SwitchView() {
  const bool toCylinder = !m_3DMode;
  ShowMode(toCylinder);
  // If the cylinder view could not be created, the spin stays pending.
  if (toCylinder && m_spinPending && m_cylinderView) {
    m_cylinderView->SetSpin(true, kSpinStep);
    m_spinPending = false;
  }
}

// No drops the project and goes to the start page, Yes keeps it and returns to the load page, and
// any other answer stays here. Only No returns true, which lets the click go on to the base class.
bool CbrevPagePublish::StartAgain() {
  const int answer =
      CtxMessagePrompter().Prompt(CtbMessageServer::GetInstance().GetMessage(kRestartQuestion),
                                  plat::kPromptIconInformation, plat::kPromptButtonsYesNoCancel, 1, -1);
  if (answer == plat::kPromptAnswerNo) {
    if (g_pDocument) g_pDocument->GetKernel().NewProject();
    GoToStartPage();
    return true;
  }
  if (answer != plat::kPromptAnswerYes) return false;
  {
    // The inner block ends the wait cursor before the load page is shown.
    WaitCursor wait;
    if (g_pDocument) CbrevStitchRun(*g_pDocument).StartAgain();
  }
  GoToLoadPage();
  return false;
}

int CbrevPagePublish::OnPageNotify(int childId, int code, int a, int b, void* c) {
  const bool click = code == kCtwNotifyClicked;
  // Only zooming follows the repeats; the other buttons act on the click alone.
  const bool step = click || code == kCtwNotifyRepeat;
  switch (childId) {
    case kZoomInButton:
      if (step) ZoomBy(1.0 / kZoomFactor, true);
      break;
    case kZoomOutButton:
      if (step) ZoomBy(kZoomFactor, false);
      break;
    case kResetZoomButton:
      if (click) ResetZoom();
      break;
    case kFlipButton:
      if (click) Flip();
      break;
    case kSwitchButton:
      if (click) SwitchView();
      break;
    case kNewButton:
      // After Yes or a cancelled question the click ends here and the base class does not see it.
      if (click && !StartAgain()) return childId;
      break;
    case kNextButton:
      if (click) GoToPage(kSavePage);
      break;
    default:
      break;
  }
  return CbrevPage::OnPageNotify(childId, code, a, b, c);
}
