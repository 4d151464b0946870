/*
 * Connects the general thumbnail strip to the document: kernel and tool are looked up through the
 * document controller on each call, so the strip holds no pointer that could outlive it. Placed
 * shots are filtered by the flag that the image slots set and clear. The drop target lives exactly
 * between window creation and detaching.
 */
#include "app/views/CbrevImageStrip.h"

#include "app/kernel/CqlkKernel.h"
#include "app/views/CbrevToolController.h"
#include "database/CtbShot.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbPreferencesKernel.h"

CbrevImageStrip::CbrevImageStrip(bool hidePlaced, bool ownWidthCells)
    : m_dropTarget([this](const std::list<CtbString>& files) {
        // Looked up when the files arrive, not when the strip is built; without a suitable kernel
        // the drop is ignored.
        CbrevToolController* controller = GetToolController();
        if (auto* kernel = dynamic_cast<CqlkKernel*>(controller ? controller->GetKernel() : nullptr))
          kernel->LoadImages(files, 0, false);
      }),
      m_hidePlaced(hidePlaced) {
  SetNaturalSize(ownWidthCells);
}

CbrevImageStrip::~CbrevImageStrip() = default;

bool CbrevImageStrip::IsShotShown(int shotId) {
  if (!m_hidePlaced) return true;
  // An id without a shot counts as shown; only a shot known to be placed is hidden.
  CtbShot* shot = GetShot(shotId);
  return shot == nullptr || !shot->IsPlaced();
}

CtbSubKernel* CbrevImageStrip::GetKernel() {
  CbrevToolController* controller = GetToolController();
  return controller ? controller->GetKernel() : nullptr;
}

CtbPreferencesKernel* CbrevImageStrip::GetPreferencesKernel() { return &CtbPreferencesKernel::GetInstance(); }

CbrevToolController* CbrevImageStrip::GetToolController() { return CbrevToolController::GetDocumentController(); }

CtbTool* CbrevImageStrip::GetTool() {
  if (CbrevToolController* controller = GetToolController()) return controller;
  return CtbImageStripView::GetTool();
}

void CbrevImageStrip::OnCreated() {
  CtbImageStripView::OnCreated();
  m_dropTarget.Register(GetWindow());
  Layout();
}

void CbrevImageStrip::OnDetach() {
  // The window is still there: its drop target goes before it does.
  m_dropTarget.Revoke();
  CtbImageStripView::OnDetach();
}
