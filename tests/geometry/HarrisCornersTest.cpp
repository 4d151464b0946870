#include "geometry/HarrisCorners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CtbVect2.h"
#include "geometry/DericheGreyFilter.h"
#include "mth/CrtRandom.h"

namespace {

using Grey8 = CtbImageT<CtbGrayT<unsigned char>>;
using Grey16 = CtbImageT<CtbGrayT<unsigned short>>;
using Response = HarrisResponseImage;

std::unique_ptr<Response> ZeroResponse(int width, int height) {
  return std::make_unique<Response>(width, height, true);
}

// A response of `count` equal, isolated peaks on a 30-pixel grid, starting at (20, 20).
std::unique_ptr<Response> IsolatedPeaks(int width, int height, int count, float value = 50.0f) {
  auto response = ZeroResponse(width, height);
  int placed = 0;
  for (int y = 20; y < height - 20 && placed < count; y += 30)
    for (int x = 20; x < width - 20 && placed < count; x += 30, ++placed) response->Row(y)[x] = value;
  EXPECT_EQ(placed, count);
  return response;
}

// A response of independent values 2 to 1000 drawn from the run-time generator: its count of
// maxima falls smoothly as the radius grows.
std::unique_ptr<Response> NoiseResponse(int width, int height, unsigned seed) {
  auto response = ZeroResponse(width, height);
  CrtSrand(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) response->Row(y)[x] = float(2 + CrtRand() % 999);
  return response;
}

int CountMaxima(const Response& response, double threshold, int radius) {
  int count = 0;
  CollectHarrisMaxima(response, nullptr, threshold, radius, count, true);
  return count;
}

// ---- Non-maximum suppression -------------------------------------------------------------------

TEST(HarrisMaxima, WindowReachesOneColumnFurtherRightThanLeftAndRRowsUpAndDown) {
  constexpr int kRadius = 4;
  struct Case {
    const char* where;
    int dx, dy;
    bool suppressed;
  };
  const Case cases[] = {
      {"r columns left", -kRadius, 0, false},
      {"r - 1 columns left", -(kRadius - 1), 0, true},
      {"r columns right", kRadius, 0, true},
      {"r + 1 columns right", kRadius + 1, 0, false},
      {"r rows above", 0, -kRadius, true},
      {"r rows below", 0, kRadius, true},
      {"r + 1 rows below", 0, kRadius + 1, false},
      {"diagonal corner of the window", kRadius, -kRadius, true},
  };
  for (const Case& c : cases) {
    auto response = ZeroResponse(60, 60);
    response->Row(30)[30] = 10.0f;
    response->Row(30 + c.dy)[30 + c.dx] = 20.0f;
    CornerMap corners;
    int nextId = 0;
    CollectHarrisMaxima(*response, &corners, 1.0, kRadius, nextId, true);
    bool found = false;
    for (const auto& [id, corner] : corners) found |= corner.x == 30 && corner.y == 30;
    EXPECT_EQ(found, !c.suppressed) << c.where;
  }
}

TEST(HarrisMaxima, EqualNeighboursAreBothReported) {
  auto response = ZeroResponse(40, 40);
  response->Row(20)[20] = 7.0f;
  response->Row(20)[21] = 7.0f;
  response->Row(21)[20] = 7.0f;
  CornerMap corners;
  int nextId = 0;
  CollectHarrisMaxima(*response, &corners, 1.0, 3, nextId, true);
  ASSERT_EQ(corners.size(), 3u);
  // Raster order: row 20 left to right, then row 21.
  EXPECT_EQ(corners[0].x, 20);
  EXPECT_EQ(corners[1].x, 21);
  EXPECT_EQ(corners[2].y, 21);
}

// The suppression against a plain reading of its rule, on odd sizes and responses with ties, zeros
// of both signs, negative values and values that are not numbers: a pixel at least r from the left
// and top and r + 1 from the right and bottom is a corner when its response exceeds the threshold
// and is not below 0 nor any response of columns x - r + 1 .. x + r, rows y - r .. y + r.
TEST(HarrisMaxima, AgreesWithAPlainWindowSearchOnEveryRadius) {
  size_t total = 0;
  for (const auto& [width, height] : {std::pair{61, 47}, std::pair{33, 70}, std::pair{9, 9}}) {
    Response response(width, height, true);
    CrtSrand(unsigned(width * height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int draw = CrtRand() % 40;
        float v = float(draw % 9);  // few distinct values: many ties
        if (draw == 39) v = std::nanf("");
        if (draw == 38) v = -0.0f;
        if (draw >= 35 && draw < 38) v = -float(draw);
        response.Row(y)[x] = v;
      }
    for (int radius = 0; radius <= 6; ++radius) {
      for (double threshold : {0.0, 1.0, 4.5}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " r " + std::to_string(radius) +
                     " threshold " + std::to_string(threshold));
        std::vector<std::pair<int, int>> plain;
        for (int y = radius; y + radius < height && 2 * radius < width; ++y)
          for (int x = radius; x + radius < width; ++x) {
            const float v = response.Row(y)[x];
            if (!(double(v) > threshold) || !(v >= 0.0f)) continue;
            bool maximum = true;
            for (int yy = y - radius; yy <= y + radius; ++yy)
              for (int xx = x - radius + 1; xx <= x + radius; ++xx)
                if (radius > 0 && response.Row(yy)[xx] > v) maximum = false;
            if (maximum) plain.emplace_back(x, y);
          }
        CornerMap corners;
        int nextId = 0;
        CollectHarrisMaxima(response, &corners, threshold, radius, nextId, true);
        std::vector<std::pair<int, int>> found;
        for (const auto& [id, c] : corners) found.emplace_back(int(c.x), int(c.y));
        EXPECT_EQ(found, plain);
        total += plain.size();
      }
    }
  }
  EXPECT_GT(total, 1000u);
}

// Counts of many radii by one detector, in the orders a radius search takes them (growing,
// shrinking, back and forth, repeated, zero and past the image), against the plain window search:
// responses with many ties, values that are not numbers, negatives and negative zeros, a response of
// one plateau (every pixel equal) and noise; thresholds of 0, 1 and below 0.
TEST(HarrisMaxima, CountsInTurnAgreeWithAPlainWindowSearch) {
  auto plainCount = [](const Response& response, double threshold, int radius) {
    radius = std::max(radius, 0);
    const int width = response.GetWidth(), height = response.GetHeight();
    int count = 0;
    for (int y = radius; y + radius < height && 2 * radius < width; ++y)
      for (int x = radius; x + radius < width; ++x) {
        const float v = response.Row(y)[x];
        if (!(double(v) > threshold) || !(v >= 0.0f)) continue;
        bool maximum = true;
        for (int yy = y - radius; yy <= y + radius && maximum; ++yy)
          for (int xx = x - radius + 1; xx <= x + radius; ++xx)
            if (response.Row(yy)[xx] > v) maximum = false;
        count += maximum;
      }
    return count;
  };
  std::vector<std::unique_ptr<Response>> responses;
  for (const auto& [width, height] : {std::pair{71, 53}, std::pair{40, 90}}) {
    auto ties = ZeroResponse(width, height);
    CrtSrand(unsigned(width + height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int draw = CrtRand() % 60;
        float v = float(draw % 13);
        if (draw == 59) v = std::nanf("");
        if (draw == 58) v = -0.0f;
        if (draw >= 55 && draw < 58) v = -float(draw);
        ties->Row(y)[x] = v;
      }
    responses.push_back(std::move(ties));
    auto plateau = ZeroResponse(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) plateau->Row(y)[x] = 7.0f;
    responses.push_back(std::move(plateau));
    responses.push_back(NoiseResponse(width, height, unsigned(width)));
  }
  const std::vector<std::vector<int>> orders = {
      {1, 2, 3, 4, 5, 6, 8, 10, 13, 17, 22, 30}, {30, 22, 17, 13, 10, 8, 6, 5, 4, 3, 2, 1},
      {5, 2, 9, 3, 7, 7, 4, 12, 0, 6, 1, 26, 27}, {0, 3, -2, 3, 40, 2}};
  for (size_t n = 0; n < responses.size(); ++n)
    for (double threshold : {0.0, 1.0, -1.0})
      for (const std::vector<int>& radii : orders) {
        std::vector<int> plain;
        for (int radius : radii) plain.push_back(plainCount(*responses[n], threshold, radius));
        EXPECT_EQ(CountHarrisMaximaInTurn(*responses[n], threshold, radii), plain)
            << "response " << n << ", threshold " << threshold << ", first radius " << radii[0];
      }
}

TEST(HarrisMaxima, ResponseMustExceedTheThresholdStrictly) {
  auto response = ZeroResponse(40, 40);
  response->Row(10)[10] = 1.0f;
  response->Row(25)[25] = 1.5f;
  EXPECT_EQ(CountMaxima(*response, 1.0, 3), 1);
  EXPECT_EQ(CountMaxima(*response, 0.0, 3), 2);
}

TEST(HarrisMaxima, PixelsCloserThanTheRadiusToAnEdgeAreNeverCorners) {
  auto response = ZeroResponse(40, 30);
  response->Row(15)[4] = 9.0f;   // column 4 < r
  response->Row(15)[35] = 9.0f;  // column 35 > W - r - 1 = 34
  response->Row(4)[20] = 9.0f;
  response->Row(22)[5] = 3.0f;   // on the first allowed column
  EXPECT_EQ(CountMaxima(*response, 1.0, 5), 1);
}

TEST(HarrisMaxima, NegativeRadiusActsAsZero) {
  // Radius 0 has an empty horizontal span, so every response above the threshold is a corner.
  auto response = ZeroResponse(20, 20);
  response->Row(0)[0] = 5.0f;
  response->Row(10)[10] = 4.0f;
  response->Row(10)[11] = 6.0f;
  response->Row(19)[19] = 5.0f;
  EXPECT_EQ(CountMaxima(*response, 1.0, 0), 4);
  EXPECT_EQ(CountMaxima(*response, 1.0, -3), 4);
  CornerMap corners;
  int nextId = 0;
  CollectHarrisMaxima(*response, &corners, 1.0, -3, nextId, false);  // edge pixels keep their position
  EXPECT_EQ(corners[0].x, 0.0);
  EXPECT_EQ(corners[3].y, 19.0);
}

TEST(HarrisMaxima, IntegerRecordHoldsColumnRowAndResponse) {
  auto response = ZeroResponse(80, 80);
  response->Row(52)[37] = 123.25f;
  CornerMap corners;
  int nextId = 0;
  CollectHarrisMaxima(*response, &corners, 1.0, 5, nextId, true);
  ASSERT_EQ(corners.size(), 1u);
  EXPECT_EQ(corners[0].x, 37.0);
  EXPECT_EQ(corners[0].y, 52.0);
  EXPECT_EQ(corners[0].response, 123.25);
}

TEST(HarrisMaxima, IdsContinueFromTheCounterAndReplaceExistingKeys) {
  auto response = IsolatedPeaks(600, 600, 250);
  CornerMap corners;
  corners[1100] = {-1, -1, -1};
  corners[7] = {-1, -1, -1};
  int nextId = 1000;
  CollectHarrisMaxima(*response, &corners, 1.0, 5, nextId, true);
  EXPECT_EQ(nextId, 1250);
  EXPECT_EQ(corners.size(), 251u);
  EXPECT_EQ(corners.begin()->first, 7);
  EXPECT_EQ(corners.rbegin()->first, 1249);
  EXPECT_EQ(corners[1000].x, 20);
  EXPECT_NE(corners[1100].x, -1);

  // A counting call stores nothing and only advances the counter.
  int counter = 0;
  CollectHarrisMaxima(*response, nullptr, 1.0, 5, counter, true);
  EXPECT_EQ(counter, 250);
}

TEST(HarrisMaxima, SubPixelPositionIsTheExtremumOfAQuadraticPeak) {
  auto response = ZeroResponse(40, 40);
  const double px = 10.3, py = 20.4;
  for (int y = 17; y <= 23; ++y)
    for (int x = 7; x <= 13; ++x) {
      const double dx = x - px, dy = y - py;
      response->Row(y)[x] = float(1000 - 3 * dx * dx - 5 * dy * dy + dx * dy);
    }
  CornerMap corners;
  int nextId = 0;
  CollectHarrisMaxima(*response, &corners, 1.0, 2, nextId, false);
  ASSERT_EQ(corners.size(), 1u);
  EXPECT_NEAR(corners[0].x, px, 1e-3);
  EXPECT_NEAR(corners[0].y, py, 1e-3);
  EXPECT_FLOAT_EQ(float(corners[0].response), response->Row(20)[10]);
}

TEST(HarrisMaxima, SubPixelOffsetOfAPixelOrMoreIsDroppedWhileTheOtherMoves) {
  // A 3 x 3 neighbourhood whose Newton step is exactly -1 in x and +0.5 in y.
  const int values[3][3] = {{3, 2, 7}, {9, 10, 9}, {8, 9, 1}};  // [dy + 1][dx + 1]
  auto response = ZeroResponse(30, 30);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) response->Row(15 + dy)[15 + dx] = float(values[dy + 1][dx + 1]);
  CornerMap corners;
  int nextId = 0;
  CollectHarrisMaxima(*response, &corners, 1.0, 1, nextId, false);
  ASSERT_EQ(corners.count(0), 1u);
  EXPECT_EQ(corners[0].x, 15.0);
  EXPECT_DOUBLE_EQ(corners[0].y, 15.5);
}

// ---- Radius search -----------------------------------------------------------------------------

TEST(HarrisRadiusSearch, FirstGuessSpreadsTheTargetOverTheImage) {
  struct Case {
    int width, height, target, expected;
  };
  const Case cases[] = {
      {640, 480, 200, 15},    // 1536 x 0.01 + 0.5 = 15.86
      {1000, 1000, 300, 33},  // 3333 x 0.01 + 0.5
      {100, 50, 400, 1},      // 12 x 0.01 + 0.5 truncates to 0, raised to 1
  };
  for (const Case& c : cases) {
    auto response = NoiseResponse(c.width, c.height, 5);
    int radius = 0;
    // With any count acceptable the first guess is kept.
    EXPECT_TRUE(FindSuppressionRadius(*response, c.target, 100000, -1, 1 << 30, radius, false));
    EXPECT_EQ(radius, c.expected) << c.width << " x " << c.height;
  }
}

TEST(HarrisRadiusSearch, CountIsAcceptableWithinTolerancePercentAndAboveTheMinimum) {
  // Equal isolated peaks never suppress each other, so every radius counts them all and the search
  // cannot change the outcome of the first count.
  struct Case {
    int count, minCount;
    bool acceptable;
  };
  // 180 with a minimum of 180 is not acceptable, so the search goes on; it ends on the same count,
  // and its answer looks only at the deviation.
  const Case cases[] = {{179, 100, false}, {180, 100, true}, {200, 100, true}, {221, 100, true},
                        {222, 100, false}, {180, 180, true}, {181, 180, true}};
  for (const Case& c : cases) {
    auto response = IsolatedPeaks(1000, 1000, c.count);
    int radius = 5;
    EXPECT_EQ(FindSuppressionRadius(*response, 200, 10, c.minCount, 300, radius, false), c.acceptable)
        << c.count << " corners, more than " << c.minCount << " wanted";
    if (c.acceptable) {
      EXPECT_EQ(radius, 5);
    }
  }
}

TEST(HarrisRadiusSearch, FindsARadiusWhoseCountMeetsTheTarget) {
  struct Case {
    int target, tolerance, start;
  };
  const Case cases[] = {{200, 10, 0}, {300, 10, 0}, {400, 20, 0}, {300, 10, 3}, {50, 10, 60}, {1000, 5, 0}};
  auto response = NoiseResponse(640, 480, 11);
  for (const Case& c : cases) {
    int radius = c.start;
    const bool found = FindSuppressionRadius(*response, c.target, c.tolerance, 0, 1 << 30, radius, false);
    const int count = CountMaxima(*response, 1.0, radius);
    const std::string label = "target " + std::to_string(c.target) + " radius " + std::to_string(radius) +
                              " count " + std::to_string(count);
    EXPECT_TRUE(found) << label;
    EXPECT_LE(std::abs(100 * count / c.target - 100), c.tolerance) << label;
  }
}

TEST(HarrisRadiusSearch, TargetBelowOneCornerIsSearchedAsOne) {
  auto response = IsolatedPeaks(200, 200, 1);
  for (int target : {0, -5}) {
    int radius = 0;
    EXPECT_TRUE(FindSuppressionRadius(*response, target, 10, 0, 10, radius, false));
    EXPECT_EQ(CountMaxima(*response, 1.0, radius), 1);
  }
}

TEST(HarrisRadiusSearch, ZeroThresholdCountsResponsesBetweenZeroAndOne) {
  auto response = IsolatedPeaks(400, 400, 100, 0.5f);
  int radius = 5;
  EXPECT_TRUE(FindSuppressionRadius(*response, 100, 10, 0, 1000, radius, true));
  radius = 5;
  EXPECT_FALSE(FindSuppressionRadius(*response, 100, 10, 0, 1000, radius, false));
}

// ---- Tiled response ----------------------------------------------------------------------------

// A grey image of smooth texture (sums of sines), so every pixel away from the border responds.
std::unique_ptr<Grey8> TexturedImage(int width, int height) {
  auto image = std::make_unique<Grey8>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double v = 128 + 50 * std::sin(x * 0.21) * std::cos(y * 0.17) + 40 * std::sin((x + 2 * y) * 0.05) +
                       20 * std::cos(x * 0.9 - y * 0.4);
      image->Row(y)[x] = static_cast<unsigned char>(std::lround(v));
    }
  return image;
}

TEST(HarrisResponse, ExistsOnlyElevenPixelsInFromEveryEdge) {
  auto image = TexturedImage(1000, 1000);
  std::unique_ptr<Response> response(ComputeHarrisResponseImage(*image));
  ASSERT_TRUE(response);
  int zerosInside = 0;
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 1000; ++x) {
      const bool inside = x >= 11 && x <= 988 && y >= 11 && y <= 988;
      const float v = response->Row(y)[x];
      if (!inside) {
        ASSERT_EQ(v, 0.0f) << x << ", " << y;
      }
      zerosInside += inside && v == 0.0f;
    }
  EXPECT_EQ(zerosInside, 0);
}

TEST(HarrisResponse, TilesJoinWithoutSeams) {
  // The whole image filtered as one tile differs from the tiled response only by the tails of the
  // tiles' edge effects beyond 11 pixels (a few percent where a tile edge cuts bright texture); a
  // tile copied to the wrong place would differ by the response itself.
  auto image = TexturedImage(1000, 700);
  std::unique_ptr<Response> tiled(ComputeHarrisResponseImage(*image));
  Response whole(1000, 700);
  ComputeHarrisResponse(*image, whole);
  double largest = 0, worst = 0;
  for (int y = 11; y <= 688; ++y)
    for (int x = 11; x <= 988; ++x) {
      largest = std::max(largest, std::fabs(double(whole.Row(y)[x])));
      worst = std::max(worst, std::fabs(double(whole.Row(y)[x]) - tiled->Row(y)[x]));
    }
  EXPECT_GT(largest, 1000);
  EXPECT_LT(worst, 0.05 * largest);
}

// A tile's response against the response written out from its definition with the same filters:
// the derivatives smoothed across, the tensor's products, each smoothed along the rows and down the
// columns, then sxx syy - sxy^2 - k (sxx + syy)^2 in double precision. Bit for bit, on widths that
// fill no whole vector, one that fills them exactly, and heights both odd and even.
TEST(HarrisResponse, TileResponseFollowsItsDefinitionBitForBit) {
  for (auto size : {std::pair{23, 22}, std::pair{37, 41}, std::pair{64, 30}, std::pair{101, 57}, std::pair{130, 23}}) {
    const int width = size.first, height = size.second;
    auto image = TexturedImage(width, height);
    Response gx(width, height), gy(width, height), gxy(width, height);
    DericheFilterGrey(*image, 1, 0, gx, 1.0);
    DericheFilterGrey(gx, 0, 1, gx, 1.0);
    DericheFilterGrey(*image, 0, 0, gy, 1.0);
    DericheFilterGrey(gy, 1, 1, gy, 1.0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const float a = gx.Row(y)[x], b = gy.Row(y)[x];
        gxy.Row(y)[x] = a * b;
        gx.Row(y)[x] = a * a;
        gy.Row(y)[x] = b * b;
      }
    for (Response* product : {&gx, &gy, &gxy}) {
      DericheFilterGrey(*product, 0, 0, *product, 1.0);
      DericheFilterGrey(*product, 0, 1, *product, 1.0);
    }
    Response response(width, height);
    ComputeHarrisResponse(*image, response);
    const double k = 0.04f;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double sxx = gx.Row(y)[x], syy = gy.Row(y)[x], sxy = gxy.Row(y)[x];
        const float expected = float(sxx * syy - sxy * sxy - k * (sxx + syy) * (sxx + syy));
        const float got = response.Row(y)[x];
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof(float)), 0) << width << " x " << height << " at " << x << ", " << y;
      }
  }
}

TEST(HarrisResponse, EveryTileIsItsOwnTileResponseBitForBit) {
  // Full tiles then narrower and shorter ones at the right and bottom (the last column of tiles 43
  // wide, the last row 26 high): a tile made in the work memory of a larger one before it must give
  // exactly what the tile gives alone, and every pixel outside the tiles' inner parts is zero.
  for (auto size : {std::pair{1023, 1006}, std::pair{533, 600}, std::pair{512, 512}}) {
    const int width = size.first, height = size.second;
    auto image = TexturedImage(width, height);
    std::unique_ptr<Response> tiled(ComputeHarrisResponseImage(*image));
    ASSERT_TRUE(tiled);
    Response expected(width, height, true);
    for (int ty = 0; ty + 22 <= height; ty += 490) {
      const int h = std::min(512, height - ty);
      for (int tx = 0; tx + 22 <= width; tx += 490) {
        const int w = std::min(512, width - tx);
        std::unique_ptr<CtbImage> tile(CropAsGrey(*image, tx, ty, w, h));
        ASSERT_TRUE(tile);
        Response alone(w, h);
        ComputeHarrisResponse(static_cast<const Grey8&>(*tile), alone);
        for (int y = 11; y < h - 11; ++y)
          for (int x = 11; x < w - 11; ++x) expected.Row(ty + y)[tx + x] = alone.Row(y)[x];
      }
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(tiled->Row(y)[x], expected.Row(y)[x]) << width << " x " << height << " at " << x << ", " << y;
  }
}

TEST(HarrisResponse, ImagesSmallerThanTwoMarginsHaveNoResponse) {
  for (auto size : {std::pair{21, 300}, std::pair{300, 21}}) {
    auto image = TexturedImage(size.first, size.second);
    std::unique_ptr<Response> response(ComputeHarrisResponseImage(*image));
    ASSERT_TRUE(response);
    for (int y = 0; y < size.second; ++y)
      for (int x = 0; x < size.first; ++x) ASSERT_EQ(response->Row(y)[x], 0.0f);
    CornerMap corners;
    int nextId = 0, radius = 5;
    DetectHarrisCorners(*image, 5, -1, 0, 1000000, radius, corners, nextId, true, true);
    EXPECT_TRUE(corners.empty());
  }
  // 23 rows make one row of tiles, each giving its row 11; 500 columns make one tile column.
  auto narrow = TexturedImage(500, 23);
  std::unique_ptr<Response> response(ComputeHarrisResponseImage(*narrow));
  EXPECT_NE(response->Row(11)[250], 0.0f);
}

TEST(HarrisResponse, SixteenBitAndColourSourcesReadAsGrey) {
  auto grey = TexturedImage(300, 200);
  Grey16 wide(*grey);                      // c x 257
  CtbImageT<CtbColor> colour(*grey);       // r = g = b
  std::unique_ptr<Response> fromGrey(ComputeHarrisResponseImage(*grey));
  std::unique_ptr<Response> fromWide(ComputeHarrisResponseImage(wide));
  std::unique_ptr<Response> fromColour(ComputeHarrisResponseImage(colour));
  // The response is of fourth degree in the intensities.
  const double scale = std::pow(257.0, 4);
  for (int y = 11; y < 189; y += 7)
    for (int x = 11; x < 289; x += 5) {
      const double g = fromGrey->Row(y)[x];
      EXPECT_NEAR(fromWide->Row(y)[x] / scale, g, 1e-3 * std::fabs(g) + 1e-2) << x << ", " << y;
      EXPECT_EQ(fromColour->Row(y)[x], fromGrey->Row(y)[x]);
    }
}

TEST(HarrisCropAsGrey, GreyCropsStayAndOtherTypesConvert) {
  auto grey = TexturedImage(50, 40);
  CtbImageT<CtbRGBA16> deep(*grey);
  CtbImageT<CtbGrayT<float>> real(50, 40, true);
  struct Case {
    const CtbImage* source;
    int expectedType;
  };
  const Case cases[] = {{grey.get(), kPixelGray8}, {&deep, kPixelGray16}, {&real, 0}};
  for (const Case& c : cases) {
    std::unique_ptr<CtbImage> crop(CropAsGrey(*c.source, 10, 5, 20, 15));
    if (c.expectedType == 0) {
      EXPECT_FALSE(crop);
      continue;
    }
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->GetPixelType(), c.expectedType);
    EXPECT_EQ(crop->GetWidth(), 20);
    EXPECT_EQ(crop->GetHeight(), 15);
  }
  std::unique_ptr<CtbImage> crop(CropAsGrey(*grey, 10, 5, 20, 15));
  EXPECT_EQ(static_cast<Grey8&>(*crop).Row(3)[4], grey->Row(8)[14]);
}

// ---- Detection on drawn shapes -----------------------------------------------------------------

struct Rectangle {
  int left, top, right, bottom;  // pixels covered: columns left to right - 1, rows top to bottom - 1
  unsigned char value;
};

std::unique_ptr<Grey8> DrawRectangles(int width, int height, unsigned char background,
                                      const std::vector<Rectangle>& rectangles) {
  auto image = std::make_unique<Grey8>(width, height);
  image->Fill(background);
  for (const Rectangle& r : rectangles)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) image->Row(y)[x] = r.value;
  return image;
}

// The corners of a drawn rectangle lie on the pixel boundaries, half a pixel before its first
// column and row and half a pixel before its end.
std::vector<CtbVect2<double>> CornersOf(const std::vector<Rectangle>& rectangles) {
  std::vector<CtbVect2<double>> corners;
  for (const Rectangle& r : rectangles) {
    corners.push_back({r.left - 0.5, r.top - 0.5});
    corners.push_back({r.right - 0.5, r.top - 0.5});
    corners.push_back({r.left - 0.5, r.bottom - 0.5});
    corners.push_back({r.right - 0.5, r.bottom - 0.5});
  }
  return corners;
}

double NearestDistance(const CtbVect2<double>& p, const CornerMap& corners) {
  double best = 1e300;
  for (const auto& [id, c] : corners) best = std::min(best, std::hypot(c.x - p.x, c.y - p.y));
  return best;
}

TEST(HarrisDetection, FindsEveryCornerOfDrawnRectanglesAndNothingElse) {
  // Rectangles on both sides of the tile seams at 501 (columns and rows).
  const std::vector<Rectangle> rectangles = {
      {60, 70, 160, 150, 220},  {300, 80, 420, 200, 30},   {470, 460, 560, 540, 200},
      {700, 120, 820, 260, 240}, {120, 600, 260, 720, 20}, {620, 650, 760, 760, 180},
  };
  auto image = DrawRectangles(900, 820, 110, rectangles);
  const std::vector<CtbVect2<double>> truth = CornersOf(rectangles);
  CornerMap corners;
  int nextId = 0, radius = 0;
  DetectHarrisCorners(*image, 24, 20, 10, 1000, radius, corners, nextId, false, false);
  ASSERT_EQ(corners.size(), truth.size());
  // The smoothed structure tensor puts the response peak of a right-angled corner inside the
  // shape, by the same amount along both edges (about 1.4 pixels here); the four peaks of a
  // rectangle are therefore centred on it.
  constexpr double kInwardBias = 1.4;
  for (const CtbVect2<double>& t : truth) {
    EXPECT_LT(NearestDistance(t, corners), std::sqrt(2.0) * kInwardBias + 0.1) << t.x << ", " << t.y;
  }
  for (const Rectangle& r : rectangles) {
    double sumX = 0, sumY = 0;
    int inside = 0;
    for (const auto& [id, c] : corners)
      if (c.x > r.left - 3 && c.x < r.right + 2 && c.y > r.top - 3 && c.y < r.bottom + 2) {
        sumX += c.x;
        sumY += c.y;
        ++inside;
        EXPECT_TRUE(c.x > r.left - 0.5 && c.x < r.right - 0.5 && c.y > r.top - 0.5 && c.y < r.bottom - 0.5);
      }
    ASSERT_EQ(inside, 4);
    EXPECT_NEAR(sumX / 4, (r.left + r.right - 1) / 2.0, 0.01);
    EXPECT_NEAR(sumY / 4, (r.top + r.bottom - 1) / 2.0, 0.01);
  }
}

TEST(HarrisDetection, FindsTheJunctionsOfACheckerboard) {
  constexpr int kSquare = 36, kOrigin = 40, kSquares = 9;
  auto image = std::make_unique<Grey8>(kOrigin * 2 + kSquare * kSquares, kOrigin * 2 + kSquare * kSquares);
  image->Fill(128);
  for (int j = 0; j < kSquares; ++j)
    for (int i = 0; i < kSquares; ++i)
      for (int y = 0; y < kSquare; ++y)
        for (int x = 0; x < kSquare; ++x)
          image->Row(kOrigin + j * kSquare + y)[kOrigin + i * kSquare + x] = (i + j) % 2 ? 30 : 225;
  CornerMap corners;
  int nextId = 0, radius = 8;
  // A fixed radius below half a square, as the corner-mask check detects.
  DetectHarrisCorners(*image, 5, -1, 0, 1000000, radius, corners, nextId, false, false);
  EXPECT_EQ(radius, 8);
  for (int j = 1; j < kSquares; ++j)
    for (int i = 1; i < kSquares; ++i) {
      const CtbVect2<double> junction(kOrigin + i * kSquare - 0.5, kOrigin + j * kSquare - 0.5);
      EXPECT_LT(NearestDistance(junction, corners), 1.0) << junction.x << ", " << junction.y;
    }
}

TEST(HarrisDetection, CornerSetsTakeConsecutiveIdsAndMeetTheirTargets) {
  auto image = TexturedImage(640, 480);
  CornerMap points, finePoints;
  int nextId = 500;
  DetectHarrisCornerSets(*image, 200, 300, 10, 100, 300, points, finePoints, nextId, true);
  ASSERT_FALSE(points.empty());
  ASSERT_FALSE(finePoints.empty());
  EXPECT_EQ(points.begin()->first, 500);
  EXPECT_EQ(points.rbegin()->first + 1, finePoints.begin()->first);
  EXPECT_EQ(finePoints.rbegin()->first + 1, nextId);
  EXPECT_EQ(int(points.size() + finePoints.size()), nextId - 500);
  EXPECT_LE(std::abs(100 * int(points.size()) / 200 - 100), 10) << points.size();
  EXPECT_LE(std::abs(100 * int(finePoints.size()) / 300 - 100), 10) << finePoints.size();
  for (const auto& [id, c] : points) {
    EXPECT_EQ(c.x, std::floor(c.x));
    EXPECT_GT(c.response, 1.0);
  }
}


// Fills every float a work memory holds (at the size given) with a value no detection would leave.
void Spoil(GreyFloatWork& work, int count, int width, int height) {
  ASSERT_TRUE(work.Reserve(count, width, height));
  for (int k = 0; k < count; ++k) {
    CtbGreyImageFloat image = work.Image(k, width, height);
    for (int y = 0; y < height; ++y) std::fill(image.Row(y), image.Row(y) + width, CtbGrayT<float>(-7.5e20f));
  }
}

void ExpectSameCorners(const CornerMap& expected, const CornerMap& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (auto e = expected.begin(), a = actual.begin(); e != expected.end(); ++e, ++a) {
    EXPECT_EQ(e->first, a->first);
    EXPECT_EQ(e->second.x, a->second.x);
    EXPECT_EQ(e->second.y, a->second.y);
    EXPECT_EQ(e->second.response, a->second.response);
  }
}

TEST(HarrisDetection, AWorkspaceKeptFromImageToImageFindsTheSameCorners) {
  // Sizes that grow and shrink, one tile and several, whatever the workspace held before.
  const std::pair<int, int> sizes[] = {{640, 480}, {1100, 530}, {300, 200}, {980, 1010}, {21, 40}, {512, 512}};
  HarrisWorkspace work;
  bool spoil = false;
  for (const auto& [w, h] : sizes) {
    auto image = TexturedImage(w, h);
    if (spoil) {
      Spoil(work.response, 1, 1200, 1100);
      Spoil(work.tiles, 4, 512, 512);
      Spoil(work.lanes, 3, 1200, 64);
    }
    spoil = !spoil;
    {
      CornerMap expected, actual;
      int radius = 0, radiusWith = 0, id = 10, idWith = 10;
      DetectHarrisCorners(*image, 400, 20, 200, 1000, radius, expected, id, false, false);
      DetectHarrisCorners(*image, 400, 20, 200, 1000, radiusWith, actual, idWith, false, false, &work);
      EXPECT_EQ(radius, radiusWith) << w << " x " << h;
      EXPECT_EQ(id, idWith) << w << " x " << h;
      ExpectSameCorners(expected, actual);
    }
    {
      CornerMap points, finePoints, pointsWith, finePointsWith;
      int id = 0, idWith = 0;
      DetectHarrisCornerSets(*image, 200, 300, 10, 100, 300, points, finePoints, id, true);
      DetectHarrisCornerSets(*image, 200, 300, 10, 100, 300, pointsWith, finePointsWith, idWith, true, &work);
      EXPECT_EQ(id, idWith) << w << " x " << h;
      ExpectSameCorners(points, pointsWith);
      ExpectSameCorners(finePoints, finePointsWith);
    }
  }
}

}  // namespace
