#pragma once
// The look that follows the Windows theme. No theme library exists here, so every part is drawn
// the classic way: bevels in the system colours, arrows on raised buttons, tracks in the light
// colour. Only the frames and the scroll-bar parts are drawn by this look so far; the other parts
// keep the base drawing.
#include "ui/ClfLookAndFeel.h"

class ClfWindowsLAF : public ClfLookAndFeel {
 public:
  ClfWindowsLAF() = default;
  ~ClfWindowsLAF() override = default;

  // Flat frames as the base; sunken and raised frames as two-pixel bevels.
  int DrawFrame(Ctb2DDraw& draw, int x, int y, int width, int height, int state) override;
  void DrawScrollArrow(Ctb2DDraw& draw, const CtbRect& rect, int direction, int state) override;
  void DrawScrollTrack(Ctb2DDraw& draw, const CtbRect& first, const CtbRect& second, int state,
                       const CtwSliderInfo& bar, bool secondPressed) override;
  void DrawScrollThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                       const CtwSliderInfo& bar) override;
  // A raised button face (the thumb and the arrows stand on it).
  void DrawButtonFrame(Ctb2DDraw& draw, const CtbRect& rect, int state);

 private:
  // Two one-pixel rings: outer top-left, outer bottom-right, inner top-left, inner bottom-right.
  void Bevel(Ctb2DDraw& draw, const CtbRect& rect, int outerTopLeft, int outerBottomRight, int innerTopLeft,
             int innerBottomRight);
  CtbColor Color(int index) const;
};
