#include "stitch/PairEqualization.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/CtbVect2.h"
#include "geometry/CameraGeometry.h"

namespace {

// Bins that hold fewer samples than this are too thin to be matched; a histogram with more than
// half of its bins that thin has too little overlap behind it.
constexpr int kThinBin = 11;
// Levels above this fraction of the range keep their value (clipped highlights match nothing).
constexpr double kIdentityTop = 0.94;
// Half-width of the running mean that smooths the tone curve.
constexpr int kSmoothingRadius = 15;
// Closer than this (pixels), the neighbour's centre gives no direction.
constexpr double kMinimumCentreGap = 1e-6;

double Luminance(double red, double green, double blue) { return 0.299 * red + 0.587 * green + 0.114 * blue; }

// Luminance at 8-bit scale of the pixel at (x, y), for the supported pixel types.
using LuminanceReader = std::function<double(int x, int y)>;

template <class P>
const CtbImageT<P>& As(const CtbImage& image) {
  return static_cast<const CtbImageT<P>&>(image);
}

LuminanceReader MakeLuminanceReader(const CtbImage& image) {
  switch (image.GetPixelType()) {
    case kPixelGray8:
      return [&image](int x, int y) { return double(As<CtbGrayT<unsigned char>>(image).Row(y)[x].value); };
    case kPixelColor:
      return [&image](int x, int y) {
        const CtbColor& p = As<CtbColor>(image).Row(y)[x];
        return Luminance(p.red, p.green, p.blue);
      };
    case kPixelRGBA:
      return [&image](int x, int y) {
        const CtbRGBA& p = As<CtbRGBA>(image).Row(y)[x];
        return Luminance(p.red, p.green, p.blue);
      };
    case kPixelGray16:
      return [&image](int x, int y) { return As<CtbGrayT<unsigned short>>(image).Row(y)[x].value / 256.0; };
    case kPixelColor16:
      return [&image](int x, int y) {
        const CtbColor16& p = As<CtbColor16>(image).Row(y)[x];
        return Luminance(p.red, p.green, p.blue) / 256.0;
      };
    case kPixelRGBA16:
      return [&image](int x, int y) {
        const CtbRGBA16& p = As<CtbRGBA16>(image).Row(y)[x];
        return Luminance(p.red, p.green, p.blue) / 256.0;
      };
    default:
      return nullptr;
  }
}

bool MayContinue(CtbComputationProgress_Itf* progress) { return !progress || progress->ContinueProcess(); }

// Cumulative histogram scaled to levels 0 .. n-1, its last entry exactly n-1.
std::vector<double> CumulativeLevels(const std::vector<long long>& histogram, long long samples) {
  const size_t n = histogram.size();
  std::vector<double> cumulative(n);
  long long running = 0;
  for (size_t m = 0; m < n; ++m) {
    running += histogram[m];
    cumulative[m] = double(n - 1) * double(running) / double(samples);
  }
  cumulative[n - 1] = double(n - 1);
  return cumulative;
}

int ClampByte(double v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<int>(v + 0.5);
}

}  // namespace

void ApplyPairEqualization(const CtbIndexTableMap* tables, CtbColor& pixel, float a, int x, int y, int width,
                           int height) {
  if (!tables) return;
  const double red = pixel.red, green = pixel.green, blue = pixel.blue;
  const double lum = Luminance(red, green, blue);
  double weightSum = 0, sumRed = 0, sumGreen = 0, sumBlue = 0;
  for (const auto& [key, function] : *tables) {
    // A function without entries or a measured extent has no place on the shot.
    if (!function || function->GetCount() == 0 || !(function->length > 0)) continue;
    double px = x, py = y;
    if (width > 0 && height > 0) {
      px = double(unsigned(function->referenceWidth) * unsigned(x) / unsigned(width));
      py = double(unsigned(function->referenceHeight) * unsigned(y) / unsigned(height));
    }
    const double m = ((px - function->referencePoint.x) * function->direction.x +
                      (py - function->referencePoint.y) * function->direction.y) /
                     function->length;
    weightSum += m;
    const int last = static_cast<int>(function->GetCount()) - 1;
    const int v = std::min(static_cast<int>(lum), last);
    const double low = (*function)[v];
    const double high = v < last ? (*function)[v + 1] : low;
    const double d = low + (high - low) * (lum - v) - lum;
    sumRed += m * (red + d);
    sumGreen += m * (green + d);
    sumBlue += m * (blue + d);
  }
  if (!(weightSum > 0)) return;
  const double keep = 1.0 - double(a);
  pixel.red = static_cast<uint8_t>(ClampByte(a * (sumRed / weightSum) + keep * red));
  pixel.green = static_cast<uint8_t>(ClampByte(a * (sumGreen / weightSum) + keep * green));
  pixel.blue = static_cast<uint8_t>(ClampByte(a * (sumBlue / weightSum) + keep * blue));
}

void ApplyPairEqualization16(const CtbIndexTableMap* tables, CtbColor16& pixel, float a, int x, int y, int width,
                             int height) {
  if (!tables) return;
  const uint16_t channels[3] = {pixel.red, pixel.green, pixel.blue};
  int hi[3], lo[3];
  bool top[3];
  for (int c = 0; c < 3; ++c) {
    hi[c] = channels[c] >> 8;
    lo[c] = channels[c] & 255;
    top[c] = channels[c] > 65279;  // no level above 255 to interpolate towards
  }
  CtbColor lower{static_cast<uint8_t>(hi[0]), static_cast<uint8_t>(hi[1]), static_cast<uint8_t>(hi[2])};
  CtbColor upper{static_cast<uint8_t>(top[0] ? 255 : hi[0] + 1), static_cast<uint8_t>(top[1] ? 255 : hi[1] + 1),
                 static_cast<uint8_t>(top[2] ? 255 : hi[2] + 1)};
  ApplyPairEqualization(tables, lower, a, x, y, width, height);
  ApplyPairEqualization(tables, upper, a, x, y, width, height);
  const double correctedLower[3] = {double(lower.red), double(lower.green), double(lower.blue)};
  const double correctedUpper[3] = {double(upper.red), double(upper.green), double(upper.blue)};
  uint16_t result[3];
  for (int c = 0; c < 3; ++c) {
    const double f = lo[c] / 256.0;
    const double u = top[c] ? correctedUpper[c] * 256 + 256 : correctedUpper[c] * 256;
    const double v = (1 - f) * (correctedLower[c] * 256) + f * u;
    result[c] = static_cast<uint16_t>(std::clamp(v + 0.5, 0.0, 65535.0));
  }
  pixel.red = result[0];
  pixel.green = result[1];
  pixel.blue = result[2];
}

int MeasurePairEqualization(const CtbImage& a, const CtbImage& b, const CtbMatrix33& bToA, CtbIndexTable& function,
                            int step, int xMargin, int yMargin, CtbComputationProgress_Itf* progress) {
  if (a.GetPixelType() != b.GetPixelType() || a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
    return kPairEqualizationFailed;
  }
  const LuminanceReader lumA = MakeLuminanceReader(a);
  const LuminanceReader lumB = MakeLuminanceReader(b);
  const int n = static_cast<int>(function.GetCount());
  if (!lumA || !lumB || n < 2) return kPairEqualizationFailed;
  const int width = a.GetWidth(), height = a.GetHeight();
  step = std::max(step, 1);

  // Histograms of the luminances that the two images show at the same place.
  std::vector<long long> histA(n, 0), histB(n, 0);
  long long samples = 0;
  auto bin = [n](double lum) { return std::clamp(static_cast<int>(lum), 0, n - 1); };
  for (int y = yMargin; y < height - yMargin; y += step) {
    for (int x = xMargin; x < width - xMargin; x += step) {
      CtbVect2<double> inA;
      if (!ApplyHomography(bToA, CtbVect2<double>(x, y), inA)) continue;
      if (!(inA.x > xMargin && inA.x < width - xMargin && inA.y > yMargin && inA.y < height - yMargin)) continue;
      ++histB[bin(lumB(x, y))];
      ++histA[bin(lumA(static_cast<int>(inA.x), static_cast<int>(inA.y)))];
      ++samples;
    }
  }
  auto tooThin = [n](const std::vector<long long>& histogram) {
    const auto thin = std::count_if(histogram.begin(), histogram.end(), [](long long c) { return c < kThinBin; });
    return 2 * thin > n;
  };
  if (samples == 0 || tooThin(histA) || tooThin(histB)) return kPairEqualizationFailed;

  const std::vector<double> cumA = CumulativeLevels(histA, samples);
  const std::vector<double> cumB = CumulativeLevels(histB, samples);
  if (!MayContinue(progress)) return kPairEqualizationCancelled;

  // Each level of A goes to the first level of B whose share of samples reaches A's. Both
  // cumulative curves rise, so one walk over B's levels serves every level of A.
  std::vector<int> matched(n);
  int j = 0;
  for (int k = 0; k < n; ++k) {
    while (j < n - 1 && cumB[j] + 0.0001 < cumA[k]) ++j;
    matched[k] = j;
  }
  for (int k = n - 1; k > 0 && k > kIdentityTop * (n - 1); --k) matched[k] = k;
  for (int k = 0; k < n; ++k) {
    const int from = std::max(0, k - kSmoothingRadius), to = std::min(n - 1, k + kSmoothingRadius);
    long long sum = 0;
    for (int i = from; i <= to; ++i) sum += matched[i];
    function[static_cast<uint32_t>(k)] = static_cast<int32_t>(sum / (to - from + 1));
  }
  if (!MayContinue(progress)) return kPairEqualizationCancelled;

  // The direction from A's centre towards where B's centre falls in A, and A's extent along it.
  const CtbVect2<double> centreA(width / 2.0, height / 2.0);
  CtbVect2<double> centreB;
  if (!ApplyHomography(bToA, CtbVect2<double>(b.GetWidth() / 2.0, b.GetHeight() / 2.0), centreB)) {
    return kPairEqualizationFailed;
  }
  const CtbVect2<double> towardsB = centreB - centreA;
  const double gap = std::hypot(towardsB.x, towardsB.y);
  // The same centre (identical views) gives no direction to fade the correction along.
  if (!(gap > kMinimumCentreGap) || !std::isfinite(gap)) return kPairEqualizationFailed;
  const CtbVect2<double> d(towardsB.x / gap, towardsB.y / gap);
  const CtbVect2<double> corners[4] = {{0, 0}, {double(width), 0}, {double(width), double(height)}, {0, double(height)}};
  double nearest = 0, farthest = 0;
  for (int i = 0; i < 4; ++i) {
    const double t = (corners[i].x - centreA.x) * d.x + (corners[i].y - centreA.y) * d.y;
    if (i == 0 || t < nearest) nearest = t;
    if (i == 0 || t > farthest) farthest = t;
  }
  function.referencePoint = CtbVect2<double>(centreA.x + nearest * d.x, centreA.y + nearest * d.y);
  function.length = farthest - nearest;
  function.direction = d;
  function.referenceWidth = width;
  function.referenceHeight = height;
  return kPairEqualizationDone;
}
