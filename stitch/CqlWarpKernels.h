#pragma once
// The per-pixel work of the render, shared by the warpers' virtual operations and the driver's loops:
// sample accumulation with the layer rules, and the warping of one block or one pixel. Everything
// here is inline or a template over the shot's pixel type, so the loops run without virtual calls.
// Internal to the warpers.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "image/CtbImage.h"
#include "stitch/CqlWarper.h"

class CtbIndexTableMap;
class CtbImageLMSHomog;

namespace cqlwarp {

// What the per-pixel code needs of one shot, read once per shot.
struct ShotSource {
  const CtbImage* image = nullptr;
  PixelTypeId imageType = PixelTypeId(0);
  const CtbImage* overlay = nullptr;
  PixelTypeId overlayType = PixelTypeId(0);
  const CtbGreyImage* mask = nullptr;
  const CtbIndexTableMap* equalization = nullptr;
  float equalizationFactor = 1.0f;
  int layerMode = 0;
  int outputChannels = 3;
  int outputBits = 8;
  int width = 0;
  int height = 0;
};

// The source of a sample or block given through the warper's own arguments; the mask may be null.
ShotSource SourceOf(const CtbImage* image, const CtbImage* overlay, const CtbIndexTableMap* equalization,
                    float equalizationFactor, int outputChannels, int outputBits, int layerMode,
                    const CtbGreyImage* mask);

// Progress of one piece of the render. The direct form reports to the sink at once (and raises the
// stop); the recording form keeps the reports so that the calling thread can replay them in order:
// each entry n stands for n reports of one pixel followed by one question.
class ProgressRecord {
public:
  void AddPixel() { ++pending_; }
  void Ask() {
    entries_.push_back(pending_);
    pending_ = 0;
  }
  // `pixels` reports followed by one question.
  void AddColumn(int pixels) {
    entries_.push_back(pending_ + pixels);
    pending_ = 0;
  }
  bool Empty() const { return entries_.empty() && pending_ == 0; }
  void Clear() {
    entries_.clear();
    pending_ = 0;
  }
  // Replays the reports; false at the first question answered false.
  bool Replay(CtbComputationProgress_Itf& sink) const;

private:
  std::vector<int> entries_;
  int pending_ = 0;
};

class DirectProgress {
public:
  explicit DirectProgress(CtbComputationProgress_Itf& sink) : sink_(sink) {}
  void AddPixel() { sink_.AddProgress(1); }
  void Ask() {
    if (!sink_.ContinueProcess()) throw CqlRenderStop();
  }

private:
  CtbComputationProgress_Itf& sink_;
};

// Readies block (column, row) of the region for its samples: with block flags, a block that no shot
// has reached yet in this render is cleared and flagged. Only the thread warping the block calls it.
inline void ReachBlock(const CqlAccumulators& t, int column, int row) {
  if (t.blockFlags == nullptr) return;
  unsigned char& flag = t.blockFlags[size_t(row) * t.blockColumns + column];
  if (flag != 0) return;
  flag = 1;
  constexpr int kBlock = CqlWarper::kBlockSize;
  const int xBegin = column * kBlock, n = std::min(kBlock, t.width - xBegin);
  const int yEnd = std::min((row + 1) * kBlock, t.height);
  // A whole block's rows are cleared by a known length: a few stores each, not a call.
  const auto clear = [&](auto count) {
    for (int y = row * kBlock; y < yEnd; ++y) {
      for (int c = 0; c < t.channelCount; ++c)
        std::fill_n(t.channels[c]->Row(y) + xBegin, count, CtbGrayT<float>(0.0f));
      std::fill_n(t.weights->Row(y) + xBegin, count, CtbGrayT<float>(0.0f));
      std::fill_n(t.layers->Row(y) + xBegin, count, CtbGrayT<unsigned char>(0));
    }
  };
  if (n == kBlock) clear(std::integral_constant<int, kBlock>());
  else clear(n);
}

// Adds one weighted sample at source (x, y) to output pixel (dx, dy) by the shot's layer mode.
void AccumulateSample(const ShotSource& shot, double x, double y, int dx, int dy, float weight,
                      const CqlAccumulators& target);

// Adds a pixel mapped to source (x, y) that lies inside the image: a mask value of 255 adds nothing,
// and the weight fades towards the image border.
inline void AddSourcePoint(const ShotSource& shot, double x, double y, int dx, int dy, const CqlAccumulators& target) {
  double m = 0;
  if (shot.mask != nullptr) {
    m = shot.mask->GetPixelBilinear(x, y).value;
    if (m == 255) return;
  }
  const float weight = float((1 - m / 255) * std::min({x, shot.width - x, y, shot.height - y}));
  AccumulateSample(shot, x, y, dx, dy, weight, target);
}

// The block at (bx, by) through the homography of its corners (plane) or the bilinear
// interpolation of its deformed corners (sphere and cylinder), pixel columns up to x1, rows up to y1.
template <class Progress>
void WarpBlockByHomography(const ShotSource& shot, const CtbMatrix33& h, int bx, int by, int x0, int y0, int x1,
                           int y1, const CqlAccumulators& target, Progress& progress);
template <class Progress>
void WarpBlockBilinear(const ShotSource& shot, const CtbVect2<double> corners[4], int bx, int by, int x0, int y0,
                       int x1, int y1, const CqlAccumulators& target, Progress& progress);

// Columns of blocks that the driver hands to one piece of work at most.
constexpr int kMaxStripColumns = 4;

// One block of a strip as the driver prepared it from probing: skipped, warped through its deformed
// source corners (sphere, cylinder) or its homography (plane), or mapped pixel by pixel.
struct StripBlock {
  enum Kind : unsigned char { kSkip, kBilinear, kHomography, kPixels };
  Kind kind = kSkip;
  CtbVect2<double> corners[4];
  CtbMatrix33 homography;
};

// The pixel-by-pixel map of a shot: output pixel (x, y) to its source point, deformation applied.
struct PixelMap {
  enum Result { kNone, kOutside, kInside };
  const void* context = nullptr;
  // kNone when the pixel has no source point (it is not reported); kOutside when the point lies outside
  // the image; kInside with the point.
  Result (*map)(const void* context, int x, int y, double& sx, double& sy) = nullptr;

  template <class F>
  static PixelMap Of(const F& f) {
    return PixelMap{&f, [](const void* c, int x, int y, double& sx, double& sy) {
                      return (*static_cast<const F*>(c))(x, y, sx, sy);
                    }};
  }
};

// Warps the strip of `stripColumns` columns of blocks starting at output column firstX, `blockRows`
// blocks high from y0 (blocks row by row, stripColumns to a row), into the accumulators; pixel
// columns up to x1, rows up to y1. The reports of each column of blocks go to its record (records[c]
// for the strip's column c), ending with the question after the column.
void WarpStrip(const ShotSource& shot, const StripBlock* blocks, int stripColumns, int blockRows, int firstX, int x0,
               int y0, int x1, int y1, const PixelMap& pixels, const CqlAccumulators& target,
               ProgressRecord* records);

// The homography through the four output corners onto the four source corners; false when the
// corners are degenerate.
bool BlockHomography(CtbImageLMSHomog& solver, const CtbVect2<double> outputCorners[4],
                     const CtbVect2<double> sourceCorners[4], CtbMatrix33& h);

}  // namespace cqlwarp
