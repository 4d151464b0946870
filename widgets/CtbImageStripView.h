#pragma once
// The thumbnail strip as a widget: a 2D widget that shows the strip (CtbImageStrip) of the
// project's shots, scrolls over it, hit-tests it for the tools and selects the pictures a rubber
// band meets. The wizard derives its strip from it, naming the kernel and the preferences and
// choosing the shots it shows.
#include <vector>

#include "ui/CtbImageStrip.h"
#include "widgets/Ctw2DWidget.h"

class CtbImageStripView : public Ctw2DWidget, public CtbImageStrip {
 public:
  CtbImageStripView();
  ~CtbImageStripView() override;

  CtxWnd* GetStripWindow() override { return this; }

  // The pane's hit test and rubber band are the strip's.
  int HitTest(const CtbPoint& point, std::vector<int>& ids) override;
  void OnTrackedRect(const CtbRect& rect, CtbToolEvent& event) override;

  // The area: lays out again on resize when laying out automatically, paints on the 2D
  // background colour, draws the strip.
  void OnResize(int width, int height) override;
  void OnPaintBegin() override;
  // The widget's preparation sets the look's face colour as the background: the strip's colour
  // is set again after it.
  void OnPaintPrepare() override;
  void Draw(Ctb2DDraw& draw) override;
};
