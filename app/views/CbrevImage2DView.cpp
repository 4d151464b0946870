/*
 * Adapts the flat image view by overriding its zoom, tool and paint preparation steps, each
 * falling back on or building on the base version.
 */
#include "app/views/CbrevImage2DView.h"

#include "app/views/CbrevToolController.h"

bool CbrevImage2DView::ApplyZoom(bool roundDown) {
  if (quantisedZoom) return CtbImage2DView::ApplyZoom(roundDown);
  SetEffectiveZoom(GetRequestedZoom());
  return true;
}

CbrevToolController* CbrevImage2DView::GetToolController() { return CbrevToolController::GetDocumentController(); }

CtbTool* CbrevImage2DView::GetTool() {
  if (CbrevToolController* controller = GetToolController()) return controller;
  return CtbImage2DView::GetTool();
}

CtbColor CbrevImage2DView::SetBackgroundColor(const CtbColor& color) {
  m_background = color;
  // Until this is set, painting keeps the look's colour; the black in m_background does not count
  // as a choice.
  m_hasBackground = true;
  GetDraw()->SetBackgroundColor(color);
  return color;
}

void CbrevImage2DView::OnPaintPrepare() {
  CtbImage2DView::OnPaintPrepare();
  // The widget's preparation sets the look's colour: the chosen one is set again after it.
  if (m_hasBackground) GetDraw()->SetBackgroundColor(m_background);
}
