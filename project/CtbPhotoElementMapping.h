#pragma once
// The project file's elements that describe the photos, made from the database: locators ("L"),
// calibration manipulators ("RSYS"), camera devices ("CINF") and shots ("SHOT" with its image plane,
// image frames, markers, contour masks, equalisation data and camera frame).
//
// Each save step takes the database object and the parent element, creates the child through the
// parent's typed operation and fills it through the element's setters (the element decides which
// attributes it writes). It answers the element, or null when the object cannot be written, which
// fails the whole save. Nothing the object refers to is dereferenced before it is checked: a missing
// table, contour or camera frame is skipped or fails the step, never followed.
#include "core/CtbString.h"

class CtbCameraDevice;
class CtbCameraParameters;
class CtbDatabase;
class CtbLocator;
class CtbMonoCalibrationManip;
class CtbShot;
class CtbmlCameraFrame;
class CtbmlCameraInfo;
class CtbmlImagePlane;
class CtbmlLocator;
class CtbmlProject;
class CtbmlReferenceSystem;
class CtbmlShot;

class CtbPhotoElementMapping {
 public:
  static CtbmlLocator* SaveLocator(const CtbLocator& locator, CtbmlProject& project);
  static CtbmlReferenceSystem* SaveMonoCalibrationManip(const CtbMonoCalibrationManip& manip,
                                                        CtbmlProject& project);
  // With a stitch in the database, the lens values come from the first stitch (and the image size
  // from the first shot) rather than from the device.
  static CtbmlCameraInfo* SaveCameraDevice(const CtbCameraDevice& device, const CtbDatabase& database,
                                           CtbmlProject& project);
  // Null when the shot's camera has no parameters for frame 0 or its mask is not a contour mask.
  // The image file is written relative to `documentPath`, the project file being written. Markers
  // and contour masks only with `writeImageFrames`.
  static CtbmlShot* SaveShot(const CtbShot& shot, CtbDatabase& database, const CtbString& documentPath,
                             bool writeImageFrames, CtbmlProject& project);

  // Fills a camera frame from camera parameters: "fovx" from the focal with the image width (not set
  // when `width` is not positive), "rd", "T" and "R". The shot's frame adds "cf", "pr" and the
  // principal point itself.
  static void FillCameraFrame(const CtbCameraParameters& parameters, int width, CtbmlCameraFrame& frame);

 private:
  static bool SaveImageFrames(const CtbShot& shot, CtbDatabase& database, CtbmlImagePlane& plane);
  static void SaveEqualization(const CtbShot& shot, CtbmlImagePlane& plane);
};
