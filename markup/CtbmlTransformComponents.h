#pragma once
// The eight transform components of the markup: "T" translation, "R" rotation (degrees about x, y
// and z), "S" scaling, "RP" rotation pivot, "RPC" rotation-pivot compensation, "RA" rotation axes
// (degrees), "SP" scaling pivot and "SPC" scaling-pivot compensation. Each holds three reals that
// share one default (1 for scaling, 0 for the others); a component is written with only the values
// that differ from it, and left out entirely when all three equal it.
#include <string>

#include "markup/CxmlElement.h"

class CxmlFormatter;

class CtbmlVectorComponent : public CxmlElement {
 public:
  static const std::string kAttrX;
  static const std::string kAttrY;
  static const std::string kAttrZ;

  void SetX(double x) { m_x = x; }
  double GetX() const { return m_x; }
  void SetY(double y) { m_y = y; }
  double GetY() const { return m_y; }
  void SetZ(double z) { m_z = z; }
  double GetZ() const { return m_z; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 protected:
  CtbmlVectorComponent(const std::string& tag, double defaultValue);

 private:
  double m_default;
  double m_x;
  double m_y;
  double m_z;
};

class CtbmlTranslation : public CtbmlVectorComponent {
 public:
  static const std::string kTag;
  CtbmlTranslation() : CtbmlVectorComponent(kTag, 0.0) {}
};

class CtbmlRotation : public CtbmlVectorComponent {
 public:
  static const std::string kTag;
  CtbmlRotation() : CtbmlVectorComponent(kTag, 0.0) {}
};

class CtbmlScaling : public CtbmlVectorComponent {
 public:
  static const std::string kTag;
  CtbmlScaling() : CtbmlVectorComponent(kTag, 1.0) {}
};

class CtbmlRotationPivot : public CtbmlVectorComponent {
 public:
  static const std::string kTag;
  CtbmlRotationPivot() : CtbmlVectorComponent(kTag, 0.0) {}
};

class CtbmlRotationCompensation : public CtbmlVectorComponent {
 public:
  static const std::string kTag;
  CtbmlRotationCompensation() : CtbmlVectorComponent(kTag, 0.0) {}
};

class CtbmlRotationAxis : public CtbmlVectorComponent {
 public:
  static const std::string kTag;
  CtbmlRotationAxis() : CtbmlVectorComponent(kTag, 0.0) {}
};

class CtbmlScalingPivot : public CtbmlVectorComponent {
 public:
  static const std::string kTag;
  CtbmlScalingPivot() : CtbmlVectorComponent(kTag, 0.0) {}
};

class CtbmlScalingCompensation : public CtbmlVectorComponent {
 public:
  static const std::string kTag;
  CtbmlScalingCompensation() : CtbmlVectorComponent(kTag, 0.0) {}
};
