#pragma once
// The six faces of a cube panorama seen from one shot's camera, and the cutting of a closed outline
// of directions (a hot spot) into one 2-D outline per face.
//
// Faces are numbered as the renderers number them: 2 front, 3 right, 4 back, 5 left, 6 top,
// 7 bottom. Each face has a fixed rotation F; the face camera is the shot's camera with its rotation
// R replaced by F R. When an outline passes from one face to the next it is cut where it crosses the
// border the two faces share, the crossing is added to both outlines, and where a face outline jumps
// from one border of the square to another the square's corner between them is added, so that each
// face outline stays a closed region of that face.
//
// The outline store (the hot spot's six face polygons) belongs to the project database; this side
// declares only what it appends to it.
#include <array>

#include "core/CtbVect2.h"
#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"

namespace cube_faces {

constexpr int kFirstFace = 2;
constexpr int kLastFace = 7;
constexpr int kFaceCount = 6;

// Edge codes: where face B lies as seen from face A (image x to the right, y down).
constexpr int kSameFace = 2;
constexpr int kRightEdge = 3;
constexpr int kOppositeFace = 4;
constexpr int kLeftEdge = 5;
constexpr int kTopEdge = 6;
constexpr int kBottomEdge = 7;

// The fixed rotation of a face; the identity (the front face) for any number other than 3 to 7.
CtbMatrix33 FaceRotation(int face);

// The shot's camera turned towards the face: rotation F R, every other value as in the record.
CtbDisto1Camera FaceCamera(int face, const CtbCameraParameters& parameters);

// The face camera's projection of a direction from the panorama's centre (distortion and intrinsics
// included).
CtbVect2<double> FaceProject(const CtbVect3<double>& direction, int face,
                             const CtbCameraParameters& parameters);

// The edge code of face B seen from face A; -1 when either is not a face.
int FaceRelation(int a, int b);

// The world rays through the two image corners that bound the edge of the face named by the code.
// Codes 2 and 4 name no edge: false and the rays untouched.
bool FaceEdgeRays(int face, int edgeCode, const CtbCameraParameters& parameters, int width,
                  int height, CtbVect3<double>& r1, CtbVect3<double>& r2);

// Coordinates within 1e-10 of a border of the width x height square are put on it.
CtbVect2<double> SnapToFace(const CtbVect2<double>& point, int width, int height);

// The first face, in the order 2 to 7, whose camera sees the direction in front of it (z >= 0)
// and projects it inside [0, width] x [0, height], borders included; 0 when none does.
int FaceOfDirection(const CtbCameraParameters& parameters, const CtbVect3<double>& direction, int width,
                    int height);

// The point of the line through r1 and r2 that lies in the plane through z, p0 and p1. A line
// parallel to that plane has no such point: false and the point untouched.
bool CrossingPoint(const CtbVect3<double>& r1, const CtbVect3<double>& r2, const CtbVect3<double>& p0,
                   const CtbVect3<double>& z, const CtbVect3<double>& p1, CtbVect3<double>& point);

// Where the outline points of each face go: the project database's face polygons.
class FaceOutlineSink_Itf {
 public:
  virtual ~FaceOutlineSink_Itf() = default;
  // Appends an integer-valued point to the outline of the face (2 to 7).
  virtual void AppendFaceNode(int face, const CtbVect2<double>& point) = 0;
};

// The state of one outline being cut onto the faces: the store of the face outlines and, per face,
// the last point added ((0, 0) meaning none yet).
class CubeFaceOutliner {
 public:
  CubeFaceOutliner(FaceOutlineSink_Itf& sink, const CtbCameraParameters& parameters, int width,
                   int height);

  // Forgets every face's last point.
  void Reset();

  // Truncates both coordinates towards zero and appends the point to the face's outline.
  void AppendFacePoint(int face, double x, double y);

  // Adds a point on a face; where the outline jumps from one border of the face to another, the
  // corner between them is added too, before the point (after = true) or after it (after = false).
  void AddFacePoint(const CtbVect2<double>& point, int face, bool after);

  // Called for consecutive outline directions on different faces: adds the border crossings to the
  // outlines of the faces they separate, through a third face when the edge passes over one.
  void SplitEdgeAtFaces(const CtbVect3<double>& p0, int faceA, const CtbVect3<double>& p1, int faceB);

  CtbVect2<double> LastPoint(int face) const;
  void SetLastPoint(int face, const CtbVect2<double>& point);

 private:
  bool InsideFace(const CtbVect2<double>& point) const;
  // The crossing of the plane through the centre, p0 and p1 with the border of `face` named by
  // `edgeCode`; false when the border is undefined or parallel to the plane.
  bool BorderCrossing(int face, int edgeCode, const CtbVect3<double>& p0, const CtbVect3<double>& p1,
                      CtbVect3<double>& crossing) const;

  FaceOutlineSink_Itf& sink_;
  CtbCameraParameters parameters_;
  int width_;
  int height_;
  std::array<CtbVect2<double>, kFaceCount> lastPoints_{};
};

}  // namespace cube_faces
