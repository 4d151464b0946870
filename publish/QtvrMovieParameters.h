#pragma once
// Everything the movie writer needs to know about a panorama node that is not in the temporary
// tile, preview and hot-spot movies: tiling, imaging qualities, the node's duration, the pan, tilt
// and field-of-view extents, limits and defaults, the window size, hot spots, annotations and the
// flattened-preview options. The export driver fills one record per export (clearing it first);
// the writer only reads it.
//
// Angles are degrees. The image pan and tilt fields give the extent the panorama image covers; the
// constraint fields limit where the viewer may look. A minimum or default field of view not above
// 0 is computed by the writer from the window height and the minimum or default pixel zooming.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One hot spot of the node: the value it is painted with in the hot-spot image, its name and its
// link text (both without a terminator).
struct QtvrHotSpotRecord {
  int32_t id = 0;
  std::string name;
  std::string link;
};

// The annotation texts, in the order the writer stores them.
enum QtvrAnnotation : int {
  kQtvrAnnotationArtist = 0,
  kQtvrAnnotationAuthor,
  kQtvrAnnotationCopyright,
  kQtvrAnnotationCreationDate,
  kQtvrAnnotationDescription,
  kQtvrAnnotationFullName,
  kQtvrAnnotationSoftware,
  kQtvrAnnotationURLLink,
  kQtvrAnnotationCount
};

struct QtvrMovieParameters {
  // Each annotation: up to 250 bytes and a terminating zero.
  static constexpr int kAnnotationBytes = 251;

  int32_t imageTileColumns = 0;
  int32_t imageTileRows = 0;
  // Read only by writers that compress images themselves.
  int32_t imageCodecType = 0;
  int32_t imageCodecQuality = 0;
  std::optional<std::string> worldName;
  std::optional<std::string> nodeName;
  int32_t motionImagingQuality = 0;
  int32_t staticImagingQuality = 0;
  int32_t nodeDuration = 0;
  // 1 when the image covers a full turn.
  int32_t fullTurn = 0;
  float imageMinimumPan = 0;
  float imageMaximumPan = 0;
  float imageMinimumTilt = 0;
  float imageMaximumTilt = 0;
  float minimumFieldOfView = 0;
  float maximumFieldOfView = 0;
  float minimumPanConstraint = 0;
  float maximumPanConstraint = 0;
  float minimumTiltConstraint = 0;
  float maximumTiltConstraint = 0;
  float minimumPixelZooming = 0;
  float defaultPixelZooming = 0;
  float defaultPan = 0;
  float defaultTilt = 0;
  float defaultFieldOfView = 0;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  std::optional<std::vector<QtvrHotSpotRecord>> hotSpots;
  std::array<std::array<char, kAnnotationBytes>, kQtvrAnnotationCount> annotations{};
  // Bit 0: make a flattened preview; bit 1: blur it.
  uint8_t flattenedPreviewFlags = 0;
  int16_t flattenedPreviewResolution = 0;

  // Stores a text cut to its first 250 bytes (never inside a UTF-8 sequence), zero-terminated.
  void SetAnnotation(QtvrAnnotation which, const std::string& text);
  // The stored text up to its terminator.
  std::string GetAnnotation(QtvrAnnotation which) const;
};
