/*
 * Ties one shot to one cell of the grid, and keeps the shot's placed flag, the displayed picture,
 * the strip and the page's buttons in step. Placing always passes through clearing, and both end
 * by telling the owner, so the strip is laid out against flags that are already up to date. The
 * slot owns its picture while the base view is only handed a raw pointer to it, hence the order of
 * detaching and deleting. Kernel notifications empty the slot when its shot goes, and otherwise
 * just redraw it.
 */
#include "app/views/CbrevImageSlot.h"

#include "app/kernel/CqlkKernel.h"
#include "app/pages/CbrevPage.h"
#include "app/views/CbrevImageStrip.h"
#include "app/views/CbrevToolController.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "image/CtbImage.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbPreferencesKernel.h"
#include "mosaic/CshotKernelNotifiers.h"
#include "platform/GdiResources.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbPen.h"
#include "widgets/CtwWidget.h"

CbrevImageSlot::CbrevImageSlot(CbrevImageSlotOwner* owner, int column, int row)
    : m_owner(owner), m_column(column), m_row(row) {
  ModifyStyle(kCtwHorizontalBar | kCtwVerticalBar | kCtwSmallBars, 0x10);
  Subscribe(kCtbShotDomain, kCtbShotReleased);
  Subscribe(kCtbShotDomain, kCtbShotTransformationChanged);
  Subscribe(kCtbDatabaseDomain, 1);
  Subscribe(kCtbSelectionDomain);
}

CbrevImageSlot::~CbrevImageSlot() {
  // The base view was given a raw pointer to the picture, so it is detached before the picture is
  // deleted.
  SetImage(nullptr);
  m_picture.reset();
}

CbrevToolController* CbrevImageSlot::GetToolController() { return CbrevToolController::GetDocumentController(); }

CtbTool* CbrevImageSlot::GetTool() {
  if (CbrevToolController* controller = GetToolController()) return controller;
  return CtbImage2DView::GetTool();
}

CtbKernel* CbrevImageSlot::GetKernel() {
  CbrevToolController* controller = GetToolController();
  return controller ? controller->GetKernel() : nullptr;
}

// Runs after the placed flags have changed, because the strip's layout asks each shot whether it
// is placed. A page without a strip still gets its buttons updated.
void CbrevImageSlot::AfterChange() {
  if (m_owner == nullptr) return;
  if (CbrevImageStrip* strip = m_owner->GetStrip()) strip->Layout();
  m_owner->UpdateButtons();
}

void CbrevImageSlot::ClearShot() {
  // The flag is cleared while the pointer is still held, and before AfterChange, so the strip can
  // list the shot again. With no shot held this step is skipped, but the owner is still told.
  if (m_shot != nullptr) {
    m_shot->SetPlaced(false);
    m_shot = nullptr;
  }
  if (m_picture) {
    SetImage(nullptr);
    m_picture.reset();
    Invalidate();
  }
  AfterChange();
}

void CbrevImageSlot::PlaceShot(int shotId) {
  // Gives back a shot already in the slot. It runs before the id is looked up, so an unknown id or
  // a lacking kernel leaves the slot empty.
  ClearShot();
  CtbKernel* kernel = GetKernel();
  CtbShot* shot = kernel ? kernel->GetDatabase()->GetShot(shotId) : nullptr;
  if (shot == nullptr) return;
  m_shot = shot;
  shot->SetPlaced(true);
  kernel->ClearSelectionOfKind(1);
  CbrevImageStrip* strip = m_owner ? m_owner->GetStrip() : nullptr;
  if (strip != nullptr) m_picture.reset(strip->CloneThumbnailImage(shotId));
  if (!m_picture) {
    if (auto* app = dynamic_cast<CqlkKernel*>(kernel)) {
      CtbRect visible;
      GetClientRect(visible);
      // Used only when the strip supplied no picture. Both sides of the fitted size must be
      // positive before an image is requested; otherwise the slot holds the shot without a
      // picture.
      const CtbRect fitted =
          CbrevPage::FitRectToAspect(CtbRect(0, 0, shot->GetWidth(), shot->GetHeight()), visible);
      if (fitted.Width() > 0 && fitted.Height() > 0)
        m_picture.reset(app->GetShotImage(shotId, fitted.Width(), fitted.Height()));
    }
  }
  SetImage(m_picture.get());
  if (m_picture) {
    ZoomToFit();
    ZoomOut();
  }
  Invalidate();
  AfterChange();
}

void CbrevImageSlot::Notify(CtbNotifier* notifier) {
  if (notifier->domain == kCtbShotDomain && notifier->type == kCtbShotReleased) {
    auto* released = dynamic_cast<CtbShotNotifier*>(notifier);
    // Reads the id through the shot pointer, so the shot must still exist when its release is
    // announced.
    if (m_shot != nullptr && released != nullptr && released->ids.count(m_shot->id) != 0) ClearShot();
  } else if (notifier->domain == kCtbDatabaseDomain && notifier->type == 1) {
    // The database deleted its shots before saying so: the slot's shot is gone, not to be touched.
    m_shot = nullptr;
    // With the pointer already null, this drops the picture and updates the owner without writing
    // a placed flag.
    ClearShot();
  }
  if (GetWindow() != nullptr) Invalidate();
}

void CbrevImageSlot::OnPaintPrepare() {
  CtbImage2DView::OnPaintPrepare();
  CtbColor color(128, 128, 128);
  CtbPreferencesKernel::GetInstance().GetPreferences()->Get2DBkColor(color);
  GetDraw()->SetBackgroundColor(color);
}

void CbrevImageSlot::Draw(Ctb2DDraw& draw) {
  CtbImage2DView::Draw(draw);
  CtbKernel* kernel = GetKernel();
  if (m_shot == nullptr || !m_picture || kernel == nullptr || !kernel->IsSelected(m_shot->id)) return;
  const plat::ColorRef c = plat::GetSysColor(plat::kColorHighlight);
  draw.SetPen(CtbPen(2, CtbColor(plat::RedOf(c), plat::GreenOf(c), plat::BlueOf(c))));
  // The far corner is the last pixel, not the size: a 200 x 150 picture passes (199, 149) to be
  // scaled.
  const CtbPoint corner =
      ScalePoint(CtbPoint(m_picture->GetWidth() - 1, m_picture->GetHeight() - 1));
  draw.FrameRect(CtbRect(0, 0, corner.x, corner.y));
}
