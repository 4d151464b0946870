/*
 * Finds where a small template from one image lies in another, scores how well two windows agree,
 * and resamples affine patches. A block match first fixes a template box and a search box, then
 * builds channel planes for both, either plain bytes or filtered floats, and finally runs a
 * whole-pixel search whose winner seeds the sub-pixel refinement. The target planes can outlive a
 * call through the caller's TargetChannels, the only state carried between matches. The filter
 * derives its coefficients from sigma, then sweeps each line forwards and backwards. Box limits
 * are settled before pixels are read, so the inner loops index without bounds tests.
 */
#include "geometry/PatchMatching.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Width of the filters' run-in around every box.
constexpr int kFilterMargin = 8;
// The run-in of 8 samples is four of these sigmas, so a larger sigma would also need a wider
// margin.
constexpr double kFilterSigma = 2.0;
// Floor of the variances in the correlation score, so flat windows do not divide by zero.
constexpr float kMinimumVariance = 1e-10f;

// Deriche's fit of the Gaussian (order 0) and its derivatives by two damped cosines:
//   h(x) = (a0 cos(w0 x/s) + a1 sin(w0 x/s)) e^(-b0 x/s) + (c0 cos(w1 x/s) + c1 sin(w1 x/s)) e^(-b1 x/s).
struct DericheFit {
  double a0, a1, b0, b1, w0, w1, c0, c1;
};
// Indexed by derivative order. Each row follows the member order of DericheFit, in which c0 and c1
// come last although they pair with b1 and w1.
constexpr DericheFit kDericheFits[3] = {
    {1.680, 3.735, 1.783, 1.723, 0.6318, 1.997, -0.6803, -0.2598},
    {-0.6472, -4.531, 1.527, 1.516, 0.6719, 2.072, 0.6494, 0.9557},
    {-1.331, 3.661, 1.240, 1.314, 0.748, 2.166, 0.3225, -1.738},
};

// Where a block match looks: the template box in the reference and the search box in the target,
// both inclusive of their first and last columns and rows.
struct BlockGeometry {
  int tx0, ty0, tw, th;  // template box
  // The column sx0 + sw and the row sy0 + sh lie just past this box but are still inside the
  // target, and the refinement reads them.
  int sx0, sy0, sw, sh;  // search box
};

// Works from whole pixels obtained by dropping the fraction of each point. The reference box is
// refused when it does not fit, whereas the target box may shrink. On false, g may be only partly
// filled.
bool ComputeBlockGeometry(int refW, int refH, int tarW, int tarH, const float* pointA, const float* pointB,
                          const BlockMatchSettings& s, BlockGeometry& g) {
  // A NaN would pass through std::clamp unchanged, and converting it to an integer is undefined,
  // so this test has to come first.
  if (!std::isfinite(pointA[0]) || !std::isfinite(pointA[1]) || !std::isfinite(pointB[0]) ||
      !std::isfinite(pointB[1]))
    return false;
  // Non-negative reaches guarantee a template of at least one pixel that contains the point's own
  // pixel.
  if (s.halfTop < 0 || s.halfBottom < 0 || s.halfRight < 0 || s.halfLeft < 0) return false;
  const int margin = s.filter ? kFilterMargin : 0;
  // In 64 bits: points far outside the images must fail, not overflow.
  const int64_t x = int64_t(std::clamp(pointA[0], -1e9f, 1e9f)), y = int64_t(std::clamp(pointA[1], -1e9f, 1e9f));
  // With filtering and a reach of 5 on every side, a 100-pixel-wide reference accepts x from 13
  // (13 - 5 - 8 = 0) to 85 (85 + 5 + 8 + 1 = 99).
  if (!(x - s.halfLeft - margin >= 0 && x + s.halfRight + margin + 1 < refW && y - s.halfTop - margin >= 0 &&
        y + s.halfBottom + margin + 1 < refH))
    return false;
  g.tx0 = int(x - s.halfLeft);
  g.ty0 = int(y - s.halfTop);
  g.tw = s.halfLeft + s.halfRight + 1;
  g.th = s.halfTop + s.halfBottom + 1;

  // The search box is clamped, not refused, near the target's border; one column and one row are
  // kept free beyond it for the sub-pixel comparison, which reads one pixel further.
  if (tarW - margin - 2 < margin || tarH - margin - 2 < margin) return false;
  const int64_t X = int64_t(std::clamp(pointB[0], -1e9f, 1e9f)), Y = int64_t(std::clamp(pointB[1], -1e9f, 1e9f));
  // std::clamp needs its lower bound not to exceed its upper one, which the size test above
  // ensures. For a filtered 100-pixel-wide target the range is 8 to 90: column 91 is the spare
  // one, and the 8 columns of run-in after it end at 99, the last column.
  auto clampInto = [margin](int64_t v, int size) { return int(std::clamp<int64_t>(v, margin, size - margin - 2)); };
  // With the default reach of 5 and extent of 10, an unclamped box is 31 pixels wide, which gives
  // an 11-pixel template 21 placements along that axis.
  const int left = clampInto(X - s.halfLeft - s.extentLeft, tarW);
  const int right = clampInto(X + s.halfRight + s.extentRight, tarW);
  const int top = clampInto(Y - s.halfTop - s.extentTop, tarH);
  const int bottom = clampInto(Y + s.halfBottom + s.extentBottom, tarH);
  g.sx0 = left;
  g.sy0 = top;
  g.sw = right - left + 1;
  g.sh = bottom - top + 1;
  // Clamping can cut the box below the template's size when the prediction is near or beyond the
  // border. Refusing here guarantees the search at least one placement.
  return g.sw >= g.tw && g.sh >= g.th;
}

// Block origins are image coordinates and are turned into window offsets by subtracting x0 and y0.
// Both blocks must lie inside their windows, and the target needs at least as many channels as the
// template, because only the template's count is looped over.
template <class T>
double BlockDistance(const ChannelWindow<T>& templ, int tx, int ty, const ChannelWindow<T>& target, int sx, int sy,
                     int width, int height) {
  double sum = 0;
  for (int c = 0; c < templ.channels; ++c)
    for (int j = 0; j < height; ++j) {
      // Same layout as ChannelWindow::At, resolved once per row so that the inner loop walks
      // contiguous samples.
      const T* a = &templ.values[(size_t(c) * templ.height + size_t(ty + j - templ.y0)) * templ.width +
                                 size_t(tx - templ.x0)];
      const T* b = &target.values[(size_t(c) * target.height + size_t(sy + j - target.y0)) * target.width +
                                  size_t(sx - target.x0)];
      for (int i = 0; i < width; ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
      }
    }
  return sum;
}

// Exhaustive search without early exit: an 11 x 11 colour template in a 31 x 31 box costs 441
// placements of 363 squared differences each.
template <class T>
BlockPlacement SearchBlock(const ChannelWindow<T>& templ, int tx, int ty, int width, int height,
                           const ChannelWindow<T>& target, int sx, int sy, int searchWidth, int searchHeight) {
  BlockPlacement best;
  // If the template does not fit in the box, this value is returned together with the offset (0,
  // 0).
  best.distance = DBL_MAX;
  for (int py = 0; py + height <= searchHeight; ++py)
    for (int px = 0; px + width <= searchWidth; ++px) {
      const double d = BlockDistance(templ, tx, ty, target, sx + px, sy + py, width, height);
      if (d < best.distance) best = {px, py, d};
    }
  return best;
}

// The fractional placement near `best` whose bilinearly shifted target block is closest to the
// template. The squared distance of a block shifted by (fx, fy) is a quadratic form in the four
// bilinear weights, so its sums are gathered once per whole-pixel placement and every fraction is
// then evaluated from them.
template <class T>
void RefineSubPixel(const ChannelWindow<T>& templ, const BlockGeometry& g, const ChannelWindow<T>& target,
                    const BlockPlacement& best, int k, double& outX, double& outY) {
  const int placementsX = g.sw - g.tw + 1, placementsY = g.sh - g.th + 1;
  // Fractions only run from 0 up to (k - 1) / k, so positions left of or above the best placement
  // are reached from a smaller whole pixel. With best.x = 5 and k = 8, px runs from 3 to 6 and the
  // positions tried from 3 to 6.875, unless the search box ends sooner.
  const int xFirst = std::max(0, best.x - 2), xLast = std::min(placementsX - 1, best.x + 1);
  const int yFirst = std::max(0, best.y - 2), yLast = std::min(placementsY - 1, best.y + 1);
  double bestDistance = DBL_MAX;
  outX = best.x;
  outY = best.y;
  for (int py = yFirst; py <= yLast; ++py)
    for (int px = xFirst; px <= xLast; ++px) {
      // tt = sum t^2, tc[q] = sum t c_q, cc[q][r] = sum c_q c_r for the corners q of each sample
      // (0 at the pixel, 1 right of it, 2 below it, 3 below right).
      double tt = 0, tc[4] = {0, 0, 0, 0}, cc[4][4] = {};
      // This pass over the pixels is the costly part and happens once per whole-pixel placement,
      // at most 16 times. The fractions below then cost the same whatever the template's size.
      for (int ch = 0; ch < templ.channels; ++ch)
        for (int j = 0; j < g.th; ++j)
          for (int i = 0; i < g.tw; ++i) {
            const double t = templ.At(ch, g.tx0 + i, g.ty0 + j);
            const int x = g.sx0 + px + i, y = g.sy0 + py + j;
            // At the last placement, x + 1 and y + 1 fall one past the search box, so the target
            // window must have been built with sw + 1 columns and sh + 1 rows.
            const double c[4] = {double(target.At(ch, x, y)), double(target.At(ch, x + 1, y)),
                                 double(target.At(ch, x, y + 1)), double(target.At(ch, x + 1, y + 1))};
            tt += t * t;
            for (int q = 0; q < 4; ++q) {
              tc[q] += t * c[q];
              // The products are symmetric in q and r, so only r >= q is stored, and the
              // evaluation below counts each mixed term twice.
              for (int r = q; r < 4; ++r) cc[q][r] += c[q] * c[r];
            }
          }
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
          const double fx = double(i) / k, fy = double(j) / k;
          // The weights sum to 1. For k = 2, i = 1, j = 0 they are 0.5, 0.5, 0, 0, and the
          // distance becomes tt - tc[0] - tc[1] + cc[0][0] / 4 + cc[1][1] / 4 + cc[0][1] / 2.
          const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
          double d = tt;
          for (int q = 0; q < 4; ++q) {
            d -= 2 * w[q] * tc[q];
            d += w[q] * w[q] * cc[q][q];
            for (int r = q + 1; r < 4; ++r) d += 2 * w[q] * w[r] * cc[q][r];
          }
          // The zero fraction of the whole-pixel winner is among the candidates, so refining does
          // not settle for a worse position. On a tie the earlier candidate stays.
          if (d < bestDistance) {
            bestDistance = d;
            outX = px + fx;
            outY = py + fy;
          }
        }
    }
}

// Steps 5 to 7 of a block match once both boxes' channels are at hand.
template <class T>
void MatchChannels(const ChannelWindow<T>& templ, const ChannelWindow<T>& target, const BlockGeometry& g, int k,
                   const float* pointA, float* pointB) {
  // The whole-pixel result is final when k is 1 or less; otherwise it only centres the refinement.
  const BlockPlacement best = SearchBlock(templ, g.tx0, g.ty0, g.tw, g.th, target, g.sx0, g.sy0, g.sw, g.sh);
  double x = best.x, y = best.y;
  if (k > 1) RefineSubPixel(templ, g, target, best, k, x, y);
  // The displacement between the boxes is added to the original point, so the fraction dropped
  // when the template was placed comes back. For pointA[0] = 50.3 with tx0 = 45 and a match at
  // column 60.25, the result is 50.3 + 15.25 = 65.55.
  pointB[0] = float(pointA[0] + (g.sx0 + x - g.tx0));
  pointB[1] = float(pointA[1] + (g.sy0 + y - g.ty0));
}

// One line of the recursive filter, `work` reused between lines. The input and both passes are
// padded with four samples at each end, so the recurrences run without tests at the ends.
void FilterLine(const float* in, float* out, int count, int stride, const RecursiveGaussianCoefficients& c,
                std::vector<double>& work) {
  if (count <= 0) return;
  constexpr int kPad = 4;
  const size_t padded = size_t(count) + 2 * kPad;
  // One buffer holds the input copy and both passes, each with its own padding: 100 samples take 3
  // x 108 doubles. Each pointer below is set 4 past the start of its part, which makes indices -4
  // to count + 3 valid.
  work.resize(3 * padded);
  double* x = work.data() + kPad;
  double* causal = x + padded;
  double* anticausal = causal + padded;
  // The whole line is copied before any output is written, which is what allows `in` and `out` to
  // be the same memory.
  for (int i = 0; i < count; ++i) x[i] = in[size_t(i) * stride];
  // Both passes start as if the line went on with its end value for ever: the state they would
  // have reached on that constant.
  const double first = x[0], last = x[count - 1];
  // On a constant input v the recurrence settles where y = v * sum(n) - y * sum(d), so y = v *
  // sum(n) / (1 + sum(d)). The backward pass shares d and differs only in using m.
  const double dSum = 1 + c.d[0] + c.d[1] + c.d[2] + c.d[3];
  const double causalRest = first * (c.n[0] + c.n[1] + c.n[2] + c.n[3]) / dSum;
  const double anticausalRest = last * (c.m[0] + c.m[1] + c.m[2] + c.m[3]) / dSum;
  for (int k = 1; k <= kPad; ++k) {
    x[-k] = first;
    x[count - 1 + k] = last;
    causal[-k] = causalRest;
    anticausal[count - 1 + k] = anticausalRest;
  }
  // Must run upwards, since each output feeds on the four before it. This pass includes the
  // current sample x[i].
  for (int i = 0; i < count; ++i)
    causal[i] = c.n[0] * x[i] + c.n[1] * x[i - 1] + c.n[2] * x[i - 2] + c.n[3] * x[i - 3] - c.d[0] * causal[i - 1] -
                c.d[1] * causal[i - 2] - c.d[2] * causal[i - 3] - c.d[3] * causal[i - 4];
  // Must run downwards and starts at x[i + 1], so the centre sample is not counted a second time
  // when the passes are added.
  for (int i = count - 1; i >= 0; --i)
    anticausal[i] = c.m[0] * x[i + 1] + c.m[1] * x[i + 2] + c.m[2] * x[i + 3] + c.m[3] * x[i + 4] -
                    c.d[0] * anticausal[i + 1] - c.d[1] * anticausal[i + 2] - c.d[2] * anticausal[i + 3] -
                    c.d[3] * anticausal[i + 4];
  for (int i = 0; i < count; ++i) out[size_t(i) * stride] = float(causal[i] + anticausal[i]);
}

// Filters one plane (width x height floats, row by row) in place into its Laplacian of Gaussian:
// G''(x) G(y) + G(x) G''(y).
void LaplacianOfGaussianPlane(std::vector<float>& plane, int width, int height, double sigma) {
  // Each of the two terms is separable, so it is made from one pass along the rows and one along
  // the columns. A sigma that is not positive leaves both coefficient sets at their zero defaults,
  // and the plane comes out as zeros.
  RecursiveGaussianCoefficients smooth, second;
  GaussianRecursiveCoefficients(0, sigma, smooth);
  GaussianRecursiveCoefficients(2, sigma, second);
  std::vector<float> xx(plane), yy(plane);
  std::vector<double> work;
  for (int y = 0; y < height; ++y) {
    FilterLine(&xx[size_t(y) * width], &xx[size_t(y) * width], width, 1, second, work);
    FilterLine(&yy[size_t(y) * width], &yy[size_t(y) * width], width, 1, smooth, work);
  }
  // A stride of one row length walks down a column. The two coefficient sets swap roles here: the
  // plane differentiated along x is now smoothed along y, and the other way round.
  for (int x = 0; x < width; ++x) {
    FilterLine(&xx[size_t(x)], &xx[size_t(x)], height, width, smooth, work);
    FilterLine(&yy[size_t(x)], &yy[size_t(x)], height, width, second, work);
  }
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = xx[i] + yy[i];
}

// The Laplacian of Gaussian of each channel of the rectangle; `channel` reads channel c of the
// image's pixel (x, y).
template <class Read>
ChannelWindow<float> LaplacianOfGaussianWindow(int imageW, int imageH, int channels, int x0, int y0, int width,
                                               int height, double sigma, Read channel) {
  // The requested rectangle must lie inside the image, because only the margin around it is
  // clamped.
  ChannelWindow<float> out;
  out.Resize(x0, y0, width, height, channels);
  // The run-in margin, kept inside the image; a missing margin only weakens the filter's start.
  const int left = std::max(0, x0 - kFilterMargin), top = std::max(0, y0 - kFilterMargin);
  // For x0 = 20 and width = 11 well inside the image, left is 12 and right is 38, so the plane is
  // 27 columns wide.
  const int right = std::min(imageW - 1, x0 + width - 1 + kFilterMargin);
  const int bottom = std::min(imageH - 1, y0 + height - 1 + kFilterMargin);
  const int w = right - left + 1, h = bottom - top + 1;
  // Shared by all channels, which works because every sample is overwritten before the plane is
  // filtered again.
  std::vector<float> plane(size_t(w) * size_t(h));
  for (int c = 0; c < channels; ++c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) plane[size_t(y) * w + x] = float(channel(c, left + x, top + y));
    LaplacianOfGaussianPlane(plane, w, h, sigma);
    // Plane indices count from (left, top), not from the rectangle's corner, so the offset also
    // absorbs a margin shortened at the image border.
    for (int y = y0; y < y0 + height; ++y)
      for (int x = x0; x < x0 + width; ++x) out.At(c, x, y) = plane[size_t(y - top) * w + size_t(x - left)];
  }
  return out;
}

// Fixes the channel order used by both the filtered and the byte planes: 0 is red, 1 is green and
// any other index is blue.
uint8_t ColorChannel(const CtbColor& p, int c) { return c == 0 ? p.red : c == 1 ? p.green : p.blue; }

// Block match over either pixel type: Pixel access through the two window builders.
template <class Image, class Filter, class Copy>
bool MatchBlockOf(const Image& reference, const Image& target, const float* pointA, float* pointB,
                  const BlockMatchSettings& s, TargetChannels* reuse, Filter filter, Copy copy) {
  // On refusal neither pointB nor the caller's kept channels have been touched.
  BlockGeometry g;
  if (!ComputeBlockGeometry(reference.GetWidth(), reference.GetHeight(), target.GetWidth(), target.GetHeight(),
                            pointA, pointB, s, g))
    return false;
  // The target's channels cover the search box and one column and row beyond it.
  const int right = g.sx0 + g.sw, bottom = g.sy0 + g.sh;
  // Takes the place of the kept channels when the caller passes none, so the code below has a
  // single path.
  TargetChannels local;
  TargetChannels& channels = reuse ? *reuse : local;
  // Kept channels are recognised by image address, filter mode and coverage, not by content. A
  // caller that changes the target's pixels must pass a fresh TargetChannels.
  const bool usable = channels.image == &target && channels.filtered == s.filter &&
                      (s.filter ? channels.floats.Covers(g.sx0, g.sy0, right, bottom)
                                : channels.bytes.Covers(g.sx0, g.sy0, right, bottom));
  if (!usable) {
    // Clearing everything first drops the planes of the other mode, so the `filtered` flag
    // describes the only planes held.
    channels = TargetChannels();
    channels.image = &target;
    channels.filtered = s.filter;
    if (s.filter)
      channels.floats = filter(target, g.sx0, g.sy0, g.sw + 1, g.sh + 1);
    else
      channels.bytes = copy(target, g.sx0, g.sy0, g.sw + 1, g.sh + 1);
  }
  // The template's planes are rebuilt on every call; only the target's are kept.
  if (s.filter)
    MatchChannels(filter(reference, g.tx0, g.ty0, g.tw, g.th), channels.floats, g, s.subPixelDivisions, pointA,
                  pointB);
  else
    MatchChannels(copy(reference, g.tx0, g.ty0, g.tw, g.th), channels.bytes, g, s.subPixelDivisions, pointA, pointB);
  return true;
}

// Mean-free, variance-normalised correlation of two sample lists of equal length.
float NormalisedCorrelation(const std::vector<float>& a, const std::vector<float>& b) {
  // The lists must not be empty, and b must be as long as a; CorrelationScoreOf checks both before
  // calling.
  const float n = float(a.size());
  float meanA = 0, meanB = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    meanA += a[i];
    meanB += b[i];
  }
  meanA /= n;
  meanB /= n;
  float varA = 0, varB = 0, cross = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    varA += (a[i] - meanA) * (a[i] - meanA);
    varB += (b[i] - meanB) * (b[i] - meanB);
    cross += (a[i] - meanA) * (b[i] - meanB);
  }
  // A window of one constant byte value has zero variance and a zero cross sum, so the floor makes
  // the correlation 0 rather than 0 / 0.
  varA = std::max(varA / n, kMinimumVariance);
  varB = std::max(varB / n, kMinimumVariance);
  return cross / (n * std::sqrt(varA) * std::sqrt(varB));
}

// The samples of the window around a point, or false when it leaves the image.
template <class P>
bool WindowSamples(const CtbImageT<P>& image, const float* point, int top, int bottom, int right, int left,
                   std::vector<float>& out) {
  if (!std::isfinite(point[0]) || !std::isfinite(point[1])) return false;
  // Rounds to the nearest pixel, unlike the block match, which drops the fraction: 10.6 becomes 11
  // here but 10 there.
  const int64_t cx = int64_t(std::clamp(point[0] + 0.5f, -1e9f, 1e9f));
  const int64_t cy = int64_t(std::clamp(point[1] + 0.5f, -1e9f, 1e9f));
  if (cx - left < 0 || cy - top < 0 || cx + right >= image.GetWidth() || cy + bottom >= image.GetHeight())
    return false;
  // Emptied only once the window is known to fit, so after a failure the previous contents remain.
  out.clear();
  for (int64_t y = cy - top; y <= cy + bottom; ++y) {
    const P* row = image.Row(int(y));
    for (int64_t x = cx - left; x <= cx + right; ++x) {
      // A colour pixel adds three consecutive samples, so all three channels share one mean and
      // one variance in the correlation.
      if constexpr (std::is_same_v<P, CtbColor>) {
        out.push_back(row[x].red);
        out.push_back(row[x].green);
        out.push_back(row[x].blue);
      } else {
        out.push_back(row[x]);
      }
    }
  }
  return true;
}

// The same reaches are used for both windows, which keeps their sample lists in step pixel by
// pixel.
template <class P>
float CorrelationScoreOf(const CtbImageT<P>& templ, const float* templatePoint, const CtbImageT<P>& target,
                         const float* matchPoint, int top, int bottom, int right, int left) {
  std::vector<float> a, b;
  if (!WindowSamples(templ, templatePoint, top, bottom, right, left, a) ||
      !WindowSamples(target, matchPoint, top, bottom, right, left, b) || a.size() != b.size() || a.empty())
    return -1;
  // Maps -1..1 onto 0..1, so unrelated or flat windows score about 0.5, and the -1 returned on
  // failure cannot be confused with a low score.
  return (1 + NormalisedCorrelation(a, b)) / 2;
}

// With x below w - 1 the truncated column is at most w - 2, so its right neighbour exists, and the
// same holds for rows. A NaN fails these comparisons and counts as outside.
bool StrictlyInside(double x, double y, int w, int h) { return x > 0 && x < w - 1 && y > 0 && y < h - 1; }

}  // namespace

// The templates are private to the unnamed namespace; this wrapper and the three after it expose
// their float and byte forms under separate names.
double BlockDistanceFloat(const ChannelWindow<float>& templ, int tx, int ty, const ChannelWindow<float>& target,
                          int sx, int sy, int width, int height) {
  return BlockDistance(templ, tx, ty, target, sx, sy, width, height);
}

double BlockDistanceBytes(const ChannelWindow<uint8_t>& templ, int tx, int ty, const ChannelWindow<uint8_t>& target,
                          int sx, int sy, int width, int height) {
  return BlockDistance(templ, tx, ty, target, sx, sy, width, height);
}

BlockPlacement SearchBlockFloat(const ChannelWindow<float>& templ, int tx, int ty, int width, int height,
                                const ChannelWindow<float>& target, int sx, int sy, int searchWidth, int searchHeight) {
  return SearchBlock(templ, tx, ty, width, height, target, sx, sy, searchWidth, searchHeight);
}

BlockPlacement SearchBlockBytes(const ChannelWindow<uint8_t>& templ, int tx, int ty, int width, int height,
                                const ChannelWindow<uint8_t>& target, int sx, int sy, int searchWidth,
                                int searchHeight) {
  return SearchBlock(templ, tx, ty, width, height, target, sx, sy, searchWidth, searchHeight);
}

ChannelWindow<float> LaplacianOfGaussianColor(const CtbColorImage& image, int x0, int y0, int width, int height,
                                              double sigma) {
  return LaplacianOfGaussianWindow(image.GetWidth(), image.GetHeight(), 3, x0, y0, width, height, sigma,
                                   [&](int c, int x, int y) { return ColorChannel(image.Row(y)[x], c); });
}

ChannelWindow<float> LaplacianOfGaussianGray(const CtbGrayImage& image, int x0, int y0, int width, int height,
                                             double sigma) {
  return LaplacianOfGaussianWindow(image.GetWidth(), image.GetHeight(), 1, x0, y0, width, height, sigma,
                                   [&](int, int x, int y) { return image.Row(y)[x].value; });
}

// Nothing is clamped here, so the whole rectangle must lie inside the image.
ChannelWindow<uint8_t> CopyColorChannels(const CtbColorImage& image, int x0, int y0, int width, int height) {
  ChannelWindow<uint8_t> out;
  out.Resize(x0, y0, width, height, 3);
  for (int c = 0; c < 3; ++c)
    for (int y = y0; y < y0 + height; ++y)
      for (int x = x0; x < x0 + width; ++x) out.At(c, x, y) = ColorChannel(image.Row(y)[x], c);
  return out;
}

ChannelWindow<uint8_t> CopyGrayChannel(const CtbGrayImage& image, int x0, int y0, int width, int height) {
  ChannelWindow<uint8_t> out;
  out.Resize(x0, y0, width, height, 1);
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) out.At(0, x, y) = image.Row(y)[x].value;
  return out;
}

// Supplies the colour plane builders; the shared routine calls only the one chosen by
// settings.filter, for the template and, when needed, for the target.
bool MatchBlockColor(const CtbColorImage& reference, const CtbColorImage& target, const float* pointA, float* pointB,
                     const BlockMatchSettings& settings, TargetChannels* reuse) {
  return MatchBlockOf(
      reference, target, pointA, pointB, settings, reuse,
      [](const CtbColorImage& im, int x, int y, int w, int h) {
        return LaplacianOfGaussianColor(im, x, y, w, h, kFilterSigma);
      },
      [](const CtbColorImage& im, int x, int y, int w, int h) { return CopyColorChannels(im, x, y, w, h); });
}

bool MatchBlockGray(const CtbGrayImage& reference, const CtbGrayImage& target, const float* pointA, float* pointB,
                    const BlockMatchSettings& settings, TargetChannels* reuse) {
  return MatchBlockOf(
      reference, target, pointA, pointB, settings, reuse,
      [](const CtbGrayImage& im, int x, int y, int w, int h) {
        return LaplacianOfGaussianGray(im, x, y, w, h, kFilterSigma);
      },
      [](const CtbGrayImage& im, int x, int y, int w, int h) { return CopyGrayChannel(im, x, y, w, h); });
}

// The pixel types are compared before the static_casts, which do no checking of their own. A mixed
// colour and grey pair fails both tests and gets -1.
float PatchCorrelationScore(const CtbImage& templ, const float* templatePoint, const CtbImage& target,
                            const float* matchPoint, int halfTop, int halfBottom, int halfRight, int halfLeft) {
  if (templ.GetPixelType() == kPixelColor && target.GetPixelType() == kPixelColor)
    return CorrelationScoreOf(static_cast<const CtbColorImage&>(templ), templatePoint,
                              static_cast<const CtbColorImage&>(target), matchPoint, halfTop, halfBottom, halfRight,
                              halfLeft);
  if (templ.GetPixelType() == kPixelGray8 && target.GetPixelType() == kPixelGray8)
    return CorrelationScoreOf(static_cast<const CtbGrayImage&>(templ), templatePoint,
                              static_cast<const CtbGrayImage&>(target), matchPoint, halfTop, halfBottom, halfRight,
                              halfLeft);
  return -1;
}

// The caller owns the returned image and must delete it.
CtbImage* ResamplePatch(const CtbImage& reference, int x0, int y0, int width, int height, const double a[6]) {
  const int W = reference.GetWidth(), H = reference.GetHeight();
  // Maps a patch pixel to a reference position. With a = {1, 0, 5, 0, 1, -3}, x0 = 10 and y0 = 20,
  // patch pixel (0, 0) is read at (15, 17).
  auto position = [&](int i, int j, double& x, double& y) {
    x = a[0] * (x0 + i) + a[1] * (y0 + j) + a[2];
    y = a[3] * (x0 + i) + a[4] * (y0 + j) + a[5];
  };
  if (reference.GetPixelType() == kPixelColor) {
    const auto& ref = static_cast<const CtbColorImage&>(reference);
    auto patch = std::make_unique<CtbColorImage>(width, height, true);
    for (int j = 0; j < patch->GetHeight(); ++j)
      for (int i = 0; i < patch->GetWidth(); ++i) {
        double x, y;
        position(i, j, x, y);
        if (StrictlyInside(x, y, W, H)) patch->Row(j)[i] = ref.GetPixelBilinear(x, y);
      }
    return patch.release();
  }
  if (reference.GetPixelType() == kPixelGray8) {
    const auto& ref = static_cast<const CtbGrayImage&>(reference);
    auto patch = std::make_unique<CtbGrayImage>(width, height, true);
    for (int j = 0; j < patch->GetHeight(); ++j)
      for (int i = 0; i < patch->GetWidth(); ++i) {
        double x, y;
        position(i, j, x, y);
        if (!StrictlyInside(x, y, W, H)) continue;
        const int xi = int(x), yi = int(y);
        const double fx = x - xi, fy = y - yi;
        // Blends along the row first, then between the rows. For 10, 20 above 30, 40 with fx =
        // 0.25 and fy = 0.5, the rows give 12.5 and 32.5, the blend is 22.5 and the stored byte is
        // 22, because the fraction is cut off.
        const double v = (ref.Row(yi)[xi] * (1 - fx) + ref.Row(yi)[xi + 1] * fx) * (1 - fy) +
                         (ref.Row(yi + 1)[xi] * (1 - fx) + ref.Row(yi + 1)[xi + 1] * fx) * fy;
        patch->Row(j)[i] = uint8_t(v);
      }
    return patch.release();
  }
  return nullptr;
}

// Turns the fitted curve, sampled at whole pixels for this sigma, into recurrence coefficients.
// `out` is left unchanged when the arguments are refused.
bool GaussianRecursiveCoefficients(int order, double sigma, RecursiveGaussianCoefficients& out) {
  // Written as a negation so that a NaN sigma is refused too.
  if (order < 0 || order > 2 || !(sigma > 0)) return false;
  const DericheFit& f = kDericheFits[order];
  const double cw0 = std::cos(f.w0 / sigma), sw0 = std::sin(f.w0 / sigma);
  const double cw1 = std::cos(f.w1 / sigma), sw1 = std::sin(f.w1 / sigma);
  const double e0 = std::exp(-f.b0 / sigma), e1 = std::exp(-f.b1 / sigma);
  // Each derivative order brings one more factor 1 / sigma. For sigma 2 the factor is about 0.1995
  // for order 0 and 0.0499 for order 2.
  const double norm = std::pow(1 / sigma, order + 1) / std::sqrt(2 * std::numbers::pi);

  const double n0 = f.a0 + f.c0;
  const double n1 = e1 * (f.c1 * sw1 - (f.c0 + 2 * f.a0) * cw1) + e0 * (f.a1 * sw0 - (2 * f.c0 + f.a0) * cw0);
  const double n2 = 2 * e0 * e1 * ((f.a0 + f.c0) * cw1 * cw0 - f.a1 * cw1 * sw0 - f.c1 * cw0 * sw1) +
                    f.c0 * e0 * e0 + f.a0 * e1 * e1;
  const double n3 = e1 * e0 * e0 * (f.c1 * sw1 - f.c0 * cw1) + e0 * e1 * e1 * (f.a1 * sw0 - f.a0 * cw0);
  // These are the coefficients of the product of two quadratics, one per damped cosine: (1 - 2 e0
  // cw0 z + e0^2 z^2)(1 - 2 e1 cw1 z + e1^2 z^2). They depend only on the decays and frequencies,
  // so both passes share them.
  out.d[0] = -2 * e1 * cw1 - 2 * e0 * cw0;
  out.d[1] = 4 * cw1 * cw0 * e0 * e1 + e1 * e1 + e0 * e0;
  out.d[2] = -2 * cw0 * e0 * e1 * e1 - 2 * cw1 * e1 * e0 * e0;
  out.d[3] = e0 * e0 * e1 * e1;

  const double n[4] = {n0, n1, n2, n3};
  // The anticausal half mirrors the causal one: even for the Gaussian and its second derivative,
  // odd for the first.
  const double sign = order % 2 == 1 ? -1 : 1;
  // Subtracting d times n0 removes the centre sample from the mirrored half, since the causal pass
  // already holds it. Entry m[i] belongs to the sample i + 1 ahead, and the last one has no n term
  // because the causal numerator stops at n3.
  for (int i = 0; i < 3; ++i) out.m[i] = sign * (n[i + 1] - out.d[i] * n0);
  out.m[3] = sign * (-out.d[3] * n0);
  // Only the input weights are scaled. Scaling d as well would change the filter's decay and
  // frequency instead of its height.
  for (int i = 0; i < 4; ++i) {
    out.n[i] = n[i] * norm;
    out.m[i] *= norm;
  }
  return true;
}

// Allocates its work buffer on each call, so loops over many lines in this file use FilterLine
// with a shared buffer instead. A count of zero or less writes nothing.
void ApplyRecursiveFilter(const float* in, float* out, int count, int stride, const RecursiveGaussianCoefficients& c) {
  std::vector<double> work;
  FilterLine(in, out, count, stride, c, work);
}
