#pragma once
// CtbmlRectangle: the "RECT" element, a rectangle in real coordinates under a tracking pattern, a
// tracking area or a render area; "l", "r", "t", "b" always written, unrounded.
#include <string>

#include "markup/CxmlElement.h"

class CxmlFormatter;

class CtbmlRectangle : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrL;
  static const std::string kAttrR;
  static const std::string kAttrT;
  static const std::string kAttrB;

  CtbmlRectangle();
  ~CtbmlRectangle() override;

  void SetLeft(double left) { m_left = left; }
  double GetLeft() const { return m_left; }
  void SetRight(double right) { m_right = right; }
  double GetRight() const { return m_right; }
  void SetTop(double top) { m_top = top; }
  double GetTop() const { return m_top; }
  void SetBottom(double bottom) { m_bottom = bottom; }
  double GetBottom() const { return m_bottom; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  double m_left = 0.0;
  double m_right = 0.0;
  double m_top = 0.0;
  double m_bottom = 0.0;
};
