#pragma once
// The pen of 2D drawing: a plain value. Its style is always 0 in this system; drawing outlines
// every pen as a solid pen inside the figure's rectangle.
#include "image/CtbPixelTypes.h"

class CtbPen {
 public:
  CtbPen() = default;
  CtbPen(int width, const CtbColor& color) : m_width(width), m_color(color) {}
  CtbPen(int style, int width, const CtbColor& color) : m_style(style), m_width(width), m_color(color) {}
  virtual ~CtbPen() = default;
  CtbPen(const CtbPen&) = default;
  CtbPen& operator=(const CtbPen&) = default;

  bool operator==(const CtbPen& o) const {
    return m_style == o.m_style && m_width == o.m_width && m_color == o.m_color;
  }
  bool operator!=(const CtbPen& o) const { return !(*this == o); }
  int GetStyle() const { return m_style; }
  int GetWidth() const { return m_width; }
  const CtbColor& GetColor() const { return m_color; }
  void SetColor(const CtbColor& color) { m_color = color; }

 private:
  int m_style = 0;
  int m_width = 1;  // device pixels
  CtbColor m_color{0, 0, 0};
};
