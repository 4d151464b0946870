#pragma once
// The thumbnail strip of the load pages: the strip view over the application kernel, its events
// going to the document's tool controller (whose select tool selects and drags its thumbnails),
// the thumbnail size read from the process preferences. The strip of the grid page hides the
// shots placed in the grid; the one-row page lists every shot. Files and folders dropped on the
// strip (by another program through the window system) are loaded into the controller's kernel.
#include "app/CbrevDropTarget.h"
#include "widgets/CtbImageStripView.h"

class CbrevToolController;

class CbrevImageStrip : public CtbImageStripView {
 public:
  // ownWidthCells: each cell as wide as its picture; else square cells of the thumbnail size.
  CbrevImageStrip(bool hidePlaced, bool ownWidthCells);
  ~CbrevImageStrip() override;

  // Shots in the grid are not listed while hiding placed shots.
  bool IsShotShown(int shotId) override;
  // The kernel of the document's tool controller.
  CtbSubKernel* GetKernel() override;
  CtbPreferencesKernel* GetPreferencesKernel() override;
  virtual CbrevToolController* GetToolController();
  CtbTool* GetTool() override;

  // Lists the project's shots and takes drops once the window exists.
  void OnCreated() override;
  void OnDetach() override;

  bool GetHidePlaced() const { return m_hidePlaced; }
  CbrevDropTarget& GetDropTarget() { return m_dropTarget; }

 private:
  CbrevDropTarget m_dropTarget;
  bool m_hidePlaced;
};
