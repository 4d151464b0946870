#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "image/CtbImageFilterer.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/support/RecordingProgress.h"

using namespace imagetest;

namespace {

// A filterer whose progress sink is scripted by the test.
template <class P>
class ScriptedFilterer : public CtbImageFilterer<P>, public testsupport::RecordingProgress {
public:
  explicit ScriptedFilterer(int stopAtQuestion = -1) : RecordingProgress(stopAtQuestion) {}
};

// Deriche's impulse responses in closed form, from alpha alone (not from the recursion's weights):
// smoothing c0 (1 + alpha |d|) e^(-alpha |d|), first derivative -(d / S) e^(-alpha |d|) with S the
// normalisation that makes a unit ramp give 1, second derivative c2 (alpha K |d| - 1) e^(-alpha |d|).
double DericheKernel(int kind, double alpha, int d) {
  const double k = std::exp(-alpha);
  const int a = std::abs(d);
  if (kind == 0) {
    const double c0 = (1 - k) * (1 - k) / (1 + 2 * alpha * k - k * k);
    return c0 * (1 + alpha * a) * std::pow(k, a);
  }
  if (kind == 1) {
    double s = 0;  // sum over d of d^2 k^|d|
    for (int m = 1; m < 2000; ++m) s += 2.0 * m * m * std::pow(k, m);
    return -d * std::pow(k, a) / s;
  }
  const double e = std::exp(alpha);
  const double c2 = 2 * std::pow(e - 1, 3) / std::pow(e + 1, 3);
  const double kk = (1 - k * k) / (2 * alpha * k);
  return c2 * (alpha * kk * a - 1) * std::pow(k, a);
}

// The line convolved with the kernel, values outside the line being 0.
std::vector<double> Convolve(const std::vector<double>& line, int kind, double alpha) {
  std::vector<double> out(line.size());
  for (size_t n = 0; n < line.size(); ++n)
    for (size_t m = 0; m < line.size(); ++m) out[n] += line[m] * DericheKernel(kind, alpha, int(n) - int(m));
  return out;
}

double Clamped(double v, double maximum) { return v < 0 ? 0 : v > maximum ? maximum : std::floor(v); }

// Channel c of pixel (x, y) as a number.
template <class P>
double ChannelAt(const CtbImageT<P>& image, int x, int y, int c) {
  return Channels(image.Row(y)[x])[size_t(c)];
}

template <class P>
void SetPixel(CtbImageT<P>& image, int x, int y, double value) {
  image.Row(y)[x] = MakePixel<P>(std::vector<double>(PixelTraits<P>::kChannels, value));
}

template <class P>
std::unique_ptr<CtbImageT<P>> Copy(const CtbImageT<P>& image) {
  return std::unique_ptr<CtbImageT<P>>(image.Clone());
}

// A colour image with a bright square on a dark ground and some texture, per channel different.
template <class P>
std::unique_ptr<CtbImageT<P>> TestScene(int w, int h) {
  using C = typename PixelTraits<P>::Channel;
  const double top = sizeof(C) == 1 ? 255 : 65535;
  auto image = std::make_unique<CtbImageT<P>>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::vector<double> v(PixelTraits<P>::kChannels);
      const bool inside = x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4;
      for (int c = 0; c < PixelTraits<P>::kChannels; ++c)
        v[size_t(c)] = std::floor(top * ((inside ? 0.7 : 0.2) + 0.05 * ((x * 7 + y * 13 + c * 5) % 5)));
      image->Row(y)[x] = MakePixel<P>(v);
    }
  }
  return image;
}

template <class P>
bool SameRows(const CtbImageT<P>& a, const CtbImageT<P>& b, int firstRow, int endRow) {
  for (int y = firstRow; y < endRow; ++y)
    if (std::memcmp(a.Row(y), b.Row(y), size_t(a.GetWidth()) * sizeof(P)) != 0) return false;
  return true;
}

}  // namespace

// The line filter against direct convolution with each kind's closed-form impulse response, then
// the clamp and truncation to the channel: lines of 2 samples (only the first steps of both
// passes run) up to 60.
TEST(DericheFilterLine, MatchesConvolutionWithTheImpulseResponse) {
  struct Case {
    int kind;
    int mode;
    float alpha;
    int length;
  };
  const Case cases[] = {{0, 0, 1.0f, 2},  {0, 0, 1.0f, 3},  {0, 0, 0.5f, 60}, {0, 0, 2.0f, 17},
                        {1, 1, 1.0f, 2},  {1, 1, 0.7f, 60}, {2, 0, 1.0f, 40}, {2, 0, 0.8f, 2}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << tc.kind << " alpha " << tc.alpha << " length " << tc.length);
    CtbImageT<CtbColor> image(tc.length, 1);
    std::vector<std::vector<double>> lines(3, std::vector<double>(size_t(tc.length)));
    for (int n = 0; n < tc.length; ++n) {
      for (int c = 0; c < 3; ++c) lines[size_t(c)][size_t(n)] = double((n * 37 + c * 91 + n * n) % 256);
      image.Row(0)[n] = MakePixel<CtbColor>({lines[0][size_t(n)], lines[1][size_t(n)], lines[2][size_t(n)]});
    }
    CtbImageT<CtbColor> out(tc.length, 1, true);
    std::vector<float> causal(size_t(tc.length) * 3), anticausal(size_t(tc.length) * 3);
    DericheFilterLine(image, out, 0, 0, tc.length, causal.data(), anticausal.data(),
                      ComputeDericheCoefficients(tc.kind, tc.alpha), tc.mode, false);
    for (int c = 0; c < 3; ++c) {
      const std::vector<double> expected = Convolve(lines[size_t(c)], tc.kind, tc.alpha);
      for (int n = 0; n < tc.length; ++n)
        EXPECT_NEAR(ChannelAt(out, n, 0, c), Clamped(expected[size_t(n)], 255), 1.0) << "sample " << n;
    }
  }
}

// A constant line keeps its value in the middle and falls towards 0 at both ends, since the
// outside counts as 0; a 16-bit channel is limited to 65535, not wrapped.
TEST(DericheFilterLine, SmoothsAConstantLineWithFallOffAtTheEnds) {
  CtbImageT<CtbRGBA16> image(100, 1);
  for (int n = 0; n < 100; ++n) image.Row(0)[n] = CtbRGBA16(40000, 40000, 40000, 40000);
  CtbImageT<CtbRGBA16> out(100, 1, true);
  std::vector<float> causal(400), anticausal(400);
  DericheFilterLine(image, out, 0, 0, 100, causal.data(), anticausal.data(),
                    ComputeDericheCoefficients(0, 1.0f), 0, false);
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(ChannelAt(out, 50, 0, c), 40000, 1.0);
    EXPECT_NEAR(ChannelAt(out, 0, 0, c), 0.625 * 40000, 40.0);
    EXPECT_NEAR(ChannelAt(out, 99, 0, c), 0.625 * 40000, 40.0);
  }
  // The second derivative of a step is negative on one side: clamped to 0, never wrapped.
  for (int n = 0; n < 100; ++n) image.Row(0)[n] = n < 50 ? CtbRGBA16(0, 0, 0, 0) : CtbRGBA16(65535, 65535, 65535, 65535);
  DericheFilterLine(image, out, 0, 0, 100, causal.data(), anticausal.data(),
                    ComputeDericheCoefficients(2, 0.3f), 0, false);
  for (int n = 0; n < 100; ++n) EXPECT_LE(ChannelAt(out, n, 0, 0), 65535);
  EXPECT_EQ(ChannelAt(out, 51, 0, 0), 0);
}

// Filtering down a column gives what filtering the same values along a row gives, and the
// destination may be the source.
TEST(DericheFilterLine, ColumnsAndInPlaceFilteringAgreeWithRows) {
  const int length = 30;
  CtbImageT<CtbRGBA> column(5, length), row(length, 1);
  FillPattern(column);
  for (int n = 0; n < length; ++n) row.Row(0)[n] = column.Row(n)[3];
  std::vector<float> causal(size_t(length) * 4), anticausal(size_t(length) * 4);
  const DericheCoefficients weights = ComputeDericheCoefficients(1, 0.9f);
  CtbImageT<CtbRGBA> rowOut(length, 1, true);
  DericheFilterLine(row, rowOut, 0, 0, length, causal.data(), anticausal.data(), weights, 1, false);
  DericheFilterLine(column, column, 3, 0, length, causal.data(), anticausal.data(), weights, 1, true);
  for (int n = 0; n < length; ++n) EXPECT_TRUE(SamePixel(column.Row(n)[3], rowOut.Row(0)[n])) << n;
  // A line that starts inside the image touches only its own pixels.
  auto before = Copy(column);
  DericheFilterLine(column, column, 1, 10, 5, causal.data(), anticausal.data(), weights, 1, true);
  for (int y = 0; y < length; ++y) {
    for (int x = 0; x < 5; ++x) {
      if (x == 1 && y >= 10 && y < 15) continue;
      EXPECT_TRUE(SamePixel(column.Row(y)[x], before->Row(y)[x]));
    }
  }
}

TEST(DericheCoefficients, SmoothingWeightsSumToOneAndUnknownKindsSetOnlyTheFeedback) {
  for (float alpha : {0.25f, 0.5f, 1.0f, 2.0f}) {
    const DericheCoefficients c = ComputeDericheCoefficients(0, alpha);
    // Gain at frequency 0 of the causal plus the anticausal pass.
    EXPECT_NEAR((c.a0 + c.a1 + c.a2 + c.a3) / (1 + c.b1 + c.b2), 1.0, 1e-5);
    EXPECT_FLOAT_EQ(c.b1, -2 * std::exp(-alpha));
  }
  const DericheCoefficients other = ComputeDericheCoefficients(5, 1.0f);
  EXPECT_FLOAT_EQ(other.b1, float(-2 * std::exp(-1.0)));
  EXPECT_FLOAT_EQ(other.b2, float(std::exp(-2.0)));
  EXPECT_EQ(other.a0, 0.0f);
  EXPECT_EQ(other.a2, 0.0f);
  EXPECT_EQ(other.scale, 0.0f);
}

// Blur filters the rows, truncates, then filters the columns of that result: the same as two
// direct convolutions with a truncation between them.
TEST(ImageFiltererBlur, IsRowThenColumnSmoothingWithIntegerRows) {
  const int w = 23, h = 17;
  CtbImageT<CtbColor> image(w, h);
  FillPattern(image);
  CtbImageFilterer_Impl<CtbColor> filterer;
  std::unique_ptr<CtbImageT<CtbColor>> blurred(filterer.Blur(image, 0.8f));
  ASSERT_EQ(blurred->GetWidth(), w);
  ASSERT_EQ(blurred->GetHeight(), h);
  for (int c = 0; c < 3; ++c) {
    std::vector<std::vector<double>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
      std::vector<double> line(static_cast<size_t>(w));
      for (int x = 0; x < w; ++x) line[size_t(x)] = ChannelAt(image, x, y, c);
      rows[size_t(y)] = Convolve(line, 0, 0.8);
      for (double& v : rows[size_t(y)]) v = Clamped(v, 255);
    }
    for (int x = 0; x < w; ++x) {
      std::vector<double> line(static_cast<size_t>(h));
      for (int y = 0; y < h; ++y) line[size_t(y)] = rows[size_t(y)][size_t(x)];
      const std::vector<double> expected = Convolve(line, 0, 0.8);
      for (int y = 0; y < h; ++y)
        EXPECT_NEAR(ChannelAt(*blurred, x, y, c), Clamped(expected[size_t(y)], 255), 2.0) << x << "," << y;
    }
  }
}

template <class P>
class ImageFiltererBlurTyped : public ::testing::Test {};
using BlurTypes = ::testing::Types<CtbColor, CtbRGBA, CtbColor16, CtbRGBA16>;
TYPED_TEST_SUITE(ImageFiltererBlurTyped, BlurTypes);

// Blur runs several lines side by side; it gives exactly what filtering each row into a cleared
// image and then each column of it in place with the line filter gives, including for the rows
// and columns left over when the size does not divide into groups.
TYPED_TEST(ImageFiltererBlurTyped, EqualsFilteringLineByLine) {
  for (const auto& [w, h] : {std::pair(21, 13), std::pair(8, 4), std::pair(3, 30), std::pair(40, 2)}) {
    CtbImageT<TypeParam> image(w, h);
    FillPattern(image);
    CtbImageFilterer_Impl<TypeParam> filterer;
    std::unique_ptr<CtbImageT<TypeParam>> blurred(filterer.Blur(image, 0.6f));
    CtbImageT<TypeParam> expected(w, h, true);
    const int channels = PixelTraits<TypeParam>::kChannels;
    std::vector<float> causal(size_t(w + h) * channels), anticausal(size_t(w + h) * channels);
    const DericheCoefficients weights = ComputeDericheCoefficients(0, 0.6f);
    for (int y = 0; y < h; ++y)
      DericheFilterLine(image, expected, 0, y, w, causal.data(), anticausal.data(), weights, 0, false);
    for (int x = 0; x < w; ++x)
      DericheFilterLine(expected, expected, x, 0, h, causal.data(), anticausal.data(), weights, 0, true);
    EXPECT_TRUE(SamePixels(*blurred, expected)) << w << " x " << h;
  }
}

TEST(ImageFiltererBlur, HandlesLinesOfOnePixel) {
  CtbImageT<CtbColor> image(1, 4);
  FillPattern(image);
  CtbImageFilterer_Impl<CtbColor> filterer;
  std::unique_ptr<CtbImageT<CtbColor>> blurred(filterer.Blur(image, 1.0f));
  ASSERT_EQ(blurred->GetWidth(), 1);
  ASSERT_EQ(blurred->GetHeight(), 4);
  CtbImageT<CtbColor> empty(0, 0);
  std::unique_ptr<CtbImageT<CtbColor>> none(filterer.Blur(empty, 1.0f));
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->IsEmpty());
}

TEST(ImageFiltererBands, RowsPerBandFollowTheBudgetWithinHeightAndMinimum) {
  struct Case {
    int width, height, minRows, budget, rows;
  };
  const Case cases[] = {
      {1000, 1000, 7, -1, 200},  // the default budget of 200000 pixels
      {100000, 10, 7, -1, 7},    // 2 rows by budget, raised to the minimum
      {100, 50, 1, 10, 1},       // 0 rows by budget become 1
      {50, 20, 7, -1, 20},       // at most the height
      {50, 3, 7, -1, 7},         // the minimum wins over the height
      {300, 1000, 7, 1000, 7},   // 3 rows by budget, raised to the minimum
      {640, 480, 7, 64000, 100},
  };
  for (const Case& tc : cases) {
    CtbImageT<CtbGrayT<unsigned char>> image(tc.width, tc.height);
    EXPECT_EQ(CtbImageFilterer<CtbColor>::GetBandRows(image, tc.minRows, tc.budget), tc.rows)
        << tc.width << " x " << tc.height << " budget " << tc.budget;
  }
  EXPECT_EQ(CtbImageFilterer<CtbColor>::GetBandMargin(), 7);
}

// A band holds its rows in the middle, mirrors the rows around it at the top and bottom of the
// image (repeating the first and last row) and takes the neighbouring rows inside it; its columns
// mirror about the first and last image column, which are not repeated.
TEST(ImageFiltererBands, ExtractedBandsMirrorTheirSurroundings) {
  const int w = 10, h = 30, m = 7;
  CtbImageT<CtbGrayT<unsigned short>> marks(w, h);
  CtbImageT<CtbColor16> image(w, h);
  // Every pixel names its own position.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.Row(y)[x] = CtbColor16(uint16_t(x), uint16_t(y), 7);
  CtbImageFilterer_Impl<CtbColor16> filterer;
  auto sourceOf = [&](const CtbImageT<CtbColor16>& band, int bx, int by) {
    const CtbColor16 p = band.Row(by)[bx];
    return std::pair<int, int>(p.red, p.green);
  };
  using XY = std::pair<int, int>;

  std::unique_ptr<CtbImageT<CtbColor16>> first(filterer.ExtractBand(image, 0, 10, m));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), w + 2 * m);
  EXPECT_EQ(first->GetHeight(), 10 + 2 * m);
  EXPECT_EQ(sourceOf(*first, m, m), XY(0, 0));
  EXPECT_EQ(sourceOf(*first, m, m - 1), XY(0, 0));  // the first row twice
  EXPECT_EQ(sourceOf(*first, m, 0), XY(0, 6));
  EXPECT_EQ(sourceOf(*first, m + 3, m + 9), XY(3, 9));
  EXPECT_EQ(sourceOf(*first, m, m + 10), XY(0, 10));  // below: the next rows
  EXPECT_EQ(sourceOf(*first, m, m + 16), XY(0, 16));
  EXPECT_EQ(sourceOf(*first, m - 1, m), XY(1, 0));  // columns: the first is not repeated
  EXPECT_EQ(sourceOf(*first, 0, m), XY(7, 0));
  EXPECT_EQ(sourceOf(*first, m + w, m), XY(8, 0));
  EXPECT_EQ(sourceOf(*first, m + w - 1 + m, 2), XY(2, 4));

  std::unique_ptr<CtbImageT<CtbColor16>> middle(filterer.ExtractBand(image, 10, 10, m));
  EXPECT_EQ(sourceOf(*middle, m, 0), XY(0, 3));  // above: the rows just before the band
  EXPECT_EQ(sourceOf(*middle, m, m - 1), XY(0, 9));
  EXPECT_EQ(sourceOf(*middle, m, m + 10), XY(0, 20));

  std::unique_ptr<CtbImageT<CtbColor16>> last(filterer.ExtractBand(image, 25, 10, m));
  EXPECT_EQ(last->GetHeight(), 5 + 2 * m);  // cut at the bottom of the image
  EXPECT_EQ(sourceOf(*last, m, m + 4), XY(0, 29));
  EXPECT_EQ(sourceOf(*last, m, m + 5), XY(0, 29));  // the last row twice
  EXPECT_EQ(sourceOf(*last, m, m + 5 + 6), XY(0, 23));

  std::unique_ptr<CtbImageT<CtbColor16>> empty(filterer.ExtractBand(image, 30, 10, m));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetHeight(), 2 * m);
  EXPECT_EQ(filterer.ExtractBand(image, 31, 10, m), nullptr);
  EXPECT_EQ(filterer.ExtractBand(marks, 0, 10, m), nullptr);  // another pixel type
}

TEST(ImageFiltererBands, ImagesOfFewerRowsThanTheMarginClampToTheirFirstRow) {
  CtbImageT<CtbColor> image(12, 3);
  FillPattern(image);
  CtbImageFilterer_Impl<CtbColor> filterer;
  std::unique_ptr<CtbImageT<CtbColor>> band(filterer.ExtractBand(image, 0, 7, 7));
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->GetHeight(), 3 + 14);
  EXPECT_TRUE(SamePixel(band->Row(band->GetHeight() - 1)[7], image.Row(0)[0]));
  auto original = Copy(image);
  EXPECT_TRUE(filterer.FilterInBands(image, 1.0f, 0.0f));
  EXPECT_TRUE(SamePixels(image, *original));
}

// A 1000 x 1000 image with the default budget: bands of 200 rows, band 5 empty, six reports.
TEST(ImageFiltererSharpen, ReportsTheWidthOncePerBandIncludingTheEmptyLastOne) {
  CtbImageT<CtbColor> image(1000, 1000, true);
  ScriptedFilterer<CtbColor> filterer;
  EXPECT_TRUE(filterer.FilterInBands(image, 1.0f, 0.5f, -1));
  EXPECT_EQ(filterer.progress, std::vector<int>(6, 1000));
  EXPECT_EQ(filterer.questions, 6);
}

template <class P>
class ImageFiltererSharpenTyped : public ::testing::Test {};
using ColourTypes = ::testing::Types<CtbColor, CtbRGBA, CtbColor16, CtbRGBA16>;
TYPED_TEST_SUITE(ImageFiltererSharpenTyped, ColourTypes);

TYPED_TEST(ImageFiltererSharpenTyped, AmountZeroLeavesEveryPixel) {
  auto image = TestScene<TypeParam>(40, 50);
  auto original = Copy(*image);
  CtbImageFilterer_Impl<TypeParam> filterer;
  EXPECT_TRUE(filterer.FilterInBands(*image, 0.8f, 0.0f, 400));
  EXPECT_TRUE(SamePixels(*image, *original));
}

// Cancelling at the n-th question leaves exactly the first n - 1 bands sharpened, as a run to the
// end sharpens them, and the rest of the image as it was.
TYPED_TEST(ImageFiltererSharpenTyped, CancellingLeavesTheBandsWrittenSoFar) {
  const int w = 40, h = 50, budget = 400;  // bands of 10 rows: five full ones and an empty one
  auto original = TestScene<TypeParam>(w, h);
  auto complete = Copy(*original);
  ScriptedFilterer<TypeParam> toTheEnd;
  ASSERT_TRUE(toTheEnd.FilterInBands(*complete, 0.8f, 0.9f, budget));
  ASSERT_FALSE(SameRows(*complete, *original, 0, 10));

  for (int stopAt = 1; stopAt <= 6; ++stopAt) {
    SCOPED_TRACE(stopAt);
    auto image = Copy(*original);
    ScriptedFilterer<TypeParam> filterer(stopAt);
    EXPECT_FALSE(filterer.FilterInBands(*image, 0.8f, 0.9f, budget));
    EXPECT_EQ(filterer.progress, std::vector<int>(size_t(stopAt), w));
    const int sharpenedRows = (stopAt - 1) * 10;
    EXPECT_TRUE(SameRows(*image, *complete, 0, sharpenedRows));
    EXPECT_TRUE(SameRows(*image, *original, sharpenedRows, h));
  }
}

// Every band is sharpened from the image's original pixels, margins included: the band above it
// is written back only after it has been extracted and sharpened.
TYPED_TEST(ImageFiltererSharpenTyped, EachBandIsSharpenedFromTheOriginalPixels) {
  const int w = 40, h = 50, rows = 10, m = 7;
  auto original = TestScene<TypeParam>(w, h);
  auto image = Copy(*original);
  CtbImageFilterer_Impl<TypeParam> filterer;
  ASSERT_TRUE(filterer.FilterInBands(*image, 1.0f, 1.5f, w * rows));
  for (int first = 0; first < h; first += rows) {
    std::unique_ptr<CtbImageT<TypeParam>> band(filterer.ExtractBand(*original, first, rows, m));
    filterer.SharpenBand(*original, *band, first, SharpenParams{m, 1.0f, 1.5f});
    for (int i = 0; i < rows; ++i)
      for (int x = 0; x < w; ++x)
        ASSERT_TRUE(SamePixel(image->Row(first + i)[x], band->Row(m + i)[m + x])) << x << "," << first + i;
  }
}

// Unsharp masking raises the contrast at an edge: the dark side darker, the bright side brighter,
// and flat regions far from the edge keep their value within the smoothing's truncation.
TYPED_TEST(ImageFiltererSharpenTyped, SharpeningOvershootsOnBothSidesOfAnEdge) {
  using C = typename PixelTraits<TypeParam>::Channel;
  const double top = sizeof(C) == 1 ? 255 : 65535;
  const double dark = std::floor(0.3 * top), bright = std::floor(0.6 * top);
  CtbImageT<TypeParam> image(60, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) SetPixel(image, x, y, x < 30 ? dark : bright);
  CtbImageFilterer_Impl<TypeParam> filterer;
  ASSERT_TRUE(filterer.FilterInBands(image, 1.0f, 1.5f));
  for (int c = 0; c < PixelTraits<TypeParam>::kChannels; ++c) {  // alpha too
    EXPECT_LT(ChannelAt(image, 29, 15, c), dark - 0.05 * top);
    EXPECT_GT(ChannelAt(image, 30, 15, c), bright + 0.05 * top);
    EXPECT_NEAR(ChannelAt(image, 5, 15, c), dark, 4.0 * (top / 255));
    EXPECT_NEAR(ChannelAt(image, 55, 15, c), bright, 4.0 * (top / 255));
  }
}

TEST(ImageFiltererSharpen, StrongSharpeningClampsToTheChannelRange) {
  CtbImageT<CtbColor16> image(30, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) image.Row(y)[x] = x < 15 ? CtbColor16(100, 100, 100) : CtbColor16(65500, 65500, 65500);
  CtbImageFilterer_Impl<CtbColor16> filterer;
  ASSERT_TRUE(filterer.FilterInBands(image, 1.0f, 1.5f));
  EXPECT_EQ(image.Row(10)[14], CtbColor16(0, 0, 0));
  EXPECT_EQ(image.Row(10)[15], CtbColor16(65535, 65535, 65535));
}

TEST(ImageFiltererSharpen, AnEmptyImageFinishesAtOnce) {
  CtbImageT<CtbRGBA> image(0, 0);
  ScriptedFilterer<CtbRGBA> filterer;
  EXPECT_TRUE(filterer.FilterInBands(image, 1.0f, 0.5f));
  EXPECT_TRUE(filterer.progress.empty());
}
