#pragma once
// Geometry on top of the camera model: unit rays through pixels, the homography between two cameras
// that share a centre, rotations that align observed rays with known directions, pan and tilt of a
// direction, and reprojection residuals for camera solving.
//
// The rays and residuals remove lens distortion to first order (the ideal point is d (1 + k |d|^2),
// evaluated directly) rather than inverting it: that is exact for the model's back-projection and is
// what the solvers differentiate.
#include <cstddef>

#include "core/CtbVect2.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"
#include "geometry/PointMap.h"

// The unit camera-frame ray through a pixel, for a camera of principal point, pixel aspect, focal
// length (pixels) and distortion k; skew is taken as 0.
CtbVect3<double> PixelToUnitRay(const CtbVect2<double>& principal, double aspect, double focal, double k,
                                const CtbVect2<double>& pixel);
// PixelToUnitRay of `count` pixels into `rays`, the same values bit for bit, in one loop.
void PixelsToUnitRays(const CtbVect2<double>& principal, double aspect, double focal, double k,
                      const CtbVect2<double>* pixels, size_t count, CtbVect3<double>* rays);

// H = K2 R2 R1^T K1^-1: maps undistorted pixels of camera 1 onto undistorted pixels of camera 2 when
// both share a projection centre. Translations and distortion are ignored.
CtbMatrix33 HomographyBetweenCameras(const CtbDisto1Camera& camera1, const CtbDisto1Camera& camera2);

// Maps a point through a homography. False, with `out` untouched, when the point maps to infinity
// (homogeneous scale zero or not a number).
bool ApplyHomography(const CtbMatrix33& h, const CtbVect2<double>& point, CtbVect2<double>& out);

// True when the two homographies send the points that land inside a width x height image under both
// within a root-mean-square gap of 15 pixels; false when no point lands inside under both.
bool HomographiesAgree(const CtbMatrix33& h1, const CtbMatrix33& h2, const PointMap& points, int width,
                       int height);

// The right-handed frame whose columns are a's direction, the in-plane direction towards b, and the
// unit normal of the plane of a and b. For parallel a and b an arbitrary perpendicular is used.
CtbMatrix33 FrameFromTwoVectors(const CtbVect3<double>& a, const CtbVect3<double>& b);
// The rotation that turns a2's direction exactly onto a1's and the plane of (a2, b2) onto that of
// (a1, b1).
CtbMatrix33 RotationFromVectorPairs(const CtbVect3<double>& a1, const CtbVect3<double>& b1,
                                    const CtbVect3<double>& a2, const CtbVect3<double>& b2);
// The camera rotation under which the world direction v1 is seen exactly at pixel1 and v2 as nearly
// as possible at pixel2.
CtbMatrix33 RotationFromTwoPixels(const CtbDisto1Camera& camera, const CtbVect2<double>& pixel1,
                                  const CtbVect2<double>& pixel2, const CtbVect3<double>& v1,
                                  const CtbVect3<double>& v2);

struct PanTilt {
  double pan = 0;
  double tilt = 0;
};
// (cos tilt cos pan, cos tilt sin pan, sin tilt).
CtbVect3<double> DirectionFromPanTilt(double pan, double tilt);
// The inverse of DirectionFromPanTilt. A direction behind the x = 0 plane has its pan moved by
// pi rounded to single precision (3.1415927410125732), towards +pi when y > 0, else towards -pi.
PanTilt PanTiltFromDirection(double x, double y, double z);

// The gap between an observed pixel, undistorted to first order, and the ideal projection of a
// camera-relative vector v under rotation r; the y component is in units of x pixels.
CtbVect2<double> ReprojectionResidual(const CtbMatrix33& r, double focal, double aspect, double k,
                                      const CtbVect2<double>& principal, const CtbVect2<double>& pixel,
                                      const CtbVect3<double>& v);
// The same for a world point seen from centre c.
CtbVect2<double> ReprojectionResidualAt(const CtbMatrix33& r, const CtbVect3<double>& c, double focal, double aspect,
                                        double k, const CtbVect2<double>& principal, const CtbVect2<double>& pixel,
                                        const CtbVect3<double>& point);
// The same with every parameter read from a camera.
CtbVect2<double> CameraDirectionResidual(const CtbDisto1Camera& camera, const CtbVect2<double>& pixel,
                                         const CtbVect3<double>& v);
CtbVect2<double> CameraPointResidual(const CtbDisto1Camera& camera, const CtbVect2<double>& pixel,
                                     const CtbVect3<double>& point);
