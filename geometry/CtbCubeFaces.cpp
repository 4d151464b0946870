#include "geometry/CtbCubeFaces.h"

#include <cmath>

namespace cube_faces {
namespace {

constexpr double kSnapTolerance = 1e-10;

// Rows of FaceRelation: the edge code of face B (columns 2 to 7) seen from face A (rows 2 to 7).
constexpr int kRelations[kFaceCount][kFaceCount] = {
    {2, 3, 4, 5, 6, 7},  // front
    {5, 2, 3, 4, 6, 7},  // right
    {4, 5, 2, 3, 6, 7},  // back
    {3, 4, 5, 2, 6, 7},  // left
    {7, 3, 6, 5, 2, 4},  // top
    {6, 3, 7, 5, 4, 2},  // bottom
};

bool IsFace(int face) { return face >= kFirstFace && face <= kLastFace; }

CtbVect3<double> FaceDirection(int face, const CtbMatrix33& rotation, const CtbVect3<double>& direction) {
  return (FaceRotation(face) * rotation).MultVect(direction);
}

}  // namespace

CtbMatrix33 FaceRotation(int face) {
  switch (face) {
    case 3: return CtbMatrix33(0, 0, -1, 0, 1, 0, 1, 0, 0);
    case 4: return CtbMatrix33(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    case 5: return CtbMatrix33(0, 0, 1, 0, 1, 0, -1, 0, 0);
    case 6: return CtbMatrix33(1, 0, 0, 0, 0, 1, 0, -1, 0);
    case 7: return CtbMatrix33(1, 0, 0, 0, 0, -1, 0, 1, 0);
    default: return CtbMatrix33::Identity();
  }
}

CtbDisto1Camera FaceCamera(int face, const CtbCameraParameters& parameters) {
  CtbCameraParameters turned = parameters;
  turned.rotation = FaceRotation(face) * parameters.rotation;
  return turned.GetCamera();
}

CtbVect2<double> FaceProject(const CtbVect3<double>& direction, int face,
                             const CtbCameraParameters& parameters) {
  const CtbDisto1Camera camera = FaceCamera(face, parameters);
  return camera.ProjectFromCamera(FaceDirection(face, parameters.rotation, direction));
}

int FaceRelation(int a, int b) {
  if (!IsFace(a) || !IsFace(b)) return -1;
  return kRelations[a - kFirstFace][b - kFirstFace];
}

bool FaceEdgeRays(int face, int edgeCode, const CtbCameraParameters& parameters, int width,
                  int height, CtbVect3<double>& r1, CtbVect3<double>& r2) {
  const double w = width;
  const double h = height;
  CtbVect2<double> a;
  CtbVect2<double> b;
  switch (edgeCode) {
    case kRightEdge: a = {w, 0}; b = {w, h}; break;
    case kLeftEdge: a = {0, 0}; b = {0, h}; break;
    case kTopEdge: a = {0, 0}; b = {w, 0}; break;
    case kBottomEdge: a = {0, h}; b = {w, h}; break;
    default: return false;
  }
  const CtbDisto1Camera camera = FaceCamera(face, parameters);
  r1 = CtbDisto1Camera::PixelToWorldRay(camera, a);
  r2 = CtbDisto1Camera::PixelToWorldRay(camera, b);
  return true;
}

CtbVect2<double> SnapToFace(const CtbVect2<double>& point, int width, int height) {
  CtbVect2<double> snapped = point;
  if (std::fabs(snapped.x) < kSnapTolerance) snapped.x = 0;
  if (std::fabs(snapped.y) < kSnapTolerance) snapped.y = 0;
  if (std::fabs(snapped.x - width) < kSnapTolerance) snapped.x = width;
  if (std::fabs(snapped.y - height) < kSnapTolerance) snapped.y = height;
  return snapped;
}

int FaceOfDirection(const CtbCameraParameters& parameters, const CtbVect3<double>& direction, int width,
                    int height) {
  for (int face = kFirstFace; face <= kLastFace; ++face) {
    const CtbVect3<double> turned = FaceDirection(face, parameters.rotation, direction);
    if (turned.z < 0) continue;
    const CtbVect2<double> p = FaceCamera(face, parameters).ProjectFromCamera(turned);
    if (p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height) return face;
  }
  return 0;
}

bool CrossingPoint(const CtbVect3<double>& r1, const CtbVect3<double>& r2, const CtbVect3<double>& p0,
                   const CtbVect3<double>& z, const CtbVect3<double>& p1, CtbVect3<double>& point) {
  const CtbVect3<double> normal = (p0 - z).Cross(p1 - z);
  const double denominator = normal.Dot(r2 - r1);
  const double numerator = normal.Dot(p0 - r1);
  if (denominator == 0 || !std::isfinite(numerator / denominator)) return false;
  point = r1 + (r2 - r1) * (numerator / denominator);
  return true;
}

CubeFaceOutliner::CubeFaceOutliner(FaceOutlineSink_Itf& sink, const CtbCameraParameters& parameters,
                                   int width, int height)
    : sink_(sink), parameters_(parameters), width_(width), height_(height) {}

void CubeFaceOutliner::Reset() { lastPoints_.fill(CtbVect2<double>{0, 0}); }

CtbVect2<double> CubeFaceOutliner::LastPoint(int face) const {
  return IsFace(face) ? lastPoints_[face - kFirstFace] : CtbVect2<double>{0, 0};
}

void CubeFaceOutliner::SetLastPoint(int face, const CtbVect2<double>& point) {
  if (IsFace(face)) lastPoints_[face - kFirstFace] = point;
}

void CubeFaceOutliner::AppendFacePoint(int face, double x, double y) {
  if (!IsFace(face)) return;
  sink_.AppendFaceNode(face, CtbVect2<double>{std::trunc(x), std::trunc(y)});
}

void CubeFaceOutliner::AddFacePoint(const CtbVect2<double>& point, int face, bool after) {
  if (!IsFace(face)) return;
  const double x = point.x;
  const double y = point.y;
  if (!after) AppendFacePoint(face, x, y);

  const CtbVect2<double> last = LastPoint(face);
  const bool hasLast = !(last.x == 0 && last.y == 0);
  if (hasLast && std::fabs(x - last.x) > kSnapTolerance && std::fabs(y - last.y) > kSnapTolerance) {
    // The outline jumps from one border to another: the corner between them keeps the face region
    // closed. The borders are tested in this order, a later one deciding; a point on no border adds
    // no corner.
    bool onBorder = false;
    CtbVect2<double> corner;
    if (y == 0) { corner = {x < last.x ? double(width_) : 0.0, 0.0}; onBorder = true; }
    if (y == height_) { corner = {x < last.x ? double(width_) : 0.0, double(height_)}; onBorder = true; }
    if (x == 0) { corner = {0.0, y < last.y ? double(height_) : 0.0}; onBorder = true; }
    if (x == width_) { corner = {double(width_), y < last.y ? double(height_) : 0.0}; onBorder = true; }
    if (onBorder) AppendFacePoint(face, corner.x, corner.y);
  }

  if (after) AppendFacePoint(face, x, y);
  SetLastPoint(face, point);
}

bool CubeFaceOutliner::InsideFace(const CtbVect2<double>& point) const {
  return point.x >= 0 && point.x <= width_ && point.y >= 0 && point.y <= height_;
}

bool CubeFaceOutliner::BorderCrossing(int face, int edgeCode, const CtbVect3<double>& p0,
                                      const CtbVect3<double>& p1, CtbVect3<double>& crossing) const {
  CtbVect3<double> r1;
  CtbVect3<double> r2;
  if (!FaceEdgeRays(face, edgeCode, parameters_, width_, height_, r1, r2)) return false;
  return CrossingPoint(r1, r2, p0, CtbVect3<double>(0, 0, 0), p1, crossing);
}

void CubeFaceOutliner::SplitEdgeAtFaces(const CtbVect3<double>& p0, int faceA, const CtbVect3<double>& p1,
                                        int faceB) {
  if (!IsFace(faceA) || !IsFace(faceB)) return;
  const auto project = [this](const CtbVect3<double>& v, int face) {
    return SnapToFace(FaceProject(v, face, parameters_), width_, height_);
  };

  // Where the edge leaves A through the border A shares with B. Opposite faces share no border:
  // the edge then always passes over a third face, found from the middle of the arc.
  CtbVect3<double> crossing;
  bool crossesShared = BorderCrossing(faceA, FaceRelation(faceA, faceB), p0, p1, crossing);
  CtbVect2<double> a;
  if (crossesShared) a = project(crossing, faceA);

  if (!crossesShared || !InsideFace(a)) {
    CtbVect3<double> probe = crossing;
    if (!crossesShared) {
      // The middle of the arc: the sum of the two directions made unit, so that a longer vector
      // does not pull it towards its own end.
      const double l0 = std::sqrt(p0.Dot(p0));
      const double l1 = std::sqrt(p1.Dot(p1));
      if (!(l0 > 0) || !(l1 > 0)) return;
      probe = p0 * (1.0 / l0) + p1 * (1.0 / l1);
      if (probe.Dot(probe) == 0) return;  // opposite directions: the arc is not defined
    }
    const int third = FaceOfDirection(parameters_, probe, width_, height_);
    if (third == 0 || third == faceA || third == faceB) {
      if (!crossesShared) return;
    } else {
      // The crossings of the borders A-G and G-B both lie on the third face's outline too.
      CtbVect3<double> leaving;
      CtbVect3<double> entering;
      if (!BorderCrossing(faceA, FaceRelation(faceA, third), p0, p1, leaving) ||
          !BorderCrossing(faceB, FaceRelation(faceB, third), p0, p1, entering)) {
        return;
      }
      AddFacePoint(project(leaving, third), third, true);
      a = project(leaving, faceA);
      AddFacePoint(project(entering, third), third, false);
      AddFacePoint(a, faceA, false);
      AddFacePoint(project(entering, faceB), faceB, true);
      return;
    }
  }

  AddFacePoint(a, faceA, false);
  AddFacePoint(project(crossing, faceB), faceB, true);
}

}  // namespace cube_faces
