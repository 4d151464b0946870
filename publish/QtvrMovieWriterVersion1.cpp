// The version 1 panorama movie: copied image and hot-spot tracks and one panorama track whose
// sample description and sample carry the node's view limits and tiling.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "publish/QtvrMovieWriter.h"

using namespace plat;

namespace {

constexpr int32_t kPanoTimeScale = 3600;
constexpr QtOSType kPanoMediaType = QtFourCC("STpn");
constexpr int16_t kDataFork = -1;
constexpr uint16_t kImageDepth = 32;
constexpr uint16_t kHotSpotDepth = 8;

// Sizes of the copied tracks' frames.
struct Frames {
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t hotSpotWidth = 0, hotSpotHeight = 0;
  int32_t imageTrackId = 0, hotSpotTrackId = 0;
};

// The panorama description after its 16-byte common header (136 bytes).
QtSampleDescription PanoramaDescription(const QtvrMovieParameters& block, const Frames& frames) {
  const int32_t columns = block.imageTileColumns;
  const int32_t rows = block.imageTileRows;
  // Without a hot-spot track its sizes follow the image's tiling.
  const int32_t hotWidth = frames.hotSpotTrackId ? frames.hotSpotWidth : frames.imageWidth;
  const int32_t hotHeight = frames.hotSpotTrackId ? frames.hotSpotHeight : frames.imageHeight;
  QtByteWriter body;
  body.U16(0);  // major version
  body.U16(0);  // minor version
  body.I32(frames.imageTrackId);
  body.I32(0);  // low-resolution image track
  body.Zeros(24);
  body.I32(frames.hotSpotTrackId);
  body.Zeros(36);
  body.I32(QtvrFixedAngle(block.imageMinimumPan));
  body.I32(QtvrFixedAngle(block.imageMaximumPan));
  body.I32(QtvrFixedAngle(block.imageMaximumTilt));
  body.I32(QtvrFixedAngle(block.imageMinimumTilt));
  body.I32(QtvrFixedAngle(block.minimumFieldOfView));
  body.I32(QtvrFixedAngle(block.maximumFieldOfView));
  body.I32(columns * frames.imageWidth);
  body.I32(rows * frames.imageHeight);
  body.I32(rows);  // frame count
  body.U16(0);
  body.U16(uint16_t(columns));
  body.U16(uint16_t(rows));
  body.U16(kImageDepth);
  body.I32(columns * hotWidth);
  body.I32(rows * hotHeight);
  body.U16(0);
  body.U16(uint16_t(columns));
  body.U16(uint16_t(rows));
  body.U16(kHotSpotDepth);
  return QtSampleDescription{QtFourCC("pano"), std::move(body.Data())};
}

// The panorama header sample, 64 bytes.
std::vector<uint8_t> PanoramaHeader(const QtvrMovieParameters& block) {
  QtByteWriter sample;
  sample.U32(64);
  sample.U32(QtFourCC("pHdr"));
  sample.U32(0);  // node id
  for (float angle : {block.defaultPan, block.defaultTilt, block.defaultFieldOfView, block.imageMinimumPan,
                      block.imageMinimumTilt, block.minimumFieldOfView, block.imageMaximumPan,
                      block.imageMaximumTilt, block.maximumFieldOfView})
    sample.I32(QtvrFixedAngle(angle));
  sample.Zeros(2 * 4);  // reserved
  sample.U32(0);        // name offset
  sample.U32(0);        // comment offset
  return std::move(sample.Data());
}

QtError AddVersion1Tracks(const QtvrMovieParameters& block, const QtFileSpec& tiles, const QtFileSpec* hotSpots,
                          QtMovie* movie) {
  Frames frames;
  QtTrack* imageTrack = nullptr;
  QtError error = CopyMovieVideoTrack(tiles, movie, block.nodeDuration, 0, &frames.imageWidth, &frames.imageHeight,
                                      &imageTrack);
  if (error != kQtNoError) return error;
  frames.imageTrackId = imageTrack->GetId();
  if (hotSpots != nullptr && !hotSpots->Name().empty() && QtFileExists(*hotSpots)) {
    QtTrack* hotSpotTrack = nullptr;
    if ((error = CopyMovieVideoTrack(*hotSpots, movie, block.nodeDuration, 0, &frames.hotSpotWidth,
                                     &frames.hotSpotHeight, &hotSpotTrack)) != kQtNoError)
      return error;
    frames.hotSpotTrackId = hotSpotTrack->GetId();
  }
  QtTrack* panoTrack = nullptr;
  if ((error = movie->NewTrack(block.windowWidth << 16, block.windowHeight << 16, 0, &panoTrack)) != kQtNoError)
    return error;
  QtMedia* media = nullptr;
  if ((error = panoTrack->NewMedia(kPanoMediaType, kPanoTimeScale, &media)) != kQtNoError) return error;
  const std::vector<uint8_t> sample = PanoramaHeader(block);
  media->BeginEdits();
  error = media->AddSample(sample.data(), sample.size(), block.nodeDuration, PanoramaDescription(block, frames));
  media->EndEdits();
  if (error != kQtNoError) return error;
  if ((error = panoTrack->InsertMedia(0, 0, media->GetDuration(), 1.0)) != kQtNoError) return error;
  return SetMovieControllerType(movie, kPanoMediaType);
}

}  // namespace

int32_t QtvrFixedAngle(float degrees) {
  const double fixed = double(degrees) * 65536.0 + 0.5;
  // Angles beyond what 16.16 holds (or not numbers) are kept at its ends rather than overflowing.
  if (!(fixed > -2147483648.0)) return INT32_MIN;
  if (fixed >= 2147483647.0) return INT32_MAX;
  return int32_t(fixed);
}

QtError WriteQtvr1PanoramaMovie(const QtvrMovieParameters& block, const QtFileSpec& tiles, const QtFileSpec* hotSpots,
                                const QtFileSpec& output) {
  // The movie file is made at the output's name when that is free, otherwise beside it, and only
  // replaces the output once it is complete.
  QtFileSpec made;
  int16_t ref = 0;
  std::unique_ptr<QtMovie> movie;
  QtError error = CreateFreshMovieFile(output, &made, &ref, &movie);
  if (error != kQtNoError) return error;
  error = AddVersion1Tracks(block, tiles, hotSpots, movie.get());
  if (error == kQtNoError) error = QtAddMovieToStorage(movie.get(), ref, kDataFork);
  QtCloseMovieFile(ref);
  movie.reset();
  if (error == kQtNoError && made.path != output.path && std::rename(made.path.c_str(), output.path.c_str()) != 0)
    error = kQtIOErr;
  if (error != kQtNoError) QtDeleteMovieFile(made);
  return error;
}
