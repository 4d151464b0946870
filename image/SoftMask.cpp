/*
 * Turns a hard grey mask into a soft one by giving its 0 pixels a Gaussian falloff with the
 * distance to a set of contours. BuildSoftMask runs the steps in order: vectors to the contour are
 * computed exactly in a narrow band along each segment, two passes spread them outwards, their
 * lengths become the distance image, and the falloff is written into the mask. StampGaussianBrush
 * is a separate route that needs no distances and draws a soft brush along a contour. Contours are
 * treated as open lines: the last point is not joined to the first, and a single point draws
 * nothing.
 */
#include "image/SoftMask.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;

// What a distance image holds before the contours are measured: far beyond any falloff.
const float kUnmeasuredDistance = 1000000.0f;
// Half width of the band of exactly marked vectors along each segment (a 5 x 5 neighbourhood).
const int kExactBandHalfWidth = 2;
// The falloff reaches practically 0 at this many sigmas; propagation stops there.
const double kFalloffSigmas = 3.0;

// A Gaussian falloff as a byte: 255 times the weight, truncated. Weights that are not a number (a
// sigma of 0 at distance 0) give 0.
unsigned char FalloffByte(double d, double sigma) {
  // A distance of one sigma gives 255 x 0.6065 = 154.7, stored as 154; three sigmas give 2. The
  // test for > 0 is false for a value that is not a number, which keeps it out of the conversion
  // to a byte.
  const double value = 255 * GaussianWeight(d, sigma);
  return value > 0 ? static_cast<unsigned char>(std::min(value, 255.0)) : 0;
}

// Computed in double because unmarked vectors hold FLT_MAX, whose square would overflow a float.
double SquaredNorm(float x, float y) { return double(x) * x + double(y) * y; }

// Takes the candidate vector when it is strictly shorter than the pixel's.
inline void Offer(float& x, float& y, float candidateX, float candidateY) {
  // On a tie the pixel keeps its vector. Unmarked neighbours therefore change nothing: FLT_MAX + 1
  // rounds back to FLT_MAX, so their offer is never shorter.
  if (SquaredNorm(candidateX, candidateY) < SquaredNorm(x, y)) {
    x = candidateX;
    y = candidateY;
  }
}

// One row of a pass: candidates from the neighbour row (above in the forward pass, below in the
// backward one), then from the left, then from the right.
void PropagateRow(float* x, float* y, const float* neighbourX, const float* neighbourY, int width) {
  // The vectors hold component sizes without a sign, so a step adds 1 whichever side the neighbour
  // lies on: (0.5, 2) in the neighbour row offers (0.5, 3) straight on and (1.5, 3) diagonally.
  // The neighbour row must be finished before this one starts.
  for (int j = 0; j < width; ++j) {
    Offer(x[j], y[j], neighbourX[j], neighbourY[j] + 1);
    if (j > 0)
      Offer(x[j], y[j], neighbourX[j - 1] + 1, neighbourY[j - 1] + 1);
    if (j < width - 1)
      Offer(x[j], y[j], neighbourX[j + 1] + 1, neighbourY[j + 1] + 1);
  }
  // Each pixel reads its already updated left neighbour, so one short vector can travel to the end
  // of the row in a single sweep.
  for (int j = 1; j < width; ++j)
    Offer(x[j], y[j], x[j - 1] + 1, y[j - 1]);
  for (int j = width - 2; j >= 0; --j)
    Offer(x[j], y[j], x[j + 1] + 1, y[j + 1]);
}

float* FloatRow(CtbImageFloat& image, int y) { return reinterpret_cast<float*>(image.Row(y)); }

}  // namespace

// The weight is 1 at distance 0 and is not normalised to a sum. With a sigma of 0, any other
// distance gives 0, but distance 0 divides 0 by 0.
double GaussianWeight(double d, double sigma) { return std::exp(-d * d / (2 * sigma * sigma)); }

// Appends to the list without clearing it, both end points included. The differences are taken in
// 64 bits because two ints can lie further apart than an int holds.
void RasterizeLine(int x0, int y0, int x1, int y1, std::vector<CtbVect2<int32_t>>& points) {
  const int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
  const int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
  int x = x0, y = y0;
  points.push_back({x, y});
  // The longer axis advances at every step and the error term decides when the other follows. From
  // (0, 0) to (4, 2), e starts at 2 and the points are (0,0), (1,0), (2,1), (3,1), (4,2). Here dx
  // is at least 1, so the do loop is sure to meet x1; equal end points take the other branch and
  // give one point.
  if (dy < dx) {
    int64_t e = dx / 2;
    do {
      x += sx;
      e -= dy;
      if (e < 0) {
        y += sy;
        e += dx;
      }
      points.push_back({x, y});
    } while (x != x1);
  } else {
    int64_t e = dy / 2;
    while (y != y1) {
      e -= dx;
      if (e < 0) {
        x += sx;
        e += dy;
      }
      y += sy;
      points.push_back({x, y});
    }
  }
}

CtbVect2<double> ProjectPointOnSegment(const CtbVect2<double>& a, const CtbVect2<double>& b,
                                       const CtbVect2<double>& p) {
  const double ux = b.x - a.x, uy = b.y - a.y;
  const double d = ux * ux + uy * uy;
  // A segment of no length has no direction, and the division below would be by 0.
  if (d == 0)
    return a;
  // The position along the segment, 0 at a and 1 at b. For a = (0, 0), b = (4, 0), p = (1, 2) it
  // is 4 / 16 = 0.25, giving the foot (1, 0); outside that range the nearer end point is the
  // answer.
  const double t = (ux * (p.x - a.x) + uy * (p.y - a.y)) / d;
  if (t < 0)
    return a;
  if (t > 1)
    return b;
  return {a.x + t * ux, a.y + t * uy};
}

void MarkSegmentBand(CtbImageFloat& xVectors, CtbImageFloat& yVectors, int ax, int ay, int bx, int by,
                     int halfWidth) {
  const int width = std::min(xVectors.GetWidth(), yVectors.GetWidth());
  const int height = std::min(xVectors.GetHeight(), yVectors.GetHeight());
  const CtbVect2<double> a(ax, ay), b(bx, by);
  std::vector<CtbVect2<int32_t>> pixels;
  RasterizeLine(ax, ay, bx, by, pixels);
  // The rasterised pixels only choose which neighbourhoods to visit; the vectors are measured to
  // the true segment. Neighbourhoods overlap, and so may other segments, so a pixel is replaced
  // only by a shorter vector.
  for (const CtbVect2<int32_t>& pixel : pixels)
    for (int i = -halfWidth; i <= halfWidth; ++i) {
      const int64_t row = int64_t(pixel.y) + i;
      if (row < 0 || row >= height)
        continue;
      float* xs = FloatRow(xVectors, int(row));
      float* ys = FloatRow(yVectors, int(row));
      for (int j = -halfWidth; j <= halfWidth; ++j) {
        const int64_t column = int64_t(pixel.x) + j;
        if (column < 0 || column >= width)
          continue;
        const CtbVect2<double> p{static_cast<double>(column), static_cast<double>(row)};
        const CtbVect2<double> f = ProjectPointOnSegment(a, b, p);
        const double ex = f.x - p.x, ey = f.y - p.y;
        if (ex * ex + ey * ey < SquaredNorm(xs[column], ys[column])) {
          xs[column] = static_cast<float>(std::fabs(ex));
          ys[column] = static_cast<float>(std::fabs(ey));
        }
      }
    }
}

// Works in place, and the backward pass builds on the results of the forward one: the first
// carries vectors down the image, the second carries them back up.
void SequentialDistanceTransform(CtbImageFloat& xVectors, CtbImageFloat& yVectors) {
  const int width = std::min(xVectors.GetWidth(), yVectors.GetWidth());
  const int height = std::min(xVectors.GetHeight(), yVectors.GetHeight());
  for (int i = 1; i < height; ++i)
    PropagateRow(FloatRow(xVectors, i), FloatRow(yVectors, i), FloatRow(xVectors, i - 1),
                 FloatRow(yVectors, i - 1), width);
  for (int i = height - 2; i >= 0; --i)
    PropagateRow(FloatRow(xVectors, i), FloatRow(yVectors, i), FloatRow(xVectors, i + 1),
                 FloatRow(yVectors, i + 1), width);
}

void ComputeContourDistanceMap(const CtbImage& reference, CtbImageFloat& distance, double sigma,
                               const MaskContourList& contours) {
  const int w = reference.GetWidth(), h = reference.GetHeight();
  CtbImageFloat xVectors(distance.GetWidth(), distance.GetHeight());
  CtbImageFloat yVectors(distance.GetWidth(), distance.GetHeight());
  // Any real vector is shorter than this, so the first mark on a pixel is accepted.
  xVectors.Fill(FLT_MAX);
  yVectors.Fill(FLT_MAX);

  for (const MaskContour& contour : contours)
    for (size_t k = 1; k < contour.size(); ++k)
      MarkSegmentBand(xVectors, yVectors, contour[k - 1].x, contour[k - 1].y, contour[k].x, contour[k].y,
                      kExactBandHalfWidth);

  double minX = w, minY = h, maxX = 0, maxY = 0;
  for (const MaskContour& contour : contours)
    for (const CtbVect2<int32_t>& p : contour) {
      minX = std::min<double>(minX, p.x);
      minY = std::min<double>(minY, p.y);
      maxX = std::max<double>(maxX, p.x);
      maxY = std::max<double>(maxY, p.y);
    }
  // The 1 makes room for the exclusive right and bottom edges. With sigma 2 the margin is 7: a
  // contour from x = 20 to 30 in a wide image gives left 13 and right 37, so the last column is
  // 36, three sigmas out.
  const double margin = kFalloffSigmas * sigma + 1;
  // Clamped before converting, so that no margin can overflow an int.
  const int left = int(std::max(0.0, std::trunc(minX - margin)));
  const int right = int(std::min<double>(w, std::trunc(maxX + margin)));
  const int top = int(std::max(0.0, std::trunc(minY - margin)));
  const int bottom = int(std::min<double>(h, std::trunc(maxY + margin)));

  // A rectangle that the crop refuses gives empty images: nothing is written.
  CtbImageFloat xCrop(xVectors, left, top, right - left, bottom - top);
  CtbImageFloat yCrop(yVectors, left, top, right - left, bottom - top);
  SequentialDistanceTransform(xCrop, yCrop);
  for (int i = 0; i < xCrop.GetHeight(); ++i) {
    const float* xs = FloatRow(xCrop, i);
    const float* ys = FloatRow(yCrop, i);
    // Row i of the crop is row top + i of the whole image. Pixels outside the rectangle keep what
    // the caller put there.
    float* out = FloatRow(distance, top + i) + left;
    for (int k = 0; k < xCrop.GetWidth(); ++k) {
      // Pixels that no marked vector reached hold the largest float in both components; their
      // length does not fit a float, so they get the largest one.
      const double length = std::sqrt(SquaredNorm(xs[k], ys[k]));
      out[k] = length < FLT_MAX ? static_cast<float>(length) : FLT_MAX;
    }
  }
}

void ComputeContourDistanceMap(const CtbImage& reference, CtbImageFloat& distance, double sigma,
                               const MaskContour& contour) {
  ComputeContourDistanceMap(reference, distance, sigma, MaskContourList{contour});
}

// Changes only pixels that are 0, so the inside of the mask and any grey already there stay as
// they are. A distance of FLT_MAX gives 0.
void ApplyGaussianFalloff(GreyImage& mask, const CtbImageFloat& distance, double sigma) {
  const int width = std::min(mask.GetWidth(), distance.GetWidth());
  const int height = std::min(mask.GetHeight(), distance.GetHeight());
  for (int y = 0; y < height; ++y) {
    CtbGrayT<unsigned char>* row = mask.Row(y);
    const CtbGrayT<float>* d = distance.Row(y);
    for (int x = 0; x < width; ++x)
      if (row[x].value == 0)
        row[x] = FalloffByte(d[x], sigma);
  }
}

void BuildSoftMask(GreyImage& mask, double sigma, const MaskContourList& contours) {
  CtbImageFloat distance(mask.GetWidth(), mask.GetHeight());
  // Needed because the distance map fills only a rectangle around the contours; the falloff reads
  // every pixel.
  distance.Fill(kUnmeasuredDistance);
  ComputeContourDistanceMap(mask, distance, sigma, contours);
  ApplyGaussianFalloff(mask, distance, sigma);
}

void BuildSoftMask(GreyImage& mask, double sigma, const MaskContour& contour) {
  BuildSoftMask(mask, sigma, MaskContourList{contour});
}

void StampGaussianBrush(GreyImage& image, double sigma, const MaskContour& contour) {
  // Written as a negation so that a sigma that is not a number is refused along with 0 and
  // negative ones.
  if (!(sigma > 0))
    return;
  const int radius = static_cast<int>(kFalloffSigmas * sigma);
  const int n = 2 * radius + 1;
  std::vector<unsigned char> brush(size_t(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const double q = double(c - radius) * (c - radius) + double(r - radius) * (r - radius);
      // Cuts the square brush to a disc of three sigmas. With sigma 1.5 the radius is 4 and the
      // limit 20.25: offset (4, 2) has q = 20 and is kept, the corner (4, 4) has 32 and becomes 0.
      brush[size_t(r) * n + c] = q >= 9 * sigma * sigma ? 0 : FalloffByte(std::sqrt(q), sigma);
    }

  const int width = image.GetWidth(), height = image.GetHeight();
  std::vector<CtbVect2<int32_t>> pixels;
  for (size_t k = 1; k < contour.size(); ++k) {
    // RasterizeLine appends, so without this every segment would stamp the earlier ones again.
    pixels.clear();
    RasterizeLine(contour[k - 1].x, contour[k - 1].y, contour[k].x, contour[k].y, pixels);
    // Each stamp keeps the larger of the image and the brush, so overlapping stamps do not add up
    // and existing brighter pixels survive.
    for (const CtbVect2<int32_t>& pixel : pixels)
      for (int r = 0; r < n; ++r) {
        const int64_t y = int64_t(pixel.y) + r - radius;
        if (y < 0 || y >= height)
          continue;
        CtbGrayT<unsigned char>* row = image.Row(int(y));
        for (int c = 0; c < n; ++c) {
          const int64_t x = int64_t(pixel.x) + c - radius;
          if (x >= 0 && x < width)
            row[x] = std::max(row[x].value, brush[size_t(r) * n + c]);
        }
      }
  }
}
