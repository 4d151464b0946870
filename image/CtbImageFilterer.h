#pragma once
// Recursive smoothing and unsharp masking of colour images (8 and 16-bit, with or without alpha).
//
// Smoothing is Deriche's recursive filter (see DericheWeights.h): every row, then every column, is
// run through a causal and an anticausal second-order pass, at a constant cost per pixel whatever
// the width of the kernel. Values outside a line count as 0, so smoothed values fall off towards
// the ends of each line, and every pass truncates its result to the channel's integer range.
//
// Sharpening is unsharp masking, v = (1 + amount) p - amount blur(p), done in place in horizontal
// bands of bounded size, so that a large panorama needs little extra memory and a progress sink can
// follow and cancel the work. Each band is extended by a mirrored margin that keeps the fall-off of
// the smoothing out of the sharpened pixels, and is written back only once the next band has been
// sharpened, since that band's margin reads the unsharpened rows above it.
#include "core/CtbComputationProgress_Itf.h"
#include "image/CtbImage.h"

// Weights of one filter kind, in single precision (see DericheWeights.h for their meaning).
struct DericheCoefficients {
  float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  float b1 = 0, b2 = 0;
  float scale = 0;
};

// Kind 0 smoothing, 1 first derivative, 2 second derivative; any other kind sets only b1 and b2.
DericheCoefficients ComputeDericheCoefficients(int kind, float alpha);

// Filters `count` pixels of one line of `src` into the same positions of `dst` (which may be
// `src`): along row y from column x, or down column x from row y when `vertical`. Mode 1 combines
// the passes by scaled difference (the derivative kinds), any other mode by sum. Results below 0
// become 0, above the channel maximum the maximum, and are truncated. `causal` and `anticausal`
// hold count x channels floats each. Defined for CtbColor, CtbRGBA, CtbColor16 and CtbRGBA16.
template <class P>
void DericheFilterLine(const CtbImageT<P>& src, CtbImageT<P>& dst, int x, int y, int count,
                       float* causal, float* anticausal, const DericheCoefficients& coefficients,
                       int mode, bool vertical);

struct SharpenParams {
  int margin = 7;
  float alpha = 1.0f;
  float amount = 0.5f;
};

// Smoothing and sharpening for one colour pixel type P (CtbColor, CtbRGBA, CtbColor16,
// CtbRGBA16). The progress sink is a virtual base, supplied by the class that embeds the filterers.
template <class P>
class CtbImageFilterer : public virtual CtbComputationProgress_Itf {
public:
  static constexpr int kBandMargin = 7;
  static constexpr int kDefaultPixelBudget = 200000;

  // A new image, smoothed with the kind-0 filter along rows then columns; null only when the copy
  // cannot be made. The caller owns it.
  CtbImageT<P>* Blur(const CtbImageT<P>& image, float alpha);

  // Sharpens `image` in place, band by band, reporting the image width as progress after each
  // band. False when the sink asked to stop (or a band was too large to allocate): the bands
  // written back so far are sharpened and the rest of the image is unchanged. `pixelBudget` -1
  // means kDefaultPixelBudget pixels per band. An empty image is finished at once, without reports.
  bool FilterInBands(CtbImageT<P>& image, float alpha, float amount, int pixelBudget = -1);

  // The margin of every band, which is also the least number of rows a band has.
  static int GetBandMargin() { return kBandMargin; }
  // Rows per band for `image`: the budget over the width, at least 1, at most the height, and then
  // at least `minRows`. Callers use it to predict how many progress reports a sharpening makes.
  static int GetBandRows(const CtbImage& image, int minRows, int pixelBudget);

  // A new band of (width + 2 margin) x (rows + 2 margin) pixels whose interior holds image rows
  // firstRow to firstRow + rows - 1 (fewer at the bottom of the image) and whose margins mirror
  // the neighbouring pixels; null when firstRow lies below the image or `image` is not of type P.
  CtbImageT<P>* ExtractBand(const CtbImage& image, int firstRow, int rows, int margin);

  // Writes the sharpened pixels of the band's interior into the band, from the image's own pixels
  // and the smoothed band.
  void SharpenBand(const CtbImage& image, CtbImageT<P>& band, int firstRow,
                   const SharpenParams& params);
};

// A filterer used on its own: its sink always lets the work go on and ignores reports.
template <class P>
class CtbImageFilterer_Impl : public CtbImageFilterer<P>, public CtbComputationProgressNone {};

extern template class CtbImageFilterer<CtbColor>;
extern template class CtbImageFilterer<CtbRGBA>;
extern template class CtbImageFilterer<CtbColor16>;
extern template class CtbImageFilterer<CtbRGBA16>;
