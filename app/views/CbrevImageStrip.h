#pragma once
// The thumbnail strip of the load pages: the strip view over the application kernel, its events
// going to the document's tool controller (whose select tool selects and drags its thumbnails),
// the thumbnail size read from the process preferences. The strip of the grid page hides the
// shots placed in the grid; the one-row page lists every shot.
#include "widgets/CtbImageStripView.h"

class CbrevToolController;

class CbrevImageStrip : public CtbImageStripView {
 public:
  // ownWidthCells: each cell as wide as its picture; else square cells of the thumbnail size.
  CbrevImageStrip(bool hidePlaced, bool ownWidthCells);
  ~CbrevImageStrip() override = default;

  // Shots in the grid are not listed while hiding placed shots.
  bool IsShotShown(int shotId) override;
  // The kernel of the document's tool controller.
  CtbSubKernel* GetKernel() override;
  CtbPreferencesKernel* GetPreferencesKernel() override;
  virtual CbrevToolController* GetToolController();
  CtbTool* GetTool() override;

  // Lists the project's shots once the window exists.
  void OnCreated() override;

  bool GetHidePlaced() const { return m_hidePlaced; }

 private:
  bool m_hidePlaced;
};
