#include "stitch/CqlWarpKernels.h"

#include <type_traits>

#include "geometry/CtbImageLMSHomog.h"
#include "stitch/PairEqualization.h"

namespace cqlwarp {

ShotSource SourceOf(const CtbImage* image, const CtbImage* overlay, const CtbIndexTableMap* equalization,
                    float equalizationFactor, int outputChannels, int outputBits, int layerMode,
                    const CtbGreyImage* mask) {
  ShotSource s;
  s.image = image;
  s.imageType = image->GetPixelType();
  s.overlay = overlay;
  s.overlayType = overlay != nullptr ? overlay->GetPixelType() : PixelTypeId(0);
  s.mask = mask;
  s.equalization = equalization;
  s.equalizationFactor = equalizationFactor;
  s.layerMode = layerMode;
  s.outputChannels = outputChannels;
  s.outputBits = outputBits;
  s.width = image->GetWidth();
  s.height = image->GetHeight();
  return s;
}

bool ProgressRecord::Replay(CtbComputationProgress_Itf& sink) const {
  for (int n : entries_) {
    for (int i = 0; i < n; ++i) sink.AddProgress(1);
    if (!sink.ContinueProcess()) return false;
  }
  for (int i = 0; i < pending_; ++i) sink.AddProgress(1);
  return true;
}

namespace {

using Grey8 = CtbGrayT<unsigned char>;
using Grey16 = CtbGrayT<unsigned short>;

template <class P>
constexpr bool kIsGrey = std::is_same_v<P, Grey8> || std::is_same_v<P, Grey16>;
template <class P>
constexpr bool kHasAlpha = std::is_same_v<P, CtbRGBA> || std::is_same_v<P, CtbRGBA16>;
template <class P>
constexpr int kBits = PixelTraits<P>::kBitsPerChannel;

// What the layer rules make of a sample.
enum LayerAction { kSkip, kAdd, kClearThenAdd };

// Priority content (an opaque overlay, a mode-2 shot) replaces normal and background content;
// background content (mode 3) only fills pixels that nothing else covers; normal content blends with
// normal content. `state` is the pixel's layer state and takes its new value.
inline LayerAction LayerRule(int mode, bool valid, unsigned char& state) {
  if (mode == 0 || (mode == 1 && !valid)) {
    if (state == 2) return kSkip;
    const LayerAction action = state == 3 ? kClearThenAdd : kAdd;
    state = 1;
    return action;
  }
  if (!valid) return kSkip;
  if (mode == 1 || mode == 2) {
    const LayerAction action = state == 1 || state == 3 ? kClearThenAdd : kAdd;
    state = 2;
    return action;
  }
  if (mode == 3) {
    if (state == 1 || state == 2) return kSkip;
    state = 3;
    return kAdd;
  }
  return kAdd;
}

inline void ClearPixel(const CqlAccumulators& t, int dx, int dy) {
  t.weights->Row(dy)[dx].value = 0;
  for (int c = 0; c < t.channelCount; ++c) t.channels[c]->Row(dy)[dx].value = 0;
}

inline void AddTo(const CqlAccumulators& t, int c, int dx, int dy, float v) { t.channels[c]->Row(dy)[dx].value += v; }

// The sample multiplier: values of another depth than the output's are scaled to it.
inline float Multiplier(float weight, int sampledBits, int outputBits) {
  if (sampledBits == outputBits) return weight;
  return outputBits > sampledBits ? weight * 256.0f : weight * (1.0f / 256.0f);
}

template <class P>
inline void AddPixel(const P& p, float k, const CqlAccumulators& t, int dx, int dy) {
  const int n = t.channelCount;
  if constexpr (kIsGrey<P>) {
    const float v = float(p.value) * k;
    for (int c = 0; c < n; ++c) AddTo(t, c, dx, dy, v);
  } else {
    const double luminance = 0.114 * p.blue + 0.299 * p.red + 0.587 * p.green;
    if (n == 1) {
      AddTo(t, 0, dx, dy, float(luminance) * k);
      return;
    }
    AddTo(t, 0, dx, dy, float(p.red) * k);
    AddTo(t, 1, dx, dy, float(p.green) * k);
    AddTo(t, 2, dx, dy, float(p.blue) * k);
    if (n == 4) {
      if constexpr (kHasAlpha<P>) AddTo(t, 3, dx, dy, float(p.alpha) * k);
      else AddTo(t, 3, dx, dy, float(luminance) * k);
    }
  }
}

// The normal path: the shot's own sample, with its pair equalization for colour images.
template <class P>
inline void AddNormal(const ShotSource& shot, const CtbImageT<P>& image, double x, double y, int dx, int dy,
                      float weight, const CqlAccumulators& t) {
  t.weights->Row(dy)[dx].value += weight;
  const float k = Multiplier(weight, kBits<P>, shot.outputBits);
  P p = image.GetPixelBilinear(x, y);
  if constexpr (std::is_same_v<P, CtbColor>) {
    if (shot.equalization != nullptr)
      ApplyPairEqualization(shot.equalization, p, shot.equalizationFactor, int(x), int(y), -1, -1);
  } else if constexpr (std::is_same_v<P, CtbColor16>) {
    if (shot.equalization != nullptr)
      ApplyPairEqualization16(shot.equalization, p, shot.equalizationFactor, int(x), int(y), -1, -1);
  }
  AddPixel(p, k, t, dx, dy);
}

// The valid path: the validity image's own sample, already taken, without equalization.
template <class Q>
inline void AddValid(const ShotSource& shot, const Q& p, double weight, int dx, int dy, const CqlAccumulators& t) {
  t.weights->Row(dy)[dx].value += float(weight);
  AddPixel(p, Multiplier(float(weight), kBits<Q>, shot.outputBits), t, dx, dy);
}

// Whether a sample of the validity image is opaque content; grey and colour images always are. The
// sample is left in `p`.
template <class Q>
inline bool SampleValidity(const CtbImageT<Q>& image, double x, double y, Q& p) {
  p = image.GetPixelBilinear(x, y);
  if constexpr (std::is_same_v<Q, CtbRGBA>) return p.alpha > 127;
  else if constexpr (std::is_same_v<Q, CtbRGBA16>) return p.alpha > 32767;
  else return true;
}

// Calls f with the image as its pixel type; false for a type that cannot be sampled.
template <class F>
bool WithPixelType(const CtbImage* image, PixelTypeId type, F&& f) {
  switch (type) {
    case kPixelGray8: f(*static_cast<const CtbImageT<Grey8>*>(image)); return true;
    case kPixelColor: f(*static_cast<const CtbImageT<CtbColor>*>(image)); return true;
    case kPixelRGBA: f(*static_cast<const CtbImageT<CtbRGBA>*>(image)); return true;
    case kPixelGray16: f(*static_cast<const CtbImageT<Grey16>*>(image)); return true;
    case kPixelColor16: f(*static_cast<const CtbImageT<CtbColor16>*>(image)); return true;
    case kPixelRGBA16: f(*static_cast<const CtbImageT<CtbRGBA16>*>(image)); return true;
    default: return false;
  }
}

// Layer modes other than 0: decides validity on the overlay (mode 1) or the shot image, then adds.
template <class P>
void AccumulateLayered(const ShotSource& shot, const CtbImageT<P>& image, double x, double y, int dx, int dy,
                       float weight, const CqlAccumulators& t) {
  unsigned char& state = t.layers->Row(dy)[dx].value;
  const bool fromOverlay = shot.layerMode == 1;
  const CtbImage* validityImage = fromOverlay ? shot.overlay : shot.image;
  const PixelTypeId validityType = fromOverlay ? shot.overlayType : shot.imageType;
  bool handled = false;
  if (validityImage != nullptr) {
    handled = WithPixelType(validityImage, validityType, [&](const auto& v) {
      typename std::remove_cvref_t<decltype(v)>::Pixel p;
      const bool valid = SampleValidity(v, x, y, p);
      const LayerAction action = LayerRule(shot.layerMode, valid, state);
      if (action == kSkip) return;
      if (action == kClearThenAdd) ClearPixel(t, dx, dy);
      if (valid) AddValid(shot, p, weight, dx, dy, t);
      else AddNormal(shot, image, x, y, dx, dy, weight, t);
    });
  }
  if (handled) return;
  // No validity image that can be sampled (a mode-1 shot without an overlay): never valid.
  const LayerAction action = LayerRule(shot.layerMode, false, state);
  if (action == kSkip) return;
  if (action == kClearThenAdd) ClearPixel(t, dx, dy);
  AddNormal(shot, image, x, y, dx, dy, weight, t);
}

template <class P>
inline void AccumulateTyped(const ShotSource& shot, const CtbImageT<P>& image, double x, double y, int dx, int dy,
                            float weight, const CqlAccumulators& t) {
  if (shot.layerMode != 0) {
    AccumulateLayered(shot, image, x, y, dx, dy, weight, t);
    return;
  }
  unsigned char& state = t.layers->Row(dy)[dx].value;
  if (state == 2) return;
  if (state == 3) ClearPixel(t, dx, dy);
  state = 1;
  AddNormal(shot, image, x, y, dx, dy, weight, t);
}

template <class P>
inline void AddSourcePointTyped(const ShotSource& shot, const CtbImageT<P>& image, double x, double y, int dx, int dy,
                                const CqlAccumulators& t) {
  double m = 0;
  if (shot.mask != nullptr) {
    m = shot.mask->GetPixelBilinear(x, y).value;
    if (m == 255) return;
  }
  const float weight = float((1 - m / 255) * std::min({x, shot.width - x, y, shot.height - y}));
  AccumulateTyped(shot, image, x, y, dx, dy, weight, t);
}

template <class P, class Progress>
void HomographyLoop(const ShotSource& shot, const CtbImageT<P>& image, const CtbMatrix33& h, int bx, int by, int x0,
                    int y0, int x1, int y1, const CqlAccumulators& t, Progress& progress) {
  const int xEnd = std::min(bx + CqlWarper::kBlockSize, x1), yEnd = std::min(by + CqlWarper::kBlockSize, y1);
  const float xMax = float(shot.width - 1), yMax = float(shot.height - 1);
  const double* m = h.m;
  for (int x = bx; x < xEnd; ++x) {
    // The homogeneous point of (x, by), stepped down the column by the matrix's second column.
    double X = m[0] * x + m[1] * by + m[2];
    double Y = m[3] * x + m[4] * by + m[5];
    double Z = m[6] * x + m[7] * by + m[8];
    for (int y = by; y < yEnd; ++y) {
      const float sx = float(X / Z), sy = float(Y / Z);
      if (sx >= 0 && sx <= xMax && sy >= 0 && sy <= yMax) AddSourcePointTyped(shot, image, sx, sy, x - x0, y - y0, t);
      progress.AddPixel();
      X += m[1];
      Y += m[4];
      Z += m[7];
    }
    progress.Ask();
  }
}

template <class P, class Progress>
void BilinearLoop(const ShotSource& shot, const CtbImageT<P>& image, const CtbVect2<double> c[4], int bx, int by,
                  int x0, int y0, int x1, int y1, const CqlAccumulators& t, Progress& progress) {
  const int xEnd = std::min(bx + CqlWarper::kBlockSize, x1), yEnd = std::min(by + CqlWarper::kBlockSize, y1);
  const double xMax = shot.width - 1, yMax = shot.height - 1;
  for (int x = bx; x < xEnd; ++x) {
    const double s = double(x - bx) / CqlWarper::kBlockSize;
    for (int y = by; y < yEnd; ++y) {
      const double r = double(y - by) / CqlWarper::kBlockSize;
      const double sx = (1 - s) * (1 - r) * c[0].x + s * (1 - r) * c[1].x + s * r * c[2].x + (1 - s) * r * c[3].x;
      const double sy = (1 - s) * (1 - r) * c[0].y + s * (1 - r) * c[1].y + s * r * c[2].y + (1 - s) * r * c[3].y;
      if (sx >= 0 && sx <= xMax && sy >= 0 && sy <= yMax) AddSourcePointTyped(shot, image, sx, sy, x - x0, y - y0, t);
      progress.AddPixel();
    }
    progress.Ask();
  }
}

}  // namespace

void AccumulateSample(const ShotSource& shot, double x, double y, int dx, int dy, float weight,
                      const CqlAccumulators& target) {
  WithPixelType(shot.image, shot.imageType,
                [&](const auto& image) { AccumulateTyped(shot, image, x, y, dx, dy, weight, target); });
}

template <class Progress>
void WarpBlockByHomography(const ShotSource& shot, const CtbMatrix33& h, int bx, int by, int x0, int y0, int x1,
                           int y1, const CqlAccumulators& target, Progress& progress) {
  const bool typed = WithPixelType(shot.image, shot.imageType, [&](const auto& image) {
    HomographyLoop(shot, image, h, bx, by, x0, y0, x1, y1, target, progress);
  });
  if (typed) return;
  // An image that cannot be sampled adds nothing, but its pixels are still reported.
  for (int x = bx; x < std::min(bx + CqlWarper::kBlockSize, x1); ++x) {
    for (int y = by; y < std::min(by + CqlWarper::kBlockSize, y1); ++y) progress.AddPixel();
    progress.Ask();
  }
}

template <class Progress>
void WarpBlockBilinear(const ShotSource& shot, const CtbVect2<double> corners[4], int bx, int by, int x0, int y0,
                       int x1, int y1, const CqlAccumulators& target, Progress& progress) {
  const bool typed = WithPixelType(shot.image, shot.imageType, [&](const auto& image) {
    BilinearLoop(shot, image, corners, bx, by, x0, y0, x1, y1, target, progress);
  });
  if (typed) return;
  for (int x = bx; x < std::min(bx + CqlWarper::kBlockSize, x1); ++x) {
    for (int y = by; y < std::min(by + CqlWarper::kBlockSize, y1); ++y) progress.AddPixel();
    progress.Ask();
  }
}

template void WarpBlockByHomography<ProgressRecord>(const ShotSource&, const CtbMatrix33&, int, int, int, int, int,
                                                    int, const CqlAccumulators&, ProgressRecord&);
template void WarpBlockByHomography<DirectProgress>(const ShotSource&, const CtbMatrix33&, int, int, int, int, int,
                                                    int, const CqlAccumulators&, DirectProgress&);
template void WarpBlockBilinear<ProgressRecord>(const ShotSource&, const CtbVect2<double>[4], int, int, int, int, int,
                                                int, const CqlAccumulators&, ProgressRecord&);
template void WarpBlockBilinear<DirectProgress>(const ShotSource&, const CtbVect2<double>[4], int, int, int, int, int,
                                                int, const CqlAccumulators&, DirectProgress&);

bool BlockHomography(CtbImageLMSHomog& solver, const CtbVect2<double> outputCorners[4],
                     const CtbVect2<double> sourceCorners[4], CtbMatrix33& h) {
  if (!solver.Solve(std::span<const CtbVect2<double>>(outputCorners, 4),
                    std::span<const CtbVect2<double>>(sourceCorners, 4), true))
    return false;
  h = solver.GetResult();
  return true;
}

}  // namespace cqlwarp
