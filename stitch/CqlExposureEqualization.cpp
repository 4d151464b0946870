// Exposure equalisation of one shot: a tone function towards each neighbour that overlaps it
// enough, measured on colour copies of the two images through the homography between their
// cameras, and stored as the shot's pair equalizations. The renderers apply them.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/PairEqualization.h"
#include "stitch/ShotOverlap.h"

namespace {

using Colour8 = CtbImageT<CtbColor>;

// Neighbours must cover this fraction of the shot.
constexpr double kEqualizeOverlap = 0.15;
// Samples per pixel of overlap area of the automatic step: the smallest overlap is sampled at about
// 160 x 160 points (1 / 25600).
constexpr double kSamplesPerPixel = 0.0000390625;
constexpr int kTableSize = 256;

// Overlay modes whose shots take no part in equalisation.
bool IsSetAside(int overlayMode) { return overlayMode == 2 || overlayMode == 3; }

// A shot image of the image source, held as 24-bit colour: the image itself when it is already,
// else a converted copy. The source's image goes back when the holder goes.
class ColourShotImage {
public:
  ColourShotImage(CtbComputationImage_Itf& source, int32_t shot)
      : source_(source), image_(source.AcquireShotImage(shot, 0)) {
    if (image_ && image_->GetPixelType() != Colour8::Traits::kId) converted_ = std::make_unique<Colour8>(*image_);
  }
  ColourShotImage(const ColourShotImage&) = delete;
  ColourShotImage& operator=(const ColourShotImage&) = delete;
  ~ColourShotImage() {
    converted_.reset();
    if (image_) source_.ReleaseShotImage(image_);
  }

  // Null when the image could not be had.
  const CtbImage* get() const { return converted_ ? converted_.get() : image_; }

private:
  CtbComputationImage_Itf& source_;
  CtbImage* image_;
  std::unique_ptr<Colour8> converted_;
};

}  // namespace

bool CqlStitchingComputationBasic::EqualizeShot(CtbMosaic& mosaic, int32_t shot, int sampleStep, int xMargin,
                                                int yMargin) try {
  if (!mosaic.HasShot(shot) || IsSetAside(mosaic.GetOverlayMode(shot))) return false;
  ShotOverlaps overlaps;
  int overlapCount = 0;
  FindOverlappingShots(mosaic, shot, kEqualizeOverlap, overlaps, overlapCount);
  if (overlaps.empty()) return true;

  int step = sampleStep;
  if (step == -1) {
    const double area = double(mosaic.GetImageHeight(shot)) * double(mosaic.GetImageWidth(shot));
    double smallest = area;
    for (const auto& [t, fraction] : overlaps) smallest = std::min(smallest, area * fraction);
    step = std::max(int(std::sqrt(smallest * kSamplesPerPixel)), 1);
  }

  ColourShotImage own(*this, shot);
  if (!own.get()) return false;

  CtbIndexTableMap tables;
  bool cancelled = false;
  for (const auto& [t, fraction] : overlaps) {
    if (IsSetAside(mosaic.GetOverlayMode(t))) continue;
    int result = kPairEqualizationFailed;
    auto function = std::make_unique<CtbIndexTable>(kTableSize, true);
    {
      ColourShotImage neighbour(*this, t);
      if (!neighbour.get()) continue;
      const CtbMatrix33 toShot = PairHomography(mosaic.GetCamera(t), mosaic.GetCamera(shot));
      result = MeasurePairEqualization(*own.get(), *neighbour.get(), toShot, *function, step, xMargin, yMargin, this);
    }
    if (result == kPairEqualizationCancelled) {
      cancelled = true;
      break;
    }
    if (result == kPairEqualizationDone) tables.Set(t, std::move(function));
  }
  if (cancelled) return false;
  mosaic.SetPairEqualizations(shot, &tables);
  return true;
} catch (const std::exception&) {
  // Out of memory: the work is given up; every image held was given back on the way out.
  return false;
}
