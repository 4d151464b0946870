#pragma once
// The base of the scrollable 2D views (the image view, the thumbnail strip): a widget with both
// scroll bars, 13 pixels thick. Its client rectangle is the content rectangle (the window less the
// frame on both sides and less the bars); SetViewSize sets the scrollable size, and the bars follow.
// No ancestor's background bitmap is tiled behind it or its descendants.
#include "widgets/CtwWidget.h"

class Ctw2DWidget : public CtwWidget {
 public:
  Ctw2DWidget() { ModifyStyle(0, kCtwHorizontalBar | kCtwVerticalBar | kCtwSmallBars); }
  ~Ctw2DWidget() override = default;

  bool StopsBackgroundSearch() const override { return true; }
};
