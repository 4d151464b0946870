#pragma once
// The wizard's flat view of a panorama: the image view, its events going to the document's tool
// controller (the pan tool drags the image), with zoom steps that can be switched off so that any
// zoom factor is shown exactly, and a background colour of its own choosing.
#include "image/CtbPixelTypes.h"
#include "widgets/CtbImage2DView.h"

class CbrevToolController;

class CbrevImage2DView : public CtbImage2DView {
 public:
  CbrevImage2DView() = default;
  ~CbrevImage2DView() override = default;

  // With quantised zoom the image view's steps; without, the requested zoom exactly (true).
  bool ApplyZoom(bool roundDown) override;
  // The document's controller; null when there is none.
  virtual CbrevToolController* GetToolController();
  CtbTool* GetTool() override;

  // The colour around and behind the image from now on; returns it.
  virtual CtbColor SetBackgroundColor(const CtbColor& color);
  void OnPaintPrepare() override;

  // On by default; the progress previews turn it off.
  bool quantisedZoom = true;

 private:
  bool m_hasBackground = false;
  CtbColor m_background{0, 0, 0};
};
