#pragma once
// Block matching of a small template between two images, the steps the patch matcher
// (CtbPatchMatcher.h) and the point refinement through a homography are built from.
//
// A rectangular template around a point of the reference image is compared, by sum of squared
// differences over the channels, with every whole-pixel placement inside a search box of the
// target image around a predicted position; the best placement is then refined to 1/k of a pixel
// by comparing the template with the target shifted bilinearly. The comparison runs on the plain
// bytes or, with filtering, on the Laplacian of Gaussian (sigma 2) of every channel, which makes
// the match insensitive to differences of brightness between the two images.
//
// The Laplacian of Gaussian uses Deriche's fourth-order recursive approximation of the Gaussian
// and its second derivative, so its cost does not grow with sigma. Each line is started as if the
// image went on with its border value; the 8-pixel margin computed around every box keeps that
// choice out of the values compared.
#include <cstdint>
#include <vector>

#include "image/CtbImage.h"

using CtbGrayImage = CtbImageT<CtbGrayT<unsigned char>>;
using CtbColorImage = CtbImageT<CtbColor>;

// How one block match is made.
struct BlockMatchSettings {
  // The sub-pixel refinement tries fractions 1/k; 1 or less matches on whole pixels.
  int subPixelDivisions = 8;
  // The template reaches this far from the point's pixel on each side.
  int halfTop = 5, halfBottom = 5, halfRight = 5, halfLeft = 5;
  // How far beyond the template the search box reaches on each side of the prediction.
  int extentTop = 10, extentBottom = 10, extentRight = 10, extentLeft = 10;
  // Compare Laplacians of Gaussian rather than plain channels.
  bool filter = true;
};

// Channel planes of a rectangle of an image, addressed in image coordinates.
template <class T>
struct ChannelWindow {
  int x0 = 0, y0 = 0, width = 0, height = 0, channels = 0;
  std::vector<T> values;  // channel by channel, each row by row

  void Resize(int left, int top, int w, int h, int c) {
    x0 = left, y0 = top, width = w, height = h, channels = c;
    values.assign(size_t(w) * size_t(h) * size_t(c), T());
  }
  T& At(int channel, int x, int y) {
    return values[(size_t(channel) * height + size_t(y - y0)) * width + size_t(x - x0)];
  }
  T At(int channel, int x, int y) const {
    return values[(size_t(channel) * height + size_t(y - y0)) * width + size_t(x - x0)];
  }
  // True when the window holds the rectangle [left, right] x [top, bottom] (inclusive).
  bool Covers(int left, int top, int right, int bottom) const {
    return left >= x0 && top >= y0 && right < x0 + width && bottom < y0 + height;
  }
};

// The target's channels kept between block matches against the same target, so that a search
// over many templates (rotations and scales) filters the target once.
struct TargetChannels {
  const CtbImage* image = nullptr;
  bool filtered = false;
  ChannelWindow<float> floats;
  ChannelWindow<uint8_t> bytes;
};

// Block matches. pointB holds the prediction on entry and the match on success. False when the
// template box with its filtering margin does not fit in the reference, or the search box (after
// clamping into the target) is smaller than the template. `reuse`, when given, keeps the target's
// channels and is used instead of recomputing them whenever it covers the search box.
bool MatchBlockColor(const CtbColorImage& reference, const CtbColorImage& target, const float* pointA, float* pointB,
                     const BlockMatchSettings& settings, TargetChannels* reuse = nullptr);
bool MatchBlockGray(const CtbGrayImage& reference, const CtbGrayImage& target, const float* pointA, float* pointB,
                    const BlockMatchSettings& settings, TargetChannels* reuse = nullptr);

// The best whole-pixel placement of a template inside a search window.
struct BlockPlacement {
  int x = 0, y = 0;  // offset of the block from the search box's origin
  double distance = 0;
};
// Sum of squared differences between the width x height block of `templ` at (tx, ty) and that of
// `target` at (sx, sy), over every channel.
double BlockDistanceFloat(const ChannelWindow<float>& templ, int tx, int ty, const ChannelWindow<float>& target,
                          int sx, int sy, int width, int height);
double BlockDistanceBytes(const ChannelWindow<uint8_t>& templ, int tx, int ty, const ChannelWindow<uint8_t>& target,
                          int sx, int sy, int width, int height);
// Every placement of the template block (origin (tx, ty), width x height) inside the search box
// (origin (sx, sy), searchWidth x searchHeight), row by row; the first strictly smallest wins.
BlockPlacement SearchBlockFloat(const ChannelWindow<float>& templ, int tx, int ty, int width, int height,
                                const ChannelWindow<float>& target, int sx, int sy, int searchWidth, int searchHeight);
BlockPlacement SearchBlockBytes(const ChannelWindow<uint8_t>& templ, int tx, int ty, int width, int height,
                                const ChannelWindow<uint8_t>& target, int sx, int sy, int searchWidth,
                                int searchHeight);

// The Laplacian of Gaussian of every channel (R, G, B for colour) over the rectangle, computed
// over the rectangle grown by 8 pixels on every side (clamped to the image), the margin dropped.
ChannelWindow<float> LaplacianOfGaussianColor(const CtbColorImage& image, int x0, int y0, int width, int height,
                                              double sigma);
ChannelWindow<float> LaplacianOfGaussianGray(const CtbGrayImage& image, int x0, int y0, int width, int height,
                                             double sigma);
// The R, G and B bytes (or the grey bytes) of the rectangle.
ChannelWindow<uint8_t> CopyColorChannels(const CtbColorImage& image, int x0, int y0, int width, int height);
ChannelWindow<uint8_t> CopyGrayChannel(const CtbGrayImage& image, int x0, int y0, int width, int height);

// Normalised cross-correlation of the windows around a point of the template image and around its
// match in the target (R, G and B bytes per colour pixel), as (1 + c) / 2 in [0, 1]; -1 when
// either window leaves its image or the images are not both 8-bit colour or both 8-bit grey.
float PatchCorrelationScore(const CtbImage& templ, const float* templatePoint, const CtbImage& target,
                            const float* matchPoint, int halfTop, int halfBottom, int halfRight, int halfLeft);

// A width x height image whose pixel (i, j) is the reference at A (x0 + i, y0 + j) for the 2 x 3
// affine A (rows A[0..2], A[3..5]), bilinear; 0 where that position is not strictly inside the
// reference. The same pixel type as the reference (8-bit grey or colour); null for other types.
CtbImage* ResamplePatch(const CtbImage& reference, int x0, int y0, int width, int height, const double affine[6]);

// Deriche's recursive approximation of the Gaussian (order 0) and its first and second
// derivatives (orders 1 and 2):
//   causal      y+[n] = sum_{i=0..3} n_i x[n-i]   - sum_{i=1..4} d_i y+[n-i]
//   anticausal  y-[n] = sum_{i=1..4} m_i x[n+i]   - sum_{i=1..4} d_i y-[n+i]
// and y = y+ + y-.
struct RecursiveGaussianCoefficients {
  double n[4] = {0, 0, 0, 0};  // n0..n3
  double m[4] = {0, 0, 0, 0};  // m1..m4
  double d[4] = {0, 0, 0, 0};  // d1..d4
};
// False for orders other than 0, 1 and 2, or a sigma that is not positive.
bool GaussianRecursiveCoefficients(int order, double sigma, RecursiveGaussianCoefficients& out);
// Filters `count` samples read and written `stride` floats apart; `in` and `out` may be the same.
void ApplyRecursiveFilter(const float* in, float* out, int count, int stride, const RecursiveGaussianCoefficients& c);
