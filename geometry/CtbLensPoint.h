#pragma once
// An image point relative to the centre of a radial lens mapping, with its radius and the radius's
// odd powers. The mappings of LensMappings.h read the stored powers instead of recomputing them, so
// a point must be made with the powers flag before it is handed to one of them.

#include <cmath>

class CtbLensPoint {
public:
  // The origin. The powers are zero until a Set with the flag fills them.
  CtbLensPoint() = default;
  CtbLensPoint(double x, double y, bool withPowers) { Set(x, y, withPowers); }
  CtbLensPoint(const double xy[2], bool withPowers) { Set(xy[0], xy[1], withPowers); }

  // Moves the point. Without the flag the powers keep the values they held, which then no longer
  // describe the point.
  void Set(double x, double y, bool withPowers) {
    m_x = x;
    m_y = y;
    if (withPowers) {
      const double d = x * x + y * y;
      const double root = std::sqrt(d);
      m_r = root;
      m_r3 = d * root;
      m_r5 = d * m_r3;
      m_r7 = d * d * m_r3;
    }
  }

  double GetX() const { return m_x; }
  double GetY() const { return m_y; }
  double GetR() const { return m_r; }
  double GetR3() const { return m_r3; }
  double GetR5() const { return m_r5; }
  double GetR7() const { return m_r7; }

private:
  double m_x = 0;
  double m_y = 0;
  double m_r = 0;
  double m_r3 = 0;
  double m_r5 = 0;
  double m_r7 = 0;
};
