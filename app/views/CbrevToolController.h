#pragma once
// The one tool controller of the wizard's views. The flat view, the cylinder view, the image slots
// and the thumbnail strip hand it their mouse and key events; it offers each press to its three
// tools, whose matches exclude one another by the kind of view the event comes from:
//   CbrevToolSelect       thumbnails of the strip and the image slots (selection, drag into slots)
//   CbrevToolPan          drags the flat view's image
//   CbrevToolPanCylinder  turns the cylinder view and throws it into a spin
//
// The document owns the controller. The views reach it through the document controller, which
// the document (or a test standing in for it) names while it lives; a view whose controller is
// not named keeps its own widget tool.
#include "ui/CtbToolController.h"

class CtbKernel;

class CbrevToolController : public CtbToolController {
 public:
  // Registers the select, pan and cylinder-pan tools, in that order; the controller owns them.
  // The kernel (not owned) is the one whose shots the select tool selects; null for none.
  explicit CbrevToolController(CtbKernel* kernel = nullptr);
  ~CbrevToolController() override = default;

  CtbKernel* GetKernel() const { return m_kernel; }
  void SetKernel(CtbKernel* kernel) { m_kernel = kernel; }

  // The controller of the live document; null when there is none.
  static CbrevToolController* GetDocumentController();
  // Names it (null: none); the owner clears it before the controller goes.
  static void SetDocumentController(CbrevToolController* controller);

 private:
  CtbKernel* m_kernel;
};
