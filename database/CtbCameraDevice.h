#pragma once
// A camera body and lens that shots share: film back, horizontal field of view, radial distortion and
// principal point, each with a status code, and the pixel size of the images taken with it. A shot's
// camera names its device by id.
//
// Field of view and focal length are two views of one value: focal = width / 2 / tan(fov / 2).
#include <cstdio>

#include "database/CtbElement.h"

class CtbCameraDevice : public CtbElementNamed {
 public:
  // Status codes of the device's values, as the project file spells them: "k", "v", "c", "i".
  enum Status { kStatusK = 0, kStatusV = 1, kStatusC = 2, kStatusI = 3 };
  static constexpr int32_t kBinaryVersion = 1;
  // Bytes of the binary record: version, film back, field of view and distortion with their statuses.
  static constexpr int kBinarySize = 48;

  CtbCameraDevice() = default;
  ~CtbCameraDevice() override = default;

  int GetFilmbackState() const { return filmbackState_; }
  double GetFilmbackWidth() const { return filmbackWidth_; }
  double GetFilmbackHeight() const { return filmbackHeight_; }
  int GetFovState() const { return fovState_; }
  // Degrees.
  double GetFov() const { return fov_; }
  int GetDistortionState() const { return distortionState_; }
  double GetDistortion() const { return distortion_; }
  int GetPrincipalPointState() const { return principalPointState_; }
  // Fractions of the image width and height.
  void GetPrincipalPoint(double& x, double& y) const {
    x = principalX_;
    y = principalY_;
  }
  int GetImageWidth() const { return imageWidth_; }
  int GetImageHeight() const { return imageHeight_; }

  double GetFilmbackAspect() const { return filmbackWidth_ / filmbackHeight_; }
  // In film-back units.
  double GetFocalLength() const;
  // In pixels of the device's image width.
  double GetFocalPixels() const;

  void SetFilmback(int status, double width, double height) {
    filmbackState_ = status;
    filmbackWidth_ = width;
    filmbackHeight_ = height;
  }
  void SetFov(int status, double degrees) {
    fovState_ = status;
    fov_ = degrees;
  }
  void SetDistortion(int status, double value) {
    distortionState_ = status;
    distortion_ = value;
  }
  void SetPrincipalPoint(int status, double x, double y) {
    principalPointState_ = status;
    principalX_ = x;
    principalY_ = y;
  }
  void SetImageSize(int width, int height) {
    imageWidth_ = width;
    imageHeight_ = height;
  }
  // The field of view of a focal length in film-back units.
  void SetFovFromFocal(int status, double focal);

  // The 48-byte record: int32 version 1, int32 film-back status, double width, double height, int32
  // field-of-view status, double field of view, int32 distortion status, double distortion; little-
  // endian, no padding. The principal point and the image size are not part of it.
  bool WriteBinary(FILE* file) const;
  // False on a short read or a version other than 1; the device changes only when the whole record
  // was read.
  bool ReadBinary(FILE* file);

 private:
  int filmbackState_ = kStatusK;
  double filmbackWidth_ = 36.0;
  double filmbackHeight_ = 24.0;
  int fovState_ = kStatusC;
  double fov_ = 50.0;
  int distortionState_ = kStatusK;
  double distortion_ = 0.0;
  int principalPointState_ = kStatusK;
  double principalX_ = 0.5;
  double principalY_ = 0.5;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
};
