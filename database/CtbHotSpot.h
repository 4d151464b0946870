#pragma once
// A clickable region of the published panorama: a polygon of directions with a link (an address, a
// description, a target and an optional view), and its outline cut onto the six faces of a cube
// panorama. Faces are numbered 2 to 7: front, right, back, left, up, down.
#include <array>

#include "core/CtbString.h"
#include "core/CtbVect2.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbPolygon3D.h"
#include "geometry/CtbCubeFaces.h"

class CtbHotSpot : public CtbPolygon3D, private cube_faces::FaceOutlineSink_Itf {
 public:
  enum AddressType { kAddressNone = 0, kAddressHttp = 1, kAddressFtp = 2, kAddressMail = 3, kAddressOther = 4 };
  enum TargetKind { kTargetNone = 0, kTargetSame = 1, kTargetNew = 2, kTargetName = 3, kTargetPlug = 4,
                    kTargetPlay = 5 };
  static constexpr int kFirstFace = cube_faces::kFirstFace;
  static constexpr int kFaceCount = cube_faces::kFaceCount;

  CtbHotSpot() = default;
  // A full copy, link and view included.
  CtbHotSpot(const CtbHotSpot&) = default;
  // The editor's undo copies: the polygon, the address and description and the face outlines; the
  // target, the flags and the view of this hot spot stay.
  CtbHotSpot& operator=(const CtbHotSpot& other);
  ~CtbHotSpot() override = default;

  CtbString GetUrl() const { return url_; }
  void SetUrl(const CtbString& url) { url_ = url; }
  CtbString GetDescription() const { return description_; }
  void SetDescription(const CtbString& description) { description_ = description; }
  CtbString GetTarget() const { return targetName_; }
  void SetTarget(const CtbString& name) { targetName_ = name; }
  int GetTargetKind() const { return targetKind_; }
  void SetTargetKind(int kind) { targetKind_ = kind; }
  bool IsViewLink() const { return viewLink_; }
  void SetViewLink(bool link) { viewLink_ = link; }
  bool GetViewFlag() const { return viewFlag_; }
  void SetViewFlag(bool flag) { viewFlag_ = flag; }
  int GetViewPan() const { return pan_; }
  void SetViewPan(int pan) { pan_ = pan; }
  int GetViewTilt() const { return tilt_; }
  void SetViewTilt(int tilt) { tilt_ = tilt; }
  int GetViewFov() const { return fov_; }
  void SetViewFov(int fov) { fov_ = fov; }

  int addressType = kAddressHttp;

  // Rebuilds the six face outlines for faces of the given size seen from the camera, and gives them
  // and the hot spot the fill value.
  void ComputeCubeFaces(int faceWidth, int faceHeight, const CtbCameraParameters& parameters, int fillValue);
  // The outline on face 2 to 7; null for any other number.
  const CtbPolygon2D* GetFacePolygon(int face) const;
  CtbVect2<double> GetLastFacePoint(int face) const;

  // The face 2 to 7 that shows the direction, or 0.
  static int FindCubeFace(const CtbCameraParameters& parameters, const CtbVect3<double>& direction, int faceWidth,
                          int faceHeight);
  // The unit vector through the point where the line AB meets the plane through P1, P2 and P3; the
  // zero vector when the line runs parallel to the plane.
  static CtbVect3<double> IntersectEdgePlane(const CtbVect3<double>& a, const CtbVect3<double>& b,
                                             const CtbVect3<double>& p1, const CtbVect3<double>& p2,
                                             const CtbVect3<double>& p3);

 private:
  void AppendFaceNode(int face, const CtbVect2<double>& point) override;

  CtbString url_;
  int targetKind_ = kTargetSame;
  CtbString description_;
  CtbString targetName_;
  bool viewFlag_ = false;
  bool viewLink_ = false;
  int pan_ = 0;
  int tilt_ = 0;
  int fov_ = 0;
  std::array<CtbPolygon2D, kFaceCount> facePolygons_{};
  std::array<CtbVect2<double>, kFaceCount> lastFacePoints_{};
};
