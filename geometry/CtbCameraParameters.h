#pragma once
// The camera of one photograph as the project keeps it: focal length, one radial distortion
// coefficient, pixel aspect, orientation, position, principal point and one flag carried for the
// project file. Geometry is never computed on the record itself; GetCamera turns it into the
// projective camera model.
//
// The binary form is 137 bytes with no header and no padding, written and read element by element in
// little-endian IEEE 754 whatever the machine:
//   0 focal, 8 distortion, 16 aspect, 24 rotation (9 doubles, row-major), 96 centre (x, y, z),
//   120 principalX, 128 principalY, 136 flag (one byte).
#include <cstdio>

#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"

class CtbCameraParameters {
 public:
  static constexpr double kDefaultFocal = 622.222;
  static constexpr size_t kBinarySize = 137;

  double focal = kDefaultFocal;          // pixels, horizontal
  double distortion = 0;                 // k of the camera model
  double aspect = 1.0;                   // vertical focal = focal * aspect
  CtbMatrix33 rotation;                  // world to camera axes
  CtbVect3<double> centre;               // projection centre, world coordinates
  double principalX = 0;                 // pixels
  double principalY = 0;                 // pixels
  bool flag = false;                     // carried and saved for the project; not read by geometry

  CtbCameraParameters() = default;
  CtbCameraParameters(double principalX_, double principalY_, double focal_, double distortion_,
                      const CtbMatrix33& rotation_);
  virtual ~CtbCameraParameters() = default;
  CtbCameraParameters(const CtbCameraParameters&) = default;
  CtbCameraParameters& operator=(const CtbCameraParameters&) = default;

  // Exact equality of all seventeen doubles and of the flags.
  bool operator==(const CtbCameraParameters& other) const;

  // The camera with translation -R C and intrinsic rows {focal, 0, principalX; 0, focal aspect, principalY}.
  CtbDisto1Camera GetCamera() const;

  // Each element is transferred by its own stream call; the first that fails ends the operation with
  // false. A failed write is not rolled back; a failed read leaves the elements before it replaced
  // and those after it as they were.
  bool WriteBinary(FILE* stream) const;
  bool ReadBinary(FILE* stream);
};
