#pragma once
// The brush of 2D drawing: a plain value. Styles: 0 solid, 1 backward-diagonal hatch, 2
// forward-diagonal hatch, 3 the 8 x 8 checkerboard (drawn in the device's text and background
// colours, whatever the brush's own colour).
#include "image/CtbPixelTypes.h"

class CtbBrush {
 public:
  enum : int { kSolid = 0, kBackwardHatch = 1, kForwardHatch = 2, kCheckerboard = 3 };

  CtbBrush() = default;
  explicit CtbBrush(const CtbColor& color, int style = kSolid) : m_color(color), m_style(style) {}
  virtual ~CtbBrush() = default;
  CtbBrush(const CtbBrush&) = default;
  CtbBrush& operator=(const CtbBrush&) = default;

  bool operator==(const CtbBrush& o) const { return m_color == o.m_color && m_style == o.m_style; }
  bool operator!=(const CtbBrush& o) const { return !(*this == o); }
  const CtbColor& GetColor() const { return m_color; }
  int GetStyle() const { return m_style; }

 private:
  CtbColor m_color{0, 0, 0};
  int m_style = kSolid;
};
