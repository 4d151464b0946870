#include "stitch/CqlStitchingComputationBasic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/CtbThreadPool.h"
#include "image/CtbImageFilterer.h"
#include "stitch/CqlRenderingData.h"
#include "stitch/CqlWarperAccumulators.h"

namespace {

constexpr int kBlock = CqlWarper::kBlockSize;

// A tile side brought to a multiple of the block: rounded to the nearest, a half rounding down, and
// never zero.
int AlignTileSide(int side) {
  const int q = side / kBlock, r = side % kBlock;
  const int aligned = q * kBlock + (r > kBlock / 2 ? kBlock : 0);
  return aligned > 0 ? aligned : kBlock;
}

// Work counts are summed and scaled in 64 bits; the caller's count, a progress total, takes the
// result up to the largest int (a render that large only makes its progress coarser).
int SaturatedCount(double count) {
  if (!(count < double(INT_MAX))) return count != count ? 0 : INT_MAX;
  if (!(count > double(INT_MIN))) return INT_MIN;
  return int(count);
}

struct SharpenSetting {
  float radius;
  float amount;
};

// The filterer's sharpening band by band, the bands sharpened over all cores. Every band is made from
// the unsharpened image (its margins read the neighbouring bands' rows), so a band goes back into the
// image only once the band after it is made, as in the one-thread form; the progress reports and the
// stop questions come on the calling thread in band order, and the image is the one-thread image bit
// for bit, whatever the thread count.
template <class P>
bool SharpenInBandsOverAllCores(CtbImageFilterer<P>& filterer, CtbImageT<P>& image, float alpha, float amount) {
  if (image.IsEmpty()) return true;
  const int m = CtbImageFilterer<P>::kBandMargin;
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  const int bandRows = CtbImageFilterer<P>::GetBandRows(image, m, -1);
  const SharpenParams params{m, alpha, amount};
  // The last band starts at h - h % bandRows and may be short or empty (one report all the same).
  const int count = h / bandRows + 1;
  std::vector<std::unique_ptr<CtbImageT<P>>> bands(static_cast<size_t>(count));
  std::vector<uint8_t> made(static_cast<size_t>(count), 0);
  auto writeBack = [&](int k) {
    const CtbImageT<P>& band = *bands[size_t(k)];
    const int rows = band.GetHeight() - 2 * m;
    for (int i = 0; i < rows; ++i)
      std::memcpy(image.Row(k * bandRows + i), band.Row(m + i) + m, size_t(w) * sizeof(P));
    bands[size_t(k)].reset();
  };
  int written = -1;  // bands up to this one are back in the image
  bool finished = true;
  CtbThreadPool::Instance().RunOrdered(
      count,
      [&](int k) {
        bands[size_t(k)].reset(filterer.ExtractBand(image, k * bandRows, bandRows, m));
        if (!bands[size_t(k)]) return;  // only when a band is too large to allocate
        filterer.SharpenBand(image, *bands[size_t(k)], k * bandRows, params);
        made[size_t(k)] = 1;
      },
      [&](int k) {
        if (k > 0) {
          writeBack(k - 1);
          written = k - 1;
        }
        if (!made[size_t(k)]) {
          finished = false;
          return false;
        }
        filterer.AddProgress(w);
        if (!filterer.ContinueProcess()) {
          finished = false;
          return false;
        }
        return true;
      });
  if (finished && written == count - 2) writeBack(count - 1);
  return finished;
}

template <class P>
bool SharpenImage(CtbImageFilterer<P>& filterer, CtbImage& image, int level, int* counter) {
  if (counter != nullptr) {
    const int rows = CtbImageFilterer<P>::GetBandRows(image, CtbImageFilterer<P>::kBandMargin, -1);
    *counter = SaturatedCount(double(*counter) + double(int64_t(image.GetWidth()) * (image.GetHeight() / rows)));
    return true;
  }
  static const SharpenSetting kLevels[3] = {{1.0f, 0.5f}, {0.8f, 0.9f}, {0.8f, 1.5f}};
  if (level < 1 || level > 3) return false;
  return SharpenInBandsOverAllCores(filterer, static_cast<CtbImageT<P>&>(image), kLevels[level - 1].radius,
                                    kLevels[level - 1].amount);
}

}  // namespace

void CqlStitchingComputationBasic::OnShotsStitched(int) {}

CqlRenderer* CqlStitchingComputationBasic::RendererFor(int projection) {
  switch (projection) {
    case CqlRenderingData::kPlane: return static_cast<CqlRendererPlane*>(this);
    case CqlRenderingData::kCylinder: return static_cast<CqlRendererCylinder*>(this);
    case CqlRenderingData::kCube: return static_cast<CqlRendererCube*>(this);
    case CqlRenderingData::kSphere: return static_cast<CqlRendererSphere*>(this);
    default: return nullptr;
  }
}

bool CqlStitchingComputationBasic::PrepareDeformationByProjection(const CtbMosaic& mosaic,
                                                                  CqlRenderingData& request,
                                                                  const CqlMarkerLists& markers) {
  CqlRenderer* renderer = RendererFor(request.projection);
  if (renderer == nullptr) return false;
  if (request.deformationOff == 1) return true;
  return renderer->PrepareDeformation(mosaic, request, markers);
}

bool CqlStitchingComputationBasic::GetNativeOutputSize(const CtbMosaic& mosaic, const CqlRenderingData& request,
                                                       int& width, int& height) {
  switch (request.projection) {
    case CqlRenderingData::kPlane:
    case CqlRenderingData::kCube:
      return CqlWarperPlane::GetNativeOutputSize(mosaic, request, width, height);
    case CqlRenderingData::kCylinder:
    case CqlRenderingData::kSphere:
      return CqlWarperSphere::GetNativeOutputSize(mosaic, request, width, height);
    default:
      return false;
  }
}

bool CqlStitchingComputationBasic::RenderAndFilter(const CtbMosaic& mosaic, CqlRenderingData& request,
                                                   int* counter) {
  CqlRenderer* renderer = RendererFor(request.projection);
  if (renderer == nullptr) return false;
  const bool rendered = renderer->Render(mosaic, request, counter);
  // A tile is never sharpened alone: its borders would differ from the whole output's.
  if (rendered && !request.tileFlag) return ApplySharpen(request, counter);
  return rendered;
}

bool CqlStitchingComputationBasic::RenderInTiles(const CtbMosaic& mosaic, CqlRenderingData& request, int tileWidth,
                                                 int tileHeight, int* counter, bool sample) {
  tileWidth = AlignTileSide(tileWidth);
  tileHeight = AlignTileSide(tileHeight);
  // The area the tiles cover: the render region without its tile, so that a crop starting off the
  // block grid is covered up to its far edge.
  int areaWidth = request.width, areaHeight = request.height;
  if (request.cropFlag) {
    areaWidth = request.cropX + request.cropWidth - std::max(0, (request.cropX / kBlock) * kBlock);
    areaHeight = request.cropY + request.cropHeight - std::max(0, (request.cropY / kBlock) * kBlock);
  }
  const int columns = areaWidth > 0 ? (areaWidth + tileWidth - 1) / tileWidth : 0;
  const int rows = areaHeight > 0 ? (areaHeight + tileHeight - 1) / tileHeight : 0;
  const int64_t tiles = int64_t(columns) * rows;
  int interval = 0;
  if (counter != nullptr && sample && tiles > 10) interval = tiles >= 100 ? 11 : int(tiles / 10 - 1);

  int skip = interval;
  int64_t rendered = 0;
  int64_t counted = counter != nullptr ? *counter : 0;
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      if (skip != interval) {
        ++skip;
        continue;
      }
      skip = 0;
      request.tileFlag = true;
      request.tileX = c * tileWidth;
      request.tileY = r * tileHeight;
      request.tileWidth = tileWidth;
      request.tileHeight = tileHeight;
      int local = 0;
      if (!RenderAndFilter(mosaic, request, counter != nullptr ? &local : nullptr)) return false;
      counted += local;
      ++rendered;
    }
  }
  if (counter != nullptr && rendered > 0) *counter = SaturatedCount(double(counted) * double(tiles) / double(rendered));
  return ApplySharpen(request, counter);
}

bool CqlStitchingComputationBasic::ApplySharpen(CqlRenderingData& request, int* counter) {
  const int level = request.sharpenLevel;
  if (level == 0) return true;
  CtbImage* image = request.outputImage;
  if (image == nullptr) return false;
  switch (image->GetPixelType()) {
    case kPixelColor: return SharpenImage<CtbColor>(*this, *image, level, counter);
    case kPixelColor16: return SharpenImage<CtbColor16>(*this, *image, level, counter);
    case kPixelRGBA: return SharpenImage<CtbRGBA>(*this, *image, level, counter);
    case kPixelRGBA16: return SharpenImage<CtbRGBA16>(*this, *image, level, counter);
    default: return false;
  }
}

void CqlStitchingComputationBasic::ReleaseRenderBuffers() { m_renderBuffers->Release(); }

int64_t CqlStitchingComputationBasic::GetRenderBufferSize() { return m_renderBuffers->GetMemorySize(); }

CqlAccumulatorStore& CqlStitchingComputationBasic::GetAccumulatorStore() { return *m_renderBuffers; }

int CqlStitchingComputationBasic::ComputePyramidLevelCount(int width, int height) {
  const int32_t area = static_cast<int32_t>(int64_t(width) * height);
  if (area <= 0) return 6;
  int levels = 1;
  for (int64_t bound = 240000; levels < 6 && area > bound; bound *= 4) ++levels;
  return levels;
}

double CqlStitchingComputationBasic::WorkingSizeScale(int width, int height) {
  const double area = double(width) * double(height);
  return area > kWorkingArea ? std::sqrt(area / kWorkingArea) : 1.0;
}
