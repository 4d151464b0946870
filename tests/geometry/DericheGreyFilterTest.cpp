#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "geometry/DericheGreyFilter.h"
#include "image/CtbPixelConversion.h"

namespace {

// Deriche's impulse responses in closed form, from alpha alone: smoothing c0 (1 + alpha |d|) k^|d|,
// first derivative -(d / S) k^|d| with S = sum of d^2 k^|d| (a unit ramp gives 1), second
// derivative c2 (alpha K |d| - 1) k^|d|, with k = e^-alpha.
double Kernel(int kind, double alpha, int d) {
  const double k = std::exp(-alpha);
  const int a = std::abs(d);
  if (kind == 0) return (1 - k) * (1 - k) / (1 + 2 * alpha * k - k * k) * (1 + alpha * a) * std::pow(k, a);
  if (kind == 1) {
    double s = 0;
    for (int m = 1; m < 4000; ++m) s += 2.0 * m * m * std::pow(k, m);
    return -d * std::pow(k, a) / s;
  }
  const double e = std::exp(alpha);
  const double c2 = 2 * std::pow(e - 1, 3) / std::pow(e + 1, 3);
  return c2 * ((1 - k * k) / (2 * k) * a - 1) * std::pow(k, a);
}

std::vector<double> Convolve(const std::vector<double>& line, int kind, double alpha) {
  std::vector<double> out(line.size());
  for (size_t n = 0; n < line.size(); ++n)
    for (size_t m = 0; m < line.size(); ++m) out[n] += line[m] * Kernel(kind, alpha, int(n) - int(m));
  return out;
}

// One filtered line of samples, through DericheGreyLine on a one-row float image.
std::vector<float> FilterSamples(const std::vector<double>& samples, int kind, double alpha) {
  const int n = int(samples.size());
  CtbGreyImageFloat line(n, 1);
  for (int i = 0; i < n; ++i) line.Row(0)[i] = float(samples[size_t(i)]);
  CtbGreyImageFloat out(n, 1, true);
  std::vector<float> buffers(2 * size_t(n));
  DericheGreyLine(line, out, 0, 0, n, buffers.data(), DericheGreyCoefficients(kind, alpha), kind % 2 != 0, false);
  std::vector<float> result(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) result[size_t(i)] = out.Row(0)[i];
  return result;
}

template <class Image>
void FillTexture(Image& image, int range) {
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) image.Row(y)[x] = (x * 37 + y * 101 + x * y * 7) % range;
}

bool SameFloats(const CtbGreyImageFloat& a, const CtbGreyImageFloat& b) {
  for (int y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), sizeof(float) * size_t(a.GetWidth())) != 0) return false;
  return true;
}

}  // namespace

TEST(DericheGreyLine, SmoothingAConstantLineKeepsItInTheMiddleAndFallsOffAtTheEnds) {
  const std::vector<float> out = FilterSamples(std::vector<double>(100, 10.0), 0, 1.0);
  EXPECT_NEAR(out[50], 10.0, 1e-4);
  EXPECT_NEAR(out[0], 6.25, 0.01);
  EXPECT_NEAR(out[99], 6.25, 0.01);
}

TEST(DericheGreyLine, FirstDerivativeOfAUnitRampIsOne) {
  std::vector<double> ramp(100);
  for (int n = 0; n < 100; ++n) ramp[size_t(n)] = n;
  for (double alpha : {0.5, 1.0, 2.0}) {
    const std::vector<float> out = FilterSamples(ramp, 1, alpha);
    EXPECT_NEAR(out[50], 1.0, 1e-4) << "alpha " << alpha;
  }
  // Derivatives keep their sign: a falling ramp gives -1.
  for (double& v : ramp) v = 200 - v;
  EXPECT_NEAR(FilterSamples(ramp, 1, 1.0)[50], -1.0, 1e-4);
}

TEST(DericheGreyLine, SecondDerivativeOfTheUnitParabolaIsTwo) {
  std::vector<double> parabola(100);
  for (int n = 0; n < 100; ++n) parabola[size_t(n)] = (n - 50.0) * (n - 50.0) / 10.0;
  EXPECT_NEAR(FilterSamples(parabola, 2, 1.0)[50], 0.2, 1e-4);
  EXPECT_NEAR(FilterSamples(std::vector<double>(100, 7.0), 2, 1.0)[50], 0.0, 1e-4);
}

// Against direct convolution with each kind's impulse response: lines of 2 samples (only the
// first steps of both passes run) and longer ones.
TEST(DericheGreyLine, MatchesConvolutionWithTheImpulseResponse) {
  struct Case {
    int kind;
    double alpha;
    int length;
  };
  const Case cases[] = {{0, 1.0, 2}, {0, 0.7, 80}, {0, 2.5, 9}, {1, 1.0, 2}, {1, 0.6, 80}, {2, 1.0, 2}, {2, 0.9, 50}};
  for (const Case& tc : cases) {
    std::vector<double> line(static_cast<size_t>(tc.length));
    for (int n = 0; n < tc.length; ++n) line[size_t(n)] = double((n * 53 + n * n * 3) % 256);
    const std::vector<double> expected = Convolve(line, tc.kind, tc.alpha);
    const std::vector<float> out = FilterSamples(line, tc.kind, tc.alpha);
    for (int n = 0; n < tc.length; ++n)
      EXPECT_NEAR(out[size_t(n)], expected[size_t(n)], 2e-4 * 255) << "kind " << tc.kind << " length " << tc.length << " sample " << n;
  }
}

TEST(DericheGreyLine, ReadsEverySourceTypeAndRunsDownColumns) {
  const int h = 40;
  CtbGreyImage8 grey8(3, h);
  CtbGreyImage16 grey16(3, h);
  FillTexture(grey8, 256);
  FillTexture(grey16, 256);
  std::vector<double> column(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) column[size_t(y)] = grey8.Row(y)[2];
  const std::vector<double> expected = Convolve(column, 0, 0.8);
  CtbGreyImageFloat out8(3, h, true), out16(3, h, true);
  std::vector<float> buffers(2 * h);
  const DericheGreyCoefficients weights(0, 0.8);
  DericheGreyLine(grey8, out8, 2, 0, h, buffers.data(), weights, false, true);
  DericheGreyLine(grey16, out16, 2, 0, h, buffers.data(), weights, false, true);
  for (int y = 0; y < h; ++y) {
    EXPECT_NEAR(out8.Row(y)[2], expected[size_t(y)], 0.05);
    EXPECT_EQ(float(out8.Row(y)[2]), float(out16.Row(y)[2]));
    EXPECT_EQ(float(out8.Row(y)[0]), 0.0f);  // other columns untouched
  }
}

// The whole-image passes run many lines side by side; they compute exactly what the single-line
// filter computes, for every source type and kind, with widths and heights that leave partial
// groups of lines: narrow images filter their rows in wide groups, wide ones in narrower groups.
class WholeImagePasses : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(WholeImagePasses, EqualLineByLineFiltering) {
  const auto [w, h] = GetParam();
  CtbGreyImage8 grey8(w, h);
  CtbGreyImage16 grey16(w, h);
  CtbGreyImageFloat greyF(w, h);
  FillTexture(grey8, 256);
  FillTexture(grey16, 65536);
  FillTexture(greyF, 1000);
  std::vector<float> buffers(2 * size_t(w > h ? w : h));
  for (int kind = 0; kind <= 2; ++kind) {
    for (int direction = 0; direction <= 1; ++direction) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " direction " << direction);
      const DericheGreyCoefficients weights(kind, 0.7);
      auto check = [&](const auto& src) {
        CtbGreyImageFloat whole(w, h, true), lines(w, h, true);
        DericheFilterGrey(src, kind, direction, whole, 0.7);
        if (direction == 0) {
          for (int y = 0; y < h; ++y) DericheGreyLine(src, lines, 0, y, w, buffers.data(), weights, kind == 1, false);
        } else {
          for (int x = 0; x < w; ++x) DericheGreyLine(src, lines, x, 0, h, buffers.data(), weights, kind == 1, true);
        }
        EXPECT_TRUE(SameFloats(whole, lines));
      };
      check(grey8);
      check(grey16);
      check(greyF);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DericheFilterGrey, WholeImagePasses,
                         testing::Values(std::make_pair(77, 45), std::make_pair(77, 150), std::make_pair(700, 21),
                                         std::make_pair(130, 1)));

TEST(DericheFilterGrey, FloatImagesFilterInPlace) {
  CtbGreyImageFloat image(70, 66), copy(70, 66), out(70, 66, true);
  FillTexture(image, 300);
  FillTexture(copy, 300);
  for (int direction = 0; direction <= 1; ++direction) {
    DericheFilterGrey(copy, 1, direction, out, 1.2);
    DericheFilterGrey(image, 1, direction, image, 1.2);
    EXPECT_TRUE(SameFloats(image, out)) << "direction " << direction;
    DericheFilterGrey(out, 0, 0, copy, 1.0);  // keep both sources equal for the next direction
    DericheFilterGrey(image, 0, 0, image, 1.0);
  }
}

TEST(DericheFilterGrey, OtherDirectionsAndMismatchedDestinationsChangeNothing) {
  CtbGreyImage8 image(10, 10);
  FillTexture(image, 256);
  CtbGreyImageFloat out(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) out.Row(y)[x] = 7.0f;
  DericheFilterGrey(image, 0, 2, out, 1.0);
  DericheFilterGrey(image, 0, -1, out, 1.0);
  CtbGreyImageFloat small(9, 10);
  small.Fill(7.0f);
  DericheFilterGrey(image, 0, 0, small, 1.0);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(float(out.Row(y)[x]), 7.0f);
    for (int x = 0; x < 9; ++x) EXPECT_EQ(float(small.Row(y)[x]), 7.0f);
  }
}

// Smoothing is the rows from the 8-bit image, then the columns of that float result: a separable
// two-dimensional convolution without any rounding in between.
TEST(SmoothGreyImage, IsTheSeparableConvolutionOfTheImage) {
  const int w = 31, h = 26;
  const double alpha = 0.7;
  CtbGreyImage8 image(w, h);
  FillTexture(image, 256);
  CtbGreyImageFloat out(w, h);
  SmoothGreyImage(image, out, alpha);
  std::vector<std::vector<double>> rows;
  for (int y = 0; y < h; ++y) {
    std::vector<double> line;
    for (int x = 0; x < w; ++x) line.push_back(image.Row(y)[x]);
    rows.push_back(Convolve(line, 0, alpha));
  }
  for (int x = 0; x < w; ++x) {
    std::vector<double> line;
    for (int y = 0; y < h; ++y) line.push_back(rows[size_t(y)][size_t(x)]);
    const std::vector<double> expected = Convolve(line, 0, alpha);
    for (int y = 0; y < h; ++y) EXPECT_NEAR(out.Row(y)[x], expected[size_t(y)], 0.02) << x << "," << y;
  }
}

// A line of one sample keeps only the kernel's centre weight: an image one pixel high is its rows'
// smoothing times that weight, and one pixel wide its column's smoothing times that weight.
TEST(SmoothGreyImage, HandlesImagesOnePixelWideOrHigh) {
  CtbGreyImage8 column(1, 5), row(5, 1);
  FillTexture(column, 256);
  FillTexture(row, 256);
  std::vector<double> columnValues, rowValues;
  for (int i = 0; i < 5; ++i) {
    columnValues.push_back(column.Row(i)[0]);
    rowValues.push_back(row.Row(0)[i]);
  }
  CtbGreyImageFloat columnOut(1, 5), rowOut(5, 1);
  SmoothGreyImage(column, columnOut, 1.0);
  SmoothGreyImage(row, rowOut, 1.0);
  const double centre = Kernel(0, 1.0, 0);
  const std::vector<double> alongRow = Convolve(rowValues, 0, 1.0);
  const std::vector<double> alongColumn = Convolve(columnValues, 0, 1.0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(rowOut.Row(0)[i], centre * alongRow[size_t(i)], 1e-3);
    EXPECT_NEAR(columnOut.Row(i)[0], centre * alongColumn[size_t(i)], 1e-3);
  }
}

// Smoothing into bytes gives, byte for byte, the float smoothing converted as ConvertPixels converts
// floats, over every width of the column strips (64, 8 and single columns), in place, and with work
// memory kept from case to case (left spoilt by the case before).
TEST(SmoothGreyImage, IntoBytesIsTheFloatSmoothingConverted) {
  const struct {
    int w, h, levels;
    double alpha;
  } cases[] = {{1, 5, 256, 1.0}, {5, 1, 256, 1.0}, {73, 9, 256, 0.7}, {130, 40, 256, 0.7}, {64, 17, 2, 0.3}};
  GreyFloatWork rows, lanes;
  GreyFilterWork work{&rows, &lanes};
  for (const auto& c : cases) {
    CtbGreyImage8 image(c.w, c.h);
    FillTexture(image, c.levels);
    // A saturated field beside the texture.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w / 2; ++x) image.Row(y)[x] = 255;
    CtbGreyImageFloat smooth(c.w, c.h);
    SmoothGreyImage(image, smooth, c.alpha);
    CtbGreyImage8 expected(c.w, c.h);
    ConvertPixels(smooth, expected);
    CtbGreyImage8 bytes(c.w, c.h);
    SmoothGreyImage(image, bytes, c.alpha);
    CtbGreyImage8 inPlace(image);
    SmoothGreyImage(inPlace, inPlace, c.alpha);
    CtbGreyImage8 kept(image);
    SmoothGreyImage(kept, kept, c.alpha, &work);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        EXPECT_EQ(bytes.Row(y)[x].value, expected.Row(y)[x].value) << c.w << "x" << c.h << " at " << x << "," << y;
        EXPECT_EQ(inPlace.Row(y)[x].value, expected.Row(y)[x].value) << c.w << "x" << c.h << " at " << x << "," << y;
        EXPECT_EQ(kept.Row(y)[x].value, expected.Row(y)[x].value) << c.w << "x" << c.h << " at " << x << "," << y;
      }
    for (GreyFloatWork* memory : {&rows, &lanes}) {
      ASSERT_TRUE(memory->Reserve(3, c.w + 64, c.h + 64));
      std::fill(memory->Floats(0), memory->Floats(3), -3e30f);
    }
  }
  // A destination of another size is left as it was.
  CtbGreyImage8 image(8, 8), other(7, 8);
  FillTexture(image, 256);
  other.Fill(static_cast<unsigned char>(9));
  SmoothGreyImage(image, other, 0.7);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(other.Row(y)[x].value, 9);
}
