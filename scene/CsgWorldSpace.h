#pragma once
// The project's reference coordinate system: it names, by locator element id, the locators that give
// an origin, two axis directions and a reference distance with its real-world length, and it carries a
// small axis gizmo (origin, three unit axis ends and the two ends of the reference distance) that can
// be drawn and picked. The project reader keeps a world space only when its references are valid.
//
// The six gizmo points are owned and keep their identity, so the lock and hot-point pointers stay
// meaningful while the points move. The world space starts hidden.
#include <array>

#include "scene/CsgTransformed.h"

class CsgManipulatorMaterial;

class CsgWorldSpace : public CsgTransformed {
 public:
  CsgWorldSpace();
  ~CsgWorldSpace() override = default;

  void SetOrigin(const CtbVect3<double>& p) { origin_ = p; }
  void SetXAxisPoint(const CtbVect3<double>& p) { xAxisPoint_ = p; }
  void SetYAxisPoint(const CtbVect3<double>& p) { yAxisPoint_ = p; }
  void SetZAxisPoint(const CtbVect3<double>& p) { zAxisPoint_ = p; }
  void SetScalePointA(const CtbVect3<double>& p) { scalePointA_ = p; }
  void SetScalePointB(const CtbVect3<double>& p) { scalePointB_ = p; }
  const CtbVect3<double>& GetOrigin() const { return origin_; }
  const CtbVect3<double>& GetXAxisPoint() const { return xAxisPoint_; }
  const CtbVect3<double>& GetYAxisPoint() const { return yAxisPoint_; }
  const CtbVect3<double>& GetZAxisPoint() const { return zAxisPoint_; }
  const CtbVect3<double>& GetScalePointA() const { return scalePointA_; }
  const CtbVect3<double>& GetScalePointB() const { return scalePointB_; }
  // The six points in picking order: origin, x, y, z, A, B.
  const std::array<CtbVect3<double>*, 6>& GetPoints() const { return points_; }
  // The point the last pick found, or null.
  const CtbVect3<double>* GetHotPoint() const { return hotPoint_; }

  // Drawn only with a manipulator material and while visible: the axes and the scale segment, each
  // once stippled through hidden surfaces and once depth-tested, the axes 50 pixels long on screen.
  void Draw(CsgDrawContext& context, CsgMaterial* material) override;
  // The first gizmo point within the pick radius (or inside the rectangle) becomes the hot point.
  bool PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned* mode, void* extra) override;
  bool PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit, const unsigned* mode,
                   void* extra) override;
  void DrawAxes(const CsgManipulatorMaterial& material);
  void DrawScale(const CsgManipulatorMaterial& material);
  // Axis ends labelled as locked.
  void SetLocks(CtbVect3<double>* lock1, CtbVect3<double>* lock2) {
    lock1_ = lock1;
    lock2_ = lock2;
  }

  // Every reference set, and the two axis locators, the two axis kinds and the two distance ends
  // distinct, with the origin locator differing from both axis locators.
  bool HasValidReferences() const;
  // The id is one of the five locator references (the axis kinds are not compared).
  bool UsesReference(int id) const;

  // Only lengths above 0 are kept.
  void SetScale(double scale);
  double GetScale() const { return scale_; }
  void MultiplyUnit(double factor) { unit_ *= factor; }
  double GetUnit() const { return unit_; }
  // The distance between the two scale points.
  double GetScaleLength() const;

  // Transform back to its defaults, locks and hot point cleared, every reference -1; answers -1.
  int Reset();

  // Locator references, read and written directly by the project reader and writer. Axis kinds are
  // 1 x, 2 y, 3 z.
  int originLocatorId = -1;
  int firstAxisLocatorId = -1;
  int secondAxisLocatorId = -1;
  int firstAxisKind = -1;
  int secondAxisKind = -1;
  int distanceLocatorIdA = -1;
  int distanceLocatorIdB = -1;

 private:
  CtbVect3<double> origin_{0, 0, 0};
  CtbVect3<double> xAxisPoint_{1, 0, 0};
  CtbVect3<double> yAxisPoint_{0, 1, 0};
  CtbVect3<double> zAxisPoint_{0, 0, 1};
  CtbVect3<double> scalePointA_{1, 1, 1};
  CtbVect3<double> scalePointB_{2, 1, 1};
  std::array<CtbVect3<double>*, 6> points_;
  // Axis ends shown as locked in the labels; nothing sets them yet.
  CtbVect3<double>* lock1_ = nullptr;
  CtbVect3<double>* lock2_ = nullptr;
  CtbVect3<double>* hotPoint_ = nullptr;
  double scale_ = 1.0;
  double unit_ = 1.0;
};
