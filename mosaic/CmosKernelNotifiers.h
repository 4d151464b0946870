#pragma once
// The notices of the mosaic kernel. Each is built on the publisher's stack and published at once; a
// field marked "answer" is written by a subscriber during the publication and read afterwards.
#include <cstdint>

#include "core/CtbNotifier.h"

constexpr int32_t kCmosStitchDomain = 5000000;
constexpr int32_t kCmosShotEqualizedDomain = 5000001;
constexpr int32_t kCmosSpecialModeDomain = 5000002;
constexpr int32_t kCmosForceStitchDomain = 5000004;
constexpr int32_t kCmosHotSpotDomain = 5000005;

// The selected stitch changed: values, members, cameras, links, reference view or modes.
class CmosStitchNotifier : public CtbNotifier {
 public:
  CmosStitchNotifier() : CtbNotifier(kCmosStitchDomain, 0) {}
};

// A shot's exposure equalisation changed.
class CmosShotEqualizedNotifier : public CtbNotifier {
 public:
  explicit CmosShotEqualizedNotifier(int32_t shotId) : CtbNotifier(kCmosShotEqualizedDomain, 0), shot(shotId) {}
  int32_t shot;
};

// The Close Panorama mode changed.
class CmosSpecialModeNotifier : public CtbNotifier {
 public:
  CmosSpecialModeNotifier() : CtbNotifier(kCmosSpecialModeDomain, 0) {}
};

// A shot could not be stitched: a subscriber may answer true to force it into place.
class CmosForceStitchNotifier : public CtbNotifier {
 public:
  CmosForceStitchNotifier() : CtbNotifier(kCmosForceStitchDomain, 0) {}
  bool answer = false;
};

// A hot spot changed.
class CmosHotSpotNotifier : public CtbNotifier {
 public:
  CmosHotSpotNotifier() : CtbNotifier(kCmosHotSpotDomain, 0) {}
};
