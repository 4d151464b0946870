#pragma once
// Deriche's recursive filters for grey images: smoothing (kind 0), first derivative (kind 1) and
// second derivative (kind 2) along every row or every column, from 8-bit, 16-bit or float grey
// images into float images. The weights are those of the colour filters (DericheWeights.h),
// evaluated here in double precision and applied in single precision; unlike the colour filters,
// the results are neither clamped nor truncated, so derivatives keep their sign.
//
// Each line costs a constant number of operations per sample whatever alpha. Values outside a line
// count as 0, so smoothed values fall off over the first and last few samples of each line.
//
// DericheGreyLine filters one line; the whole-image passes run many lines side by side (columns
// that are neighbours in memory, or a few rows at once) with exactly the same arithmetic, which
// lets the processor work on several independent recursions together.
#include <cstddef>

#include "image/CtbImage.h"

using CtbGreyImage8 = CtbImageT<CtbGrayT<unsigned char>>;
using CtbGreyImage16 = CtbImageT<CtbGrayT<unsigned short>>;
using CtbGreyImageFloat = CtbImageT<CtbGrayT<float>>;

// The weights of one filter kind for `alpha` (see DericheWeights.h). Kind 1 has the scale that
// makes a unit ramp's derivative 1; kinds 0 and 2 have scale 1; other kinds only b1 and b2.
struct DericheGreyCoefficients {
  double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  double b1 = 0, b2 = 0;
  double scale = 1;

  DericheGreyCoefficients() = default;
  DericheGreyCoefficients(int kind, double alpha);
};

// Filters `count` samples of one line of `src` into the same positions of `dst`: along row y from
// column x, or down column x from row y when `vertical`. `buffers` holds 2 x count floats (causal
// and anticausal responses). Odd kinds combine the passes by scaled difference, even ones by sum.
void DericheGreyLine(const CtbGreyImage8& src, CtbGreyImageFloat& dst, int x, int y, int count,
                     float* buffers, const DericheGreyCoefficients& coefficients, bool oddKind,
                     bool vertical);
void DericheGreyLine(const CtbGreyImage16& src, CtbGreyImageFloat& dst, int x, int y, int count,
                     float* buffers, const DericheGreyCoefficients& coefficients, bool oddKind,
                     bool vertical);
// `dst` may be `src`.
void DericheGreyLine(const CtbGreyImageFloat& src, CtbGreyImageFloat& dst, int x, int y, int count,
                     float* buffers, const DericheGreyCoefficients& coefficients, bool oddKind,
                     bool vertical);

// Filters every row (direction 0) or every column (direction 1) of `src` into `dst`, which must
// have the size of `src`; any other direction, or a destination of another size, does nothing. The
// pass's lanes come from `lanes` when given (see GreyFloatWork).
class GreyFloatWork;
void DericheFilterGrey(const CtbGreyImage8& src, int kind, int direction, CtbGreyImageFloat& dst,
                       double alpha, GreyFloatWork* lanes = nullptr);
void DericheFilterGrey(const CtbGreyImage16& src, int kind, int direction, CtbGreyImageFloat& dst,
                       double alpha, GreyFloatWork* lanes = nullptr);
// `dst` may be `src`.
void DericheFilterGrey(const CtbGreyImageFloat& src, int kind, int direction,
                       CtbGreyImageFloat& dst, double alpha, GreyFloatWork* lanes = nullptr);

// Smooths `image` along its rows into `dst`, then smooths the columns of `dst` in place.
void SmoothGreyImage(const CtbGreyImage8& image, CtbGreyImageFloat& dst, double alpha);
// The same smoothing rounded to bytes as ConvertPixels rounds floats (the value plus one half,
// truncated, its low eight bits): the bytes of the float form converted, without a float image of
// the result. `dst` must have the size of `image` (otherwise nothing is done) and may be `image`.
// Throws std::bad_alloc when the float rows it works in cannot be had. With `work`, they and the
// passes' lanes are had from there (kept by the caller from one image to the next).
struct GreyFilterWork;
void SmoothGreyImage(const CtbGreyImage8& image, CtbGreyImage8& dst, double alpha, GreyFilterWork* work = nullptr);

// Float images that a caller keeps from one image to the next, so that work repeated on images of
// about one size neither allocates nor touches fresh pages each time. The memory only grows (in
// whole huge pages once it is large: a few page faults where 4 KiB pages would cost one each), is
// never cleared after it is first had, and holds whatever its last user left there: for work that
// writes every pixel before it reads it. One user at a time.
class GreyFloatWork {
public:
  GreyFloatWork() = default;
  ~GreyFloatWork();
  GreyFloatWork(const GreyFloatWork&) = delete;
  GreyFloatWork& operator=(const GreyFloatWork&) = delete;

  // Room for `count` images of width x height floats; false (and nothing held) when it cannot be had.
  bool Reserve(int count, int width, int height);
  // The k-th of the images the last Reserve made room for (k below its count), as a width x height
  // image over this memory, valid until the next Reserve; width and height at most the reserved ones.
  CtbGreyImageFloat Image(int k, int width, int height);
  // The first float of the k-th of those images.
  float* Floats(int k);

private:
  void Release();

  float* m_storage = nullptr;
  size_t m_bytes = 0;  // as asked for
  size_t m_floats = 0;
  size_t m_stride = 0;  // floats from one image to the next
};

// The work memory of the smoothing into bytes: its float rows and its passes' lanes, two sets the
// caller keeps (which other work may use between smoothings).
struct GreyFilterWork {
  GreyFloatWork* rows;
  GreyFloatWork* lanes;
};
