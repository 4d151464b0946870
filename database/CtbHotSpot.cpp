#include "database/CtbHotSpot.h"

#include <cmath>

#include "geometry/CtbCameraParameters.h"

namespace {
bool IsFace(int face) { return face >= cube_faces::kFirstFace && face <= cube_faces::kLastFace; }
}  // namespace

CtbHotSpot& CtbHotSpot::operator=(const CtbHotSpot& other) {
  if (this == &other) return *this;
  CtbPolygon3D::operator=(other);
  url_ = other.url_;
  addressType = other.addressType;
  description_ = other.description_;
  facePolygons_ = other.facePolygons_;
  lastFacePoints_ = other.lastFacePoints_;
  return *this;
}

const CtbPolygon2D* CtbHotSpot::GetFacePolygon(int face) const {
  return IsFace(face) ? &facePolygons_[face - kFirstFace] : nullptr;
}

CtbVect2<double> CtbHotSpot::GetLastFacePoint(int face) const {
  return IsFace(face) ? lastFacePoints_[face - kFirstFace] : CtbVect2<double>{0, 0};
}

void CtbHotSpot::AppendFaceNode(int face, const CtbVect2<double>& point) {
  if (IsFace(face)) facePolygons_[face - kFirstFace].AppendNode(point);
}

int CtbHotSpot::FindCubeFace(const CtbCameraParameters& parameters, const CtbVect3<double>& direction,
                             int faceWidth, int faceHeight) {
  return cube_faces::FaceOfDirection(parameters, direction, faceWidth, faceHeight);
}

CtbVect3<double> CtbHotSpot::IntersectEdgePlane(const CtbVect3<double>& a, const CtbVect3<double>& b,
                                                const CtbVect3<double>& p1, const CtbVect3<double>& p2,
                                                const CtbVect3<double>& p3) {
  CtbVect3<double> point;
  if (!cube_faces::CrossingPoint(a, b, p2, p1, p3, point)) return {};
  const double length = std::sqrt(point.Dot(point));
  if (!(length > 0)) return {};
  return point * (1.0 / length);
}

void CtbHotSpot::ComputeCubeFaces(int faceWidth, int faceHeight, const CtbCameraParameters& parameters,
                                  int fillValue) {
  for (CtbPolygon2D& polygon : facePolygons_) polygon.ClearNodes();
  lastFacePoints_.fill(CtbVect2<double>{0, 0});

  cube_faces::CubeFaceOutliner outliner(*this, parameters, faceWidth, faceHeight);
  outliner.Reset();
  const int count = GetNodeCount();
  for (int i = 0; i < count; ++i) {
    const CtbVect3<double>& a = GetNode(i);
    const CtbVect3<double>& b = GetNode((i + 1) % count);
    const int faceA = FindCubeFace(parameters, a, faceWidth, faceHeight);
    const int faceB = FindCubeFace(parameters, b, faceWidth, faceHeight);
    if (faceA != 0) {
      const CtbVect2<double> q =
          cube_faces::SnapToFace(cube_faces::FaceProject(a, faceA, parameters), faceWidth, faceHeight);
      // Points inside a face are appended as they are; the face's last point stays the last border
      // crossing, from which the outliner decides which corners close the face's region.
      outliner.AppendFacePoint(faceA, q.x, q.y);
    }
    if (faceA != faceB) outliner.SplitEdgeAtFaces(a, faceA, b, faceB);
  }

  for (int face = kFirstFace; face < kFirstFace + kFaceCount; ++face) {
    lastFacePoints_[face - kFirstFace] = outliner.LastPoint(face);
    facePolygons_[face - kFirstFace].SetFillValue(fillValue);
  }
  SetFillValue(fillValue);
}
