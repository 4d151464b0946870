#pragma once
// CtbmlPosition: the "P" element, the 3D position of a locator; "x", "y", "z" always written,
// unrounded.
#include <string>

#include "markup/CxmlElement.h"

class CxmlFormatter;

class CtbmlPosition : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrX;
  static const std::string kAttrY;
  static const std::string kAttrZ;

  CtbmlPosition();
  ~CtbmlPosition() override;

  void SetX(double x) { m_x = x; }
  double GetX() const { return m_x; }
  void SetY(double y) { m_y = y; }
  double GetY() const { return m_y; }
  void SetZ(double z) { m_z = z; }
  double GetZ() const { return m_z; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  double m_x = 0.0;
  double m_y = 0.0;
  double m_z = 0.0;
};
