#pragma once
// The notices of the shot kernel: shots and camera devices come and go, a shot's camera, overlay,
// transformation or image sequence changed (domain 4000000), and a mask contour changed (4000001).
// Each is built on the publisher's stack and published at once.
#include <cstdint>
#include <map>
#include <set>

#include "core/CtbNotifier.h"
#include "core/CtbString.h"

constexpr int32_t kCtbShotDomain = 4000000;
constexpr int32_t kCshotPolygon2DDomain = 4000001;
// A shot's image file is missing; a subscriber may offer a replacement.
constexpr int32_t kCtbShotNotFoundDomain = 1000007;

// The types of the shot domain (5 is not used).
enum CtbShotNotifierType : int32_t {
  kCtbShotAdded = 0,
  kCtbShotReleased = 1,
  kCtbCameraDeviceAdded = 2,
  kCtbCameraDeviceReleased = 3,
  kCtbShotSequenceChanged = 4,
  kCtbShotCameraChanged = 6,
  kCtbShotOverlayChanged = 7,
  kCtbShotTransformationChanged = 8,
};

// Every notice of the shot domain carries the ids of the elements it is about.
class CtbShotNotifier : public CtbNotifier {
 public:
  explicit CtbShotNotifier(int32_t type) : CtbNotifier(kCtbShotDomain, type) {}
  CtbShotNotifier(int32_t type, int32_t id) : CtbNotifier(kCtbShotDomain, type) { ids.insert(id); }

  std::set<int32_t> ids;
};

class CtbAddShotNotifier : public CtbShotNotifier {
 public:
  explicit CtbAddShotNotifier(int32_t shotId) : CtbShotNotifier(kCtbShotAdded, shotId) {}
};

class CtbReleaseShotNotifier : public CtbShotNotifier {
 public:
  explicit CtbReleaseShotNotifier(int32_t shotId) : CtbShotNotifier(kCtbShotReleased, shotId) {}
};

class CtbAddCameraDeviceNotifier : public CtbShotNotifier {
 public:
  explicit CtbAddCameraDeviceNotifier(int32_t deviceId) : CtbShotNotifier(kCtbCameraDeviceAdded, deviceId) {}
};

class CtbReleaseCameraDeviceNotifier : public CtbShotNotifier {
 public:
  explicit CtbReleaseCameraDeviceNotifier(int32_t deviceId)
      : CtbShotNotifier(kCtbCameraDeviceReleased, deviceId) {}
};

class CtbShotSequenceChangeNotifier : public CtbShotNotifier {
 public:
  explicit CtbShotSequenceChangeNotifier(int32_t shotId) : CtbShotNotifier(kCtbShotSequenceChanged, shotId) {}
};

class CtbShotCameraChangeNotifier : public CtbShotNotifier {
 public:
  CtbShotCameraChangeNotifier() : CtbShotNotifier(kCtbShotCameraChanged) {}
};

class CtbShotOverlayChangeNotifier : public CtbShotNotifier {
 public:
  CtbShotOverlayChangeNotifier() : CtbShotNotifier(kCtbShotOverlayChanged) {}
};

// Also tells each shot's transformation code before the change.
class CtbShotTransformationChangeNotifier : public CtbShotNotifier {
 public:
  explicit CtbShotTransformationChangeNotifier(int32_t shotId)
      : CtbShotNotifier(kCtbShotTransformationChanged, shotId) {}

  std::map<int32_t, int32_t> previousCodes;
};

// A mask contour changed; no payload.
class CshotPolygon2DNotifier : public CtbNotifier {
 public:
  CshotPolygon2DNotifier() : CtbNotifier(kCshotPolygon2DDomain, -1) {}
};

// The image of a shot could not be read. The text is the missing file's name; a subscriber that
// finds a replacement writes its path into the text and sets the answered flag.
class CtbShotNotFoundNotifier : public CtbNotifier {
 public:
  explicit CtbShotNotFoundNotifier(const CtbString& fileName)
      : CtbNotifier(kCtbShotNotFoundDomain, 0), text(fileName) {}

  CtbString text;
  bool answered = false;
};
