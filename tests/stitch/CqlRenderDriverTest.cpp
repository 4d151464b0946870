// The render driver's promises beyond geometry: tiles, crops, threads and orientation change nothing
// of what a pixel receives; stops end the render with every image given back.
#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CtbProcessor.h"
#include "core/CtbThreadPool.h"
#include "tests/stitch/RenderTestScene.h"

namespace {

using namespace rendertest;
using Colour = CtbImageT<CtbColor>;
using Mask = CtbImageT<CtbGrayT<unsigned char>>;

// A small sphere render request; the ring of views covers most of it.
void SetUpSphere(CqlRenderingData& request, int width = 360, int height = 180) {
  request.projection = CqlRenderingData::kSphere;
  request.width = width;
  request.height = height;
  request.channels = 3;
  request.bitsPerChannel = 8;
}

struct Render {
  std::unique_ptr<Colour> image;
  std::unique_ptr<Mask> mask;
  std::vector<int> progress;
  int questions = 0;
};

// What a render left: copies of its image and mask, and the progress and questions it reported.
Render Taken(const CqlRenderingData& request, const Computation& computation) {
  Render r;
  r.image.reset(static_cast<Colour*>(request.outputImage->Clone()));
  r.mask.reset(static_cast<Mask*>(request.maskImage->Clone()));
  r.progress = computation.progress;
  r.questions = computation.questions;
  return r;
}

// Renders the request (whole, or in tiles when tile sides are given) on a pool of `threads`.
Render RenderWith(CqlRenderingData& request, int threads, int tileWidth = 0, int tileHeight = 0) {
  CtbThreadPool::Instance().SetThreadCount(threads);
  Computation computation;
  Scene scene;
  AddRing(scene, computation);
  request.CreateOutputImage(true);
  const bool done = tileWidth > 0 ? computation.RenderInTiles(scene.mosaic, request, tileWidth, tileHeight, nullptr, false)
                                  : computation.RenderAndFilter(scene.mosaic, request, nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(computation.Outstanding(), 0);
  CtbThreadPool::Instance().SetThreadCount(0);
  return Taken(request, computation);
}

template <class P>
bool SamePixels(const CtbImageT<P>& a, const CtbImageT<P>& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), sizeof(P) * a.GetWidth()) != 0) return false;
  return true;
}

TEST(RenderDriver, AllCoresGiveTheOneThreadImageAndReports) {
  CqlRenderingData one, all;
  SetUpSphere(one);
  SetUpSphere(all);
  const Render a = RenderWith(one, 1), b = RenderWith(all, 8);
  EXPECT_TRUE(SamePixels(*a.image, *b.image));
  EXPECT_TRUE(SamePixels(*a.mask, *b.mask));
  EXPECT_EQ(a.progress, b.progress);
  EXPECT_EQ(a.questions, b.questions);
}

TEST(RenderDriver, TilesGiveTheWholeImage) {
  CqlRenderingData whole, tiled;
  SetUpSphere(whole);
  SetUpSphere(tiled);
  const Render a = RenderWith(whole, 4), b = RenderWith(tiled, 4, 100, 60);
  EXPECT_TRUE(SamePixels(*a.image, *b.image));
  EXPECT_TRUE(SamePixels(*a.mask, *b.mask));
}

// A render whose sums would take more than one stripe's budget (32 MB) is accumulated in stripes of
// rows; it gives what tiles of a single stripe each give, on one thread and on all.
TEST(RenderDriver, ARenderLargerThanAStripeGivesTheTiledImage) {
  CqlRenderingData whole, single, tiled;
  SetUpSphere(whole, 2400, 1200);
  SetUpSphere(single, 2400, 1200);
  SetUpSphere(tiled, 2400, 1200);
  const Render a = RenderWith(whole, 8), b = RenderWith(single, 1), c = RenderWith(tiled, 8, 400, 400);
  EXPECT_TRUE(SamePixels(*a.image, *c.image));
  EXPECT_TRUE(SamePixels(*a.mask, *c.mask));
  EXPECT_TRUE(SamePixels(*a.image, *b.image));
  EXPECT_EQ(a.progress, b.progress);
  EXPECT_EQ(a.questions, b.questions);
}

// A colour shot of layer mode 0 without mask adds its samples through a path of its own; a mask that
// hides nothing sends the same samples through the general one. Both give the same bytes and reports,
// whole blocks, blocks at the photos' edges, odd sizes and crops off the block grid alike; and so does
// the plain path with vector instructions switched off.
struct PlainPathCase {
  const char* name;
  int projection;
  int width, height;
  int cropX, cropY, cropWidth, cropHeight;  // cropWidth 0: no crop
  int orientation;
};

void PrintTo(const PlainPathCase& c, std::ostream* out) { *out << c.name; }

class RenderPlainPathTest : public ::testing::TestWithParam<PlainPathCase> {};

TEST_P(RenderPlainPathTest, GivesTheBytesOfTheGeneralPath) {
  const PlainPathCase& c = GetParam();
  const int simd = GetSimdLevel();
  const auto render = [&](bool clearMasks, int threads, bool vectors = true) {
    SetSimdLevel(vectors ? simd : 0);
    CqlRenderingData request;
    SetUpSphere(request, c.width, c.height);
    request.projection = c.projection;
    if (c.cropWidth > 0) {
      request.cropFlag = true;
      request.cropX = c.cropX;
      request.cropY = c.cropY;
      request.cropWidth = c.cropWidth;
      request.cropHeight = c.cropHeight;
    }
    request.orientation = c.orientation;
    CtbThreadPool::Instance().SetThreadCount(threads);
    Computation computation;
    Scene scene;
    AddRing(scene, computation, 203, 151);
    if (clearMasks)
      for (const auto [id, shot] : scene.mosaic) {
        (void)shot;
        auto mask = std::make_unique<Mask>(scene.mosaic.GetImageWidth(id), scene.mosaic.GetImageHeight(id), true);
        computation.SetShotMask(id, std::move(mask));
      }
    request.CreateOutputImage(true);
    EXPECT_TRUE(computation.RenderAndFilter(scene.mosaic, request, nullptr));
    CtbThreadPool::Instance().SetThreadCount(0);
    SetSimdLevel(simd);
    return Taken(request, computation);
  };
  const Render plain = render(false, 8), plainOne = render(false, 1), general = render(true, 1);
  // Without vector instructions the plain path's rows and the normalisation go pixel by pixel.
  const Render scalar = render(false, 1, false);
  EXPECT_TRUE(SamePixels(*plain.image, *scalar.image));
  EXPECT_TRUE(SamePixels(*plain.mask, *scalar.mask));
  EXPECT_EQ(plain.progress, scalar.progress);
  EXPECT_TRUE(SamePixels(*plain.image, *general.image));
  EXPECT_TRUE(SamePixels(*plain.mask, *general.mask));
  EXPECT_EQ(plain.progress, general.progress);
  EXPECT_EQ(plain.questions, general.questions);
  EXPECT_TRUE(SamePixels(*plain.image, *plainOne.image));
  EXPECT_TRUE(SamePixels(*plain.mask, *plainOne.mask));
  EXPECT_EQ(plain.progress, plainOne.progress);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RenderPlainPathTest,
    ::testing::Values(PlainPathCase{"Sphere", CqlRenderingData::kSphere, 360, 180, 0, 0, 0, 0, 0},
                      PlainPathCase{"OddSphere", CqlRenderingData::kSphere, 367, 183, 0, 0, 0, 0, 0},
                      PlainPathCase{"Cylinder", CqlRenderingData::kCylinder, 341, 157, 0, 0, 0, 0, 0},
                      PlainPathCase{"OffGridCrop", CqlRenderingData::kSphere, 400, 200, 33, 47, 101, 63, 0},
                      PlainPathCase{"TinyCrop", CqlRenderingData::kSphere, 400, 200, 121, 83, 3, 2, 0},
                      PlainPathCase{"TurnedCrop", CqlRenderingData::kSphere, 400, 200, 13, 27, 257, 111, 5},
                      PlainPathCase{"MirroredCrop", CqlRenderingData::kSphere, 400, 200, 7, 9, 203, 97, 6}),
    [](const ::testing::TestParamInfo<PlainPathCase>& info) { return std::string(info.param.name); });

// The destination of pixel (lx, ly) of a w x h frame under each orientation code.
void Oriented(int code, int lx, int ly, int w, int h, int& column, int& row) {
  const int table[9][2][3] = {
      // column = a * lx + b * ly + c with (a, b, c) in terms of w - 1 and h - 1 below
      {{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {-1, 0, 1}}, {{0, -1, 2}, {-1, 0, 1}},
      {{-1, 0, 1}, {0, -1, 2}}, {{0, -1, 2}, {1, 0, 0}}, {{0, 1, 0}, {1, 0, 0}},
      {{-1, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, -1, 2}}, {{-1, 0, 1}, {0, -1, 2}}};
  const auto offset = [&](int k) { return k == 1 ? w - 1 : k == 2 ? h - 1 : 0; };
  column = table[code][0][0] * lx + table[code][0][1] * ly + offset(table[code][0][2]);
  row = table[code][1][0] * lx + table[code][1][1] * ly + offset(table[code][1][2]);
}

class RenderCropTest : public ::testing::TestWithParam<int> {};

TEST_P(RenderCropTest, AnOffGridCropIsTheWholeImagesRectangleTurnedWithinIt) {
  const int code = GetParam();
  const int cx = 33, cy = 17, cw = 150, ch = 70;
  CqlRenderingData whole;
  SetUpSphere(whole);
  const Render a = RenderWith(whole, 4);
  for (int tiles = 0; tiles < 2; ++tiles) {
    CqlRenderingData cropped;
    SetUpSphere(cropped);
    cropped.cropFlag = true;
    cropped.cropX = cx;
    cropped.cropY = cy;
    cropped.cropWidth = cw;
    cropped.cropHeight = ch;
    cropped.orientation = code;
    // Tiles of 40 x 40 from the grid line left of the crop: without sizing the grid from there, the
    // last columns of the crop would be left out.
    const Render b = tiles ? RenderWith(cropped, 4, 40, 40) : RenderWith(cropped, 4);
    const bool transposed = code == 1 || code == 2 || code == 4 || code == 5;
    ASSERT_EQ(b.image->GetWidth(), transposed ? ch : cw);
    ASSERT_EQ(b.image->GetHeight(), transposed ? cw : ch);
    long differing = 0;
    for (int ly = 0; ly < ch; ++ly) {
      for (int lx = 0; lx < cw; ++lx) {
        int column = 0, row = 0;
        Oriented(code, lx, ly, cw, ch, column, row);
        if (!(b.image->Row(row)[column] == a.image->Row(cy + ly)[cx + lx])) ++differing;
        if (b.mask->Row(row)[column] != a.mask->Row(cy + ly)[cx + lx]) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << (tiles ? "tiled" : "whole");
  }
}

INSTANTIATE_TEST_SUITE_P(Orientations, RenderCropTest, ::testing::Range(0, 9),
                         [](const ::testing::TestParamInfo<int>& info) { return "Code" + std::to_string(info.param); });

class RenderStopTest : public ::testing::TestWithParam<int> {};

TEST_P(RenderStopTest, AStopFailsTheRenderGivesEveryImageBackAndIsNotAskedAgain) {
  for (int threads : {1, 8}) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    Computation computation(GetParam());
    Scene scene;
    AddRing(scene, computation);
    CqlRenderingData request;
    SetUpSphere(request);
    request.CreateOutputImage(true);
    EXPECT_FALSE(computation.RenderAndFilter(scene.mosaic, request, nullptr)) << threads;
    EXPECT_EQ(computation.Outstanding(), 0);
    EXPECT_EQ(computation.imageAcquires, computation.imageReleases);
    EXPECT_FALSE(computation.AskedAfterStop());
    EXPECT_EQ(computation.questions, GetParam());
  }
  CtbThreadPool::Instance().SetThreadCount(0);
}

// Early (a shot's first question), in the middle of the warping, and in the normalisation.
INSTANTIATE_TEST_SUITE_P(AtQuestion, RenderStopTest, ::testing::Values(1, 2, 40, 700),
                         [](const ::testing::TestParamInfo<int>& info) { return "Q" + std::to_string(info.param); });

// A view that covers a few columns of blocks in the middle of a wide output (columns 7 to 10 of
// 18): each column of blocks left of it asks its one question before any pixel is reported, each
// one right of it after the last pixel, before the end of the warping's question and the
// normalisation's (one for each of the output's 360 columns); the same on one thread and on all.
TEST(RenderDriver, ColumnsOfBlocksOutsideAShotAskTheirQuestionsInPlace) {
  class Logging : public Computation {
  public:
    bool ContinueProcess() override {
      progressAtQuestion.push_back(totalProgress);
      return Computation::ContinueProcess();
    }
    std::vector<long long> progressAtQuestion;
  };
  std::vector<long long> oneThread;
  for (int threads : {1, 8}) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    Logging computation;
    Scene scene;
    testsupport::SceneCamera view;
    view.WithSize(200, 150).WithTurn(0, 0, 0);
    view.focal = 170;  // about 61 degrees wide: output columns 150 to 210 of 360
    scene.Add(1, view, computation);
    CqlRenderingData request;
    SetUpSphere(request);
    request.CreateOutputImage(true);
    ASSERT_TRUE(computation.RenderAndFilter(scene.mosaic, request, nullptr));
    const std::vector<long long>& q = computation.progressAtQuestion;
    const long long total = computation.totalProgress;
    ASSERT_GT(total, 60 * 60);
    ASSERT_GT(q.size(), size_t(1 + 18 + 1 + 360));
    // Questions asked before the first pixel: the shot's own and one for each column left of it.
    const auto firstReport = std::find_if(q.begin(), q.end(), [](long long p) { return p > 0; });
    const long long leading = firstReport - q.begin();
    EXPECT_GE(leading, 1 + 6) << threads;
    EXPECT_LE(leading, 1 + 7) << threads;
    // Questions from the last pixel's on, before the normalisation: the last pixel column's and its
    // column of blocks', one for each column right of the view, and the end of the warping's.
    const auto lastReport = std::find_if(q.rbegin(), q.rend(), [&](long long p) { return p < total; });
    const long long trailing = (lastReport - q.rbegin()) - 360;
    EXPECT_GE(trailing, 2 + 6 + 1) << threads;
    EXPECT_LE(trailing, 2 + 7 + 1) << threads;
    if (threads == 1) oneThread = q;
    else EXPECT_EQ(q, oneThread);
  }
  CtbThreadPool::Instance().SetThreadCount(0);
}

TEST(RenderDriver, AShotWithoutItsImageFailsTheRenderCleanly) {
  Computation computation;
  Scene scene;
  AddRing(scene, computation);
  computation.FailShot(12);
  CqlRenderingData request;
  SetUpSphere(request);
  request.CreateOutputImage(true);
  EXPECT_FALSE(computation.RenderAndFilter(scene.mosaic, request, nullptr));
  EXPECT_EQ(computation.Outstanding(), 0);
}

TEST(RenderDriver, CountingRendersNothingAndReadsNoImage) {
  Computation computation;
  Scene scene;
  AddRing(scene, computation);
  CqlRenderingData request;
  SetUpSphere(request);
  int counter = 0;
  EXPECT_TRUE(computation.RenderAndFilter(scene.mosaic, request, &counter));
  EXPECT_GT(counter, 360 * 180 / 2);
  EXPECT_EQ(computation.imageAcquires, 0);
  EXPECT_EQ(request.outputImage, nullptr);
}

TEST(RenderDriver, AnUnknownBlockModeRendersNothingAndSucceeds) {
  Computation computation;
  Scene scene;
  AddRing(scene, computation);
  CqlRenderingData request;
  SetUpSphere(request);
  request.blockMode = 2;
  request.CreateOutputImage(true);
  EXPECT_TRUE(computation.RenderAndFilter(scene.mosaic, request, nullptr));
  EXPECT_EQ(computation.imageAcquires, 0);
  for (int y = 0; y < request.maskImage->GetHeight(); ++y)
    for (int x = 0; x < request.maskImage->GetWidth(); ++x) ASSERT_EQ(static_cast<Mask*>(request.maskImage)->Row(y)[x], 0);
}

}  // namespace
