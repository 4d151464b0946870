#include "widgets/look/ClfWindowsLAF.h"

#include <algorithm>

#include "ui/Ctb2DDraw.h"
#include "ui/CtwSliderInfo.h"

namespace {
// Edges of a one-pixel ring, drawn as filled strips so that nothing depends on the pen.
void Ring(Ctb2DDraw& draw, const CtbRect& r, const CtbColor& topLeft, const CtbColor& bottomRight) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  draw.FillRectColor(CtbRect(r.left, r.top, r.right - 1, r.top + 1), topLeft);
  draw.FillRectColor(CtbRect(r.left, r.top, r.left + 1, r.bottom - 1), topLeft);
  draw.FillRectColor(CtbRect(r.left, r.bottom - 1, r.right, r.bottom), bottomRight);
  draw.FillRectColor(CtbRect(r.right - 1, r.top, r.right, r.bottom), bottomRight);
}
}  // namespace

CtbColor ClfWindowsLAF::Color(int index) const { return GetLookColor(index); }

void ClfWindowsLAF::Bevel(Ctb2DDraw& draw, const CtbRect& r, int outerTopLeft, int outerBottomRight,
                          int innerTopLeft, int innerBottomRight) {
  Ring(draw, r, Color(outerTopLeft), Color(outerBottomRight));
  Ring(draw, CtbRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), Color(innerTopLeft), Color(innerBottomRight));
}

int ClfWindowsLAF::DrawFrame(Ctb2DDraw& draw, int x, int y, int width, int height, int state) {
  if (state & kStateFlat) return ClfLookAndFeel::DrawFrame(draw, x, y, width, height, state);
  const CtbRect r(x, y, x + width, y + height);
  if (state & kStateSunken) Bevel(draw, r, 17, 18, 19, 20);
  else if (state & kStateRaised) Bevel(draw, r, 19, 20, 17, 18);
  return 2;
}

void ClfWindowsLAF::DrawButtonFrame(Ctb2DDraw& draw, const CtbRect& r, int state) {
  draw.FillRectColor(r, Color(12));
  if (state & kStatePressed) {
    Bevel(draw, r, 20, 20, 19, 19);
    return;
  }
  Bevel(draw, r, 18, 20, 17, 19);
}

void ClfWindowsLAF::DrawScrollArrow(Ctb2DDraw& draw, const CtbRect& r, int direction, int state) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  const bool pressed = (state & kStatePressed) && (state & kStateEnabled);
  if (pressed) {
    // The flat look of a pressed arrow: a shadow ring, the glyph one pixel down and right.
    draw.FillRectColor(r, Color(12));
    Ring(draw, r, Color(19), Color(19));
  } else {
    DrawButtonFrame(draw, r, 0);
  }
  const int shift = pressed ? 1 : 0;
  const int cx = (r.left + r.right) / 2 + shift, cy = (r.top + r.bottom) / 2 + shift;
  const int size = std::max(1, std::min(r.Width(), r.Height()) / 4);
  const CtbColor glyph = Color((state & kStateEnabled) ? 14 : 15);
  // A triangle of rows (or columns) narrowing towards the arrow's point.
  for (int k = 0; k < size; ++k) {
    switch (direction) {
      case 0:  // left
        draw.FillRectColor(CtbRect(cx - size / 2 + k, cy - k, cx - size / 2 + k + 1, cy + k + 1), glyph);
        break;
      case 2:  // right
        draw.FillRectColor(CtbRect(cx + size / 2 - k, cy - k, cx + size / 2 - k + 1, cy + k + 1), glyph);
        break;
      case 1:  // up
        draw.FillRectColor(CtbRect(cx - k, cy - size / 2 + k, cx + k + 1, cy - size / 2 + k + 1), glyph);
        break;
      default:  // down
        draw.FillRectColor(CtbRect(cx - k, cy + size / 2 - k, cx + k + 1, cy + size / 2 - k + 1), glyph);
        break;
    }
  }
}

void ClfWindowsLAF::DrawScrollTrack(Ctb2DDraw& draw, const CtbRect& first, const CtbRect& second, int,
                                    const CtwSliderInfo&, bool secondPressed) {
  if (first.Width() > 0 && first.Height() > 0) draw.FillRectColor(first, Color(25));
  if (second.Width() > 0 && second.Height() > 0) draw.FillRectColor(second, Color(secondPressed ? 20 : 25));
}

void ClfWindowsLAF::DrawScrollThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                                    const CtwSliderInfo&) {
  if (!(state & kStateEnabled)) return;
  DrawButtonFrame(draw, CtbRect(x, y, x + width, y + height), kStateFace | kStateEnabled);
}
