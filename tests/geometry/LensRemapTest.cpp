#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "geometry/LensRemap.h"

namespace {

using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;
using ColorImage = CtbImageT<CtbColor>;

// A fixed pseudo-random byte per pixel, so that any misplaced copy shows.
GreyImage NoiseGrey(int w, int h) {
  GreyImage image(w, h);
  uint32_t state = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      image.Row(y)[x] = static_cast<unsigned char>(state >> 24);
    }
  return image;
}

ColorImage NoiseColor(int w, int h) {
  ColorImage image(w, h);
  uint32_t state = 777;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      image.Row(y)[x] = CtbColor(state >> 24, (state >> 16) & 0xFF, (state >> 8) & 0xFF);
    }
  return image;
}

// Smooth channels (low-frequency waves), so that sub-pixel placement errors stay small in value.
ColorImage SmoothColor(int w, int h) {
  ColorImage image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.Row(y)[x] = CtbColor(static_cast<uint8_t>(128 + 100 * std::sin(x * 0.025) * std::cos(y * 0.02)),
                                 static_cast<uint8_t>(128 + 100 * std::cos(x * 0.015 + y * 0.025)),
                                 static_cast<uint8_t>(20 + 0.5 * x + 0.6 * y));
  return image;
}

// Bilinear sample of one colour channel in double precision, for the way back.
double SampleChannel(const ColorImage& image, double x, double y, int channel) {
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const double fx = x - x0, fy = y - y0;
  const auto value = [&](int xx, int yy) {
    const CtbColor& c = image.Row(yy)[xx];
    return double(channel == 0 ? c.blue : channel == 1 ? c.green : c.red);
  };
  return (value(x0, y0) * (1 - fx) + value(x0 + 1, y0) * fx) * (1 - fy) +
         (value(x0, y0 + 1) * (1 - fx) + value(x0 + 1, y0 + 1) * fx) * fy;
}

// A grid of points of a W x H image, numbered from 0.
PointMap PointGrid(int w, int h, int step) {
  PointMap points;
  int id = 0;
  for (int y = step / 2; y < h; y += step)
    for (int x = step / 2; x < w; x += step)
      points[id++] = {x + 0.25, y + 0.75};
  return points;
}

}  // namespace

TEST(LensGeometry, NormalisesByHalfTheDiagonalFromTheCentre) {
  // 400 x 300: the half diagonal is 250 and the centre (200, 150).
  const CtbLensPoint edge = NormaliseLensPoint({400, 150}, 400, 300);
  EXPECT_DOUBLE_EQ(edge.GetX(), 0.8);
  EXPECT_DOUBLE_EQ(edge.GetY(), 0);
  EXPECT_DOUBLE_EQ(edge.GetR(), 0.8);
  const CtbLensPoint corner = NormaliseLensPoint({0, 0}, 400, 300);
  EXPECT_DOUBLE_EQ(corner.GetR(), 1);
  // Odd sizes keep exact halves.
  EXPECT_DOUBLE_EQ(NormaliseLensPoint({2.5, 1.5}, 5, 3).GetR(), 0);

  for (const CtbVect2<double> p : {CtbVect2<double>(13.25, 290.5), CtbVect2<double>(399, 0), CtbVect2<double>(200, 150)}) {
    const CtbVect2<double> back = DenormaliseLensPoint(NormaliseLensPoint(p, 400, 300), 400, 300);
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);
  }
  // Into another geometry: the same normalised point in a 200 x 150 image.
  const CtbVect2<double> half = DenormaliseLensPoint(edge, 200, 150);
  EXPECT_NEAR(half.x, 200, 1e-12);
  EXPECT_NEAR(half.y, 75, 1e-12);
}

TEST(LensGeometry, FitScaleIsTheRatioOfTheNearerEdgeMidpoint) {
  // 400 x 300 at 0.8: probes at radii 0.8 and 0.6; the nearer one is drawn in most.
  const double theta = 0.8;
  const auto ratio = [theta](double r) { return std::tan(std::asin(r * std::sin(theta))) / std::tan(theta) / r; };
  EXPECT_LT(ratio(0.6), ratio(0.8));
  EXPECT_NEAR(LensFitScale(400, 300, theta), ratio(0.6), 1e-12);
  EXPECT_NEAR(LensFitScale(300, 400, theta), ratio(0.6), 1e-12);
  EXPECT_LT(LensFitScale(400, 300, theta), 1);
  EXPECT_EQ(LensFitScale(400, 300, 0.00009), 1);
}

TEST(LensImageRemap, TinyAngleAtTheSameSizeCopiesTheSource) {
  for (const auto& [w, h] : {std::pair{64, 48}, std::pair{33, 17}, std::pair{1, 1}, std::pair{2, 7}}) {
    const GreyImage grey = NoiseGrey(w, h);
    GreyImage greyOut(w, h, true);
    RemapLensGrey(grey, 0.00005, greyOut, false);
    const ColorImage color = NoiseColor(w, h);
    ColorImage colorOut(w, h, true);
    RemapLensColor(color, 0, colorOut, false);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(greyOut.Row(y)[x].value, grey.Row(y)[x].value) << w << "x" << h << " at " << x << "," << y;
        ASSERT_EQ(colorOut.Row(y)[x], color.Row(y)[x]) << w << "x" << h << " at " << x << "," << y;
      }
  }
}

TEST(LensImageRemap, OddDestinationMirrorsAboutItsMiddlePixel) {
  // A 9 x 9 ramp into 5 x 5 at a tiny angle: the step is 1.8 and the start 0.4, so column j samples
  // x = 0.4 + 1.8 j on both sides of the middle (the right half through the mirror 8 - x).
  GreyImage ramp(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      ramp.Row(y)[x] = static_cast<unsigned char>(10 * x + 20 * y);
  GreyImage out(5, 5, true);
  RemapLensGrey(ramp, 0, out, false);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      const double exact = 10 * (0.4 + 1.8 * j) + 20 * (0.4 + 1.8 * i);
      EXPECT_NEAR(out.Row(i)[j].value, exact, 1.0) << j << "," << i;
    }
  EXPECT_EQ(out.Row(2)[2].value, 10 * 4 + 20 * 4);
}

TEST(LensImageRemap, RemapAndBackIsTheIdentityAwayFromTheBorders) {
  const int w = 200, h = 150;
  const ColorImage source = SmoothColor(w, h);
  for (const bool fit : {false, true})
    for (const auto& [wd, hd] : {std::pair{200, 150}, std::pair{320, 240}}) {
      ColorImage remapped(wd, hd, true);
      RemapLensColor(source, 0.8, remapped, fit);

      // Back: every interior source pixel is looked up where the point remap sends it.
      PointMap pixels;
      for (int y = h / 8; y < h - h / 8; ++y)
        for (int x = w / 8; x < w - w / 8; ++x)
          pixels[y * w + x] = {double(x), double(y)};
      PointMap moved;
      RemapLensPoints(pixels, moved, w, h, wd, hd, 0.8, fit);
      double worst = 0, sum = 0;
      int count = 0;
      for (const auto& [id, p] : moved) {
        if (p.x >= wd - 1 || p.y >= hd - 1)
          continue;
        const CtbColor& original = source.Row(id / w)[id % w];
        const double channels[3] = {double(original.blue), double(original.green), double(original.red)};
        for (int c = 0; c < 3; ++c) {
          const double error = std::fabs(SampleChannel(remapped, p.x, p.y, c) - channels[c]);
          worst = std::max(worst, error);
          sum += error;
          ++count;
        }
      }
      ASSERT_GT(count, 3 * w * h / 3) << "most interior pixels must land inside";
      EXPECT_LT(sum / count, 0.9) << "fit " << fit << " to " << wd << "x" << hd;
      EXPECT_LT(worst, 4.5) << "fit " << fit << " to " << wd << "x" << hd;
    }
}

TEST(LensPointRemap, RemapThenUnmapReturnsEveryPoint) {
  const int w = 400, h = 300;
  const PointMap points = PointGrid(w, h, 23);
  for (double angle : {0.3, 0.8, 1.2})
    for (const bool fit : {false, true})
      for (const auto& [wd, hd] : {std::pair{400, 300}, std::pair{800, 600}, std::pair{200, 150}}) {
        PointMap remapped, back;
        RemapLensPoints(points, remapped, w, h, wd, hd, angle, fit);
        UnmapLensPoints(remapped, back, w, h, wd, hd, angle, fit);
        ASSERT_EQ(back.size(), remapped.size());
        ASSERT_GT(remapped.size(), points.size() / 2);
        for (const auto& [id, p] : back) {
          EXPECT_LT(std::fabs(p.x - points.at(id).x), 1e-4) << angle << " " << fit << " " << wd << " id " << id;
          EXPECT_LT(std::fabs(p.y - points.at(id).y), 1e-4) << angle << " " << fit << " " << wd << " id " << id;
        }
      }
}

TEST(LensPointRemap, PointsOutsideTheDestinationAreDropped) {
  // With fit on the picture is enlarged until the nearer edge midpoints reach the border, so a
  // point near a corner leaves it.
  const PointMap points = {{1, {2, 2}}, {2, {200, 150}}, {3, {397, 150}}};
  PointMap remapped = {{7, {1, 1}}, {2, {-5, -5}}};
  RemapLensPoints(points, remapped, 400, 300, 400, 300, 0.8, true);
  EXPECT_EQ(remapped.count(1), 0u);
  EXPECT_EQ(remapped.count(3), 0u) << "the farther edge midpoint leaves too";
  ASSERT_EQ(remapped.count(2), 1u);
  EXPECT_NEAR(remapped.at(2).x, 200, 1e-9) << "the centre stays, replacing the old value";
  EXPECT_EQ(remapped.count(7), 1u) << "entries of other ids are kept";

  // On the way back a rectilinear point whose sine-lens position lies beyond the source is dropped,
  // whatever the size of the remapped picture.
  PointMap back;
  UnmapLensPoints({{1, {-300, 150}}, {2, {400, 300}}}, back, 400, 300, 800, 600, 0.8, false);
  EXPECT_EQ(back.count(1), 0u);
  ASSERT_EQ(back.count(2), 1u);
  EXPECT_NEAR(back.at(2).x, 200, 1e-9);
  EXPECT_NEAR(back.at(2).y, 150, 1e-9);
}

TEST(LensPointRemap, PointsFollowTheirPixels) {
  // A bright dot in the sine-lens image shows up in the remapped image where the point remap puts it.
  const int w = 240, h = 180;
  for (const bool fit : {false, true}) {
    GreyImage source(w, h, true);
    const int dx = 50, dy = 40;
    for (int y = dy - 2; y <= dy + 2; ++y)
      for (int x = dx - 2; x <= dx + 2; ++x)
        source.Row(y)[x] = 250;
    GreyImage out(w, h, true);
    RemapLensGrey(source, 1.0, out, fit);
    double sx = 0, sy = 0, total = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        sx += x * double(out.Row(y)[x].value);
        sy += y * double(out.Row(y)[x].value);
        total += out.Row(y)[x].value;
      }
    PointMap moved;
    RemapLensPoints({{0, {double(dx), double(dy)}}}, moved, w, h, w, h, 1.0, fit);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NEAR(sx / total, moved.at(0).x, 0.75) << fit;
    EXPECT_NEAR(sy / total, moved.at(0).y, 0.75) << fit;
  }
}

TEST(PolynomialRemap, IdentityPolynomialCopiesTheSource) {
  for (const auto& [w, h] : {std::pair{40, 30}, std::pair{33, 21}}) {
    const ColorImage source = NoiseColor(w, h);
    for (const bool fit : {false, true}) {
      ColorImage out(w, h, true);
      RemapPolynomialColor(source, {1, 0, 0, 0}, out, fit);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(out.Row(y)[x], source.Row(y)[x]) << w << "x" << h << " at " << x << "," << y;
    }
  }
}

TEST(PolynomialRemap, ShrinkingLeavesUnreachedPixelsAlone) {
  // k0 = 0.5 halves every radius: without fit the picture fills the middle half only; with fit it
  // is enlarged back to the full size.
  const int w = 40, h = 30;
  ColorImage source(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      source.Row(y)[x] = CtbColor(200, 100, 50);
  const CtbColor sentinel(1, 2, 3);
  ColorImage out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.Row(y)[x] = sentinel;
  RemapPolynomialColor(source, {0.5, 0, 0, 0}, out, false);
  EXPECT_EQ(out.Row(0)[0], sentinel);
  EXPECT_EQ(out.Row(h / 2)[2], sentinel);
  EXPECT_EQ(out.Row(h / 2)[w / 2], CtbColor(200, 100, 50));
  EXPECT_EQ(out.Row(h / 4 + 1)[w / 4 + 1], CtbColor(200, 100, 50));

  ColorImage fitted(w, h, true);
  RemapPolynomialColor(source, {0.5, 0, 0, 0}, fitted, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(fitted.Row(y)[x], CtbColor(200, 100, 50)) << x << "," << y;
}
