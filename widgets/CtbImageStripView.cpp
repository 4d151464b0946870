/*
 * Connects the 2D widget to the strip it also inherits: hit tests, rubber-band rectangles, resizes
 * and drawing are each handed straight to the strip's own methods.
 */
#include "widgets/CtbImageStripView.h"

#include "ui/Ctb2DDraw.h"

CtbImageStripView::CtbImageStripView() = default;

CtbImageStripView::~CtbImageStripView() { ClearThumbnails(false); }

int CtbImageStripView::HitTest(const CtbPoint& point, std::vector<int>& ids) { return HitStrip(point, ids); }

// The event is ignored, so the rectangle alone decides the selection.
void CtbImageStripView::OnTrackedRect(const CtbRect& rect, CtbToolEvent&) { SelectInRect(rect); }

void CtbImageStripView::OnResize(int, int) { OnStripResized(); }

void CtbImageStripView::OnPaintBegin() { GetDraw()->SetBackgroundColor(GetBackgroundColor()); }

void CtbImageStripView::OnPaintPrepare() {
  Ctw2DWidget::OnPaintPrepare();
  GetDraw()->SetBackgroundColor(GetBackgroundColor());
}

void CtbImageStripView::Draw(Ctb2DDraw& draw) { DrawStrip(draw); }
