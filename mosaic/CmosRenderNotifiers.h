#pragma once
// The notices of rendering, saving and the automatic stitch. Each is built on the publisher's stack
// and published at once; a field marked "answer" is written by a subscriber during the publication
// and read afterwards. The images a rendered-image notice carries belong to the kernel and live only
// during the delivery: a subscriber copies what it keeps.
#include <cstdint>

#include "core/CtbNotifier.h"
#include "core/CtbString.h"
#include "geometry/CtbCameraParameters.h"

class CtbImage;

constexpr int32_t kCmosRenderedDomain = 5000003;
constexpr int32_t kCmosAutoStitchDomain = 5000006;
constexpr int32_t kCtbImageFormatSetupDomain = 1000006;
constexpr int32_t kCtbPromptOverwriteFileDomain = 1000009;

// Where a rendered image lies in its panorama, in coordinates of the panorama's own that do not
// change with the size it is rendered at: from the panorama's middle, across and down in turns of a
// cylinder (both ways, the height as the circumference measures it), in turns and half turns of a
// sphere, in focal lengths of a plane. Pixel (x, y) of the image shows the panorama's point
// (left + x * stepAcross, top + y * stepDown). Not known for a turned output or a cube face.
struct CmosPanoramaPlace {
  bool known = false;
  double left = 0, top = 0;
  double stepAcross = 0, stepDown = 0;
};

// A rendered panorama; the type is the projection to display it with.
class CmosImageRenderedNotifier : public CtbNotifier {
 public:
  CmosImageRenderedNotifier(int32_t projection, CtbImage* output, CtbImage* mask)
      : CtbNotifier(kCmosRenderedDomain, projection), image(output), maskImage(mask) {}
  CtbImage* image;
  CtbImage* maskImage;
  CmosPanoramaPlace place;
};

// One rendered cube face, or (failed set, face 0, no images) a render-only cube that failed.
class CmosCubeSideRenderedNotifier : public CtbNotifier {
 public:
  CmosCubeSideRenderedNotifier(bool hasFailed, int32_t cubeFace, CtbImage* output, CtbImage* mask)
      : CtbNotifier(kCmosRenderedDomain, 3), failed(hasFailed), face(cubeFace), image(output), maskImage(mask) {}
  bool failed;
  int32_t face;
  CtbImage* image;
  CtbImage* maskImage;
};

// A file is about to be replaced: answer true to allow it.
class CtbPromptOverwriteFileNotifier : public CtbNotifier {
 public:
  explicit CtbPromptOverwriteFileNotifier(const CtbString& file)
      : CtbNotifier(kCtbPromptOverwriteFileDomain, 0), path(file) {}
  CtbString path;
  bool answer = false;
};

// Which options dialog to open: 1 movie, 2 JPEG, 3 PNG, 4 TGA, 5 TIFF, 6 3D cube.
class CtbImageFormatSetupNotifier : public CtbNotifier {
 public:
  explicit CtbImageFormatSetupNotifier(int32_t which) : CtbNotifier(kCtbImageFormatSetupDomain, 0), code(which) {}
  int32_t code;
};

// The automatic stitch, in the order a run publishes them.
class CmosAutoEngineStartNotifier : public CtbNotifier {
 public:
  explicit CmosAutoEngineStartNotifier(int32_t shots) : CtbNotifier(kCmosAutoStitchDomain, 0), count(shots) {}
  int32_t count;
};

class CmosAutoShotPreparedNotifier : public CtbNotifier {
 public:
  explicit CmosAutoShotPreparedNotifier(int32_t shotId) : CtbNotifier(kCmosAutoStitchDomain, 1), shot(shotId) {}
  int32_t shot;
};

// A shot was placed; the camera is the engine's, at the working scale.
class CmosAutoShotPlacedNotifier : public CtbNotifier {
 public:
  CmosAutoShotPlacedNotifier(int32_t shotId, const CtbCameraParameters& found)
      : CtbNotifier(kCmosAutoStitchDomain, 2), shot(shotId), camera(found) {}
  int32_t shot;
  CtbCameraParameters camera;
};

// Cameras were adjusted: closing is 1 after a forced closing of the panorama, 0 after the final
// global adjustment.
class CmosAutoAdjustStitchNotifier : public CtbNotifier {
 public:
  explicit CmosAutoAdjustStitchNotifier(int32_t isClosing) : CtbNotifier(kCmosAutoStitchDomain, 3), closing(isClosing) {}
  int32_t closing;
};

class CmosAutoPromptForceCloseNotifier : public CtbNotifier {
 public:
  CmosAutoPromptForceCloseNotifier() : CtbNotifier(kCmosAutoStitchDomain, 4) {}
  bool answer = false;
};

// The progress total of the fine tuning.
class CmosAutoCompleteStitchNotifier : public CtbNotifier {
 public:
  explicit CmosAutoCompleteStitchNotifier(int32_t steps) : CtbNotifier(kCmosAutoStitchDomain, 5), total(steps) {}
  int32_t total;
};

class CmosHarrisExtractedNotifier : public CtbNotifier {
 public:
  CmosHarrisExtractedNotifier() : CtbNotifier(kCmosAutoStitchDomain, 6) {}
};

// Links the last stitch step of the fine tuning added.
class CmosAutoLinksClosedNotifier : public CtbNotifier {
 public:
  explicit CmosAutoLinksClosedNotifier(int32_t links) : CtbNotifier(kCmosAutoStitchDomain, 7), count(links) {}
  int32_t count;
};

class CmosCompleteAdjustStitchNotifier : public CtbNotifier {
 public:
  CmosCompleteAdjustStitchNotifier() : CtbNotifier(kCmosAutoStitchDomain, 8) {}
};
