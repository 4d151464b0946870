/*
 * Registers the three tools with the controller and keeps one process-wide pointer through which
 * views find the document's controller; the pointer does not own it, so it must be cleared before
 * the controller is destroyed.
 */
#include "app/views/CbrevToolController.h"

#include "app/views/CbrevTool.h"
#include "app/views/CbrevToolSelect.h"


namespace {
CbrevToolController* g_documentController = nullptr;
}  // namespace

CbrevToolController::CbrevToolController(CtbKernel* kernel) : m_kernel(kernel) {
  RegisterToolType(new CbrevToolSelect());
  RegisterToolType(new CbrevToolPan());
  RegisterToolType(new CbrevToolPanCylinder());
}

CbrevToolController* CbrevToolController::GetDocumentController() { return g_documentController; }

void CbrevToolController::SetDocumentController(CbrevToolController* controller) {
  g_documentController = controller;
}
