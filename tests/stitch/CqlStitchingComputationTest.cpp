// The computation frame: dispatch by projection, sharpening, tiling and the pyramid level count.
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/CtbThreadPool.h"
#include "image/CtbImageFilterer.h"
#include "tests/stitch/RenderTestScene.h"
#include "tests/support/RecordingProgress.h"

namespace {

using namespace rendertest;

// One shot, number 1, of 160 x 120 pixels at a focal length of 140. The computation is declared
// before the scene and so outlives it on destruction.
struct SmallScene {
  Computation computation;
  Scene scene;
  SmallScene() {
    testsupport::SceneCamera view;
    view.WithSize(160, 120);
    view.focal = 140;
    scene.Add(1, view, computation);
  }
};

// Fills in the size and a camera that looks through the middle of the output. It creates no image,
// so a test that renders calls CreateOutputImage afterwards, once the size and any other settings
// are in place.
void SetUpRequest(CqlRenderingData& request, int projection, int width = 200, int height = 100) {
  request.projection = projection;
  request.width = width;
  request.height = height;
  request.camera.focal = 150;
  request.camera.principalX = width / 2.0;
  request.camera.principalY = height / 2.0;
}

TEST(StitchingComputation, UnknownProjectionsAreDeclined) {
  for (int projection : {0, 5}) {
    SmallScene s;
    CqlRenderingData request;
    SetUpRequest(request, projection);
    request.CreateOutputImage(true);
    // A value no size can have, so that a declined call that still wrote its result would show.
    int width = -7, height = -7;
    EXPECT_FALSE(s.computation.RenderAndFilter(s.scene.mosaic, request, nullptr));
    EXPECT_FALSE(s.computation.RenderInTiles(s.scene.mosaic, request, 40, 40, nullptr, false));
    EXPECT_FALSE(s.computation.PrepareDeformationByProjection(s.scene.mosaic, request, {}));
    EXPECT_FALSE(s.computation.GetNativeOutputSize(s.scene.mosaic, request, width, height));
    EXPECT_EQ(width, -7);
    // The refusal comes before any source image is fetched.
    EXPECT_EQ(s.computation.imageAcquires, 0);
  }
}

TEST(StitchingComputation, DeformationOffPreparesNothing) {
  SmallScene s;
  CqlRenderingData request;
  SetUpRequest(request, CqlRenderingData::kSphere);
  request.deformationOff = 1;
  CqlMarkerLists markers;
  markers[1].push_back({5, CtbVect2<double>(10, 10)});
  // Switched off counts as success with nothing to do: the result is true, and the marker given
  // does not even reach the observations.
  EXPECT_TRUE(s.computation.PrepareDeformationByProjection(s.scene.mosaic, request, markers));
  EXPECT_TRUE(request.observations.empty());
  EXPECT_TRUE(request.meshes.empty());
}

TEST(StitchingComputation, TheNativeSizeGivesAboutOneSourcePixelPerOutputPixel) {
  SmallScene s;
  CqlRenderingData request;
  SetUpRequest(request, CqlRenderingData::kSphere, 1000, 500);
  int width = 0, height = 0;
  ASSERT_TRUE(s.computation.GetNativeOutputSize(s.scene.mosaic, request, width, height));
  // A turn of 2 pi at 140 pixels a radian.
  EXPECT_NEAR(width, 2 * kPi * 140, 2);
  // Half a turn from pole to pole, 439.8 pixels. The size follows the shot's focal length of 140
  // and neither the request's 150, which would give a width of 942, nor its 1000 x 500.
  EXPECT_NEAR(height, kPi * 140, 2);
}

// The sum of absolute differences between two colour images.
long Difference(const CtbImage& a, const CtbImage& b) {
  // Both images must be 8-bit colour, as the casts are not checked, and b must be at least as
  // large as a, whose sides bound the loops.
  const auto& p = static_cast<const CtbImageT<CtbColor>&>(a);
  const auto& q = static_cast<const CtbImageT<CtbColor>&>(b);
  long sum = 0;
  for (int y = 0; y < p.GetHeight(); ++y)
    for (int x = 0; x < p.GetWidth(); ++x)
      sum += std::abs(p.Row(y)[x].red - q.Row(y)[x].red) + std::abs(p.Row(y)[x].green - q.Row(y)[x].green);
  return sum;
}

TEST(StitchingComputation, SharpeningFollowsTheLevel) {
  SmallScene s;
  CqlRenderingData plain;
  SetUpRequest(plain, CqlRenderingData::kPlane);
  plain.CreateOutputImage(false);
  ASSERT_TRUE(s.computation.RenderAndFilter(s.scene.mosaic, plain, nullptr));
  for (int level = 1; level <= 3; ++level) {
    CqlRenderingData sharpened;
    SetUpRequest(sharpened, CqlRenderingData::kPlane);
    sharpened.sharpenLevel = level;
    sharpened.CreateOutputImage(false);
    ASSERT_TRUE(s.computation.RenderAndFilter(s.scene.mosaic, sharpened, nullptr));
    // The output has 20000 pixels, so 1000 is a mean of 0.05 grey levels a pixel: a low bar that
    // tells a sharpened picture from an untouched one, not one level from another.
    EXPECT_GT(Difference(*plain.outputImage, *sharpened.outputImage), 1000) << level;
    // A tile is not sharpened on its own.
    CqlRenderingData tile;
    SetUpRequest(tile, CqlRenderingData::kPlane);
    tile.sharpenLevel = level;
    tile.tileFlag = true;
    // The tile spans the whole 200 x 100 output, so without sharpening it has to equal the plain
    // render exactly.
    tile.tileWidth = 200;
    tile.tileHeight = 100;
    tile.CreateOutputImage(false);
    ASSERT_TRUE(s.computation.RenderAndFilter(s.scene.mosaic, tile, nullptr));
    EXPECT_EQ(Difference(*plain.outputImage, *tile.outputImage), 0) << level;
  }
  // Levels end at 3, and a picture of one channel is refused at any level tried here; both are
  // reported as false.
  plain.sharpenLevel = 4;
  EXPECT_FALSE(s.computation.ApplySharpen(plain, nullptr));
  CqlRenderingData grey;
  SetUpRequest(grey, CqlRenderingData::kPlane);
  grey.channels = 1;
  grey.sharpenLevel = 1;
  grey.CreateOutputImage(false);
  EXPECT_FALSE(s.computation.ApplySharpen(grey, nullptr));
}

TEST(StitchingComputation, ACountedSharpeningPredictsTheBands) {
  SmallScene s;
  CqlRenderingData request;
  SetUpRequest(request, CqlRenderingData::kPlane, 1000, 500);
  request.sharpenLevel = 2;
  request.CreateOutputImage(false);
  // The prediction divides in whole numbers: the 100 rows left after two bands of 200 add nothing,
  // and the count is 2000, not 2500.
  int counter = 0;
  EXPECT_TRUE(s.computation.ApplySharpen(request, &counter));
  // Bands of 200000 / 1000 = 200 rows: 500 / 200 = 2 bands of the width.
  EXPECT_EQ(counter, 1000 * 2);
}

// A noisy colour picture: sharpening changes nearly every pixel of it.
std::unique_ptr<CtbImageT<CtbColor>> NoisyPicture(int width, int height) {
  auto image = std::make_unique<CtbImageT<CtbColor>>(width, height);
  uint32_t state = 99;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps, which keeps the sequence defined, and the fixed start value
      // gives the same picture on every run.
      state = state * 1664525u + 1013904223u;
      // Red is a ramp along x plus 0 to 15 of noise, green a ramp down the rows, blue pure noise.
      // The casts keep the low 8 bits, so red at x = 250 with noise 15 is 265 - 256 = 9.
      image->Row(y)[x] = CtbColor(uint8_t(x + (state >> 28)), uint8_t(y * 3), uint8_t(state >> 24));
    }
  return image;
}

bool SamePixels(const CtbImageT<CtbColor>& a, const CtbImageT<CtbColor>& b) {
  // Compares row by row and only the bytes of the pixels; both images must have the same size.
  for (int y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), size_t(a.GetWidth()) * sizeof(CtbColor)) != 0) return false;
  return true;
}

// The picture's size, the pool's thread count and the number of the stop question answered with a
// stop, -1 for none.
struct SharpenCase {
  const char* name;
  int width, height, threads, stopAt;
};

class SharpenOverAllCores : public testing::TestWithParam<SharpenCase> {};

// The sharpening runs its bands over all cores and still gives the filterer's one-thread picture,
// reports and stop, bit for bit: whole bands, a short last band, an empty last band, a stop.
TEST_P(SharpenOverAllCores, GivesTheOneThreadPictureReportsAndStop) {
  const SharpenCase& c = GetParam();
  CtbThreadPool& pool = CtbThreadPool::Instance();
  // The pool is shared by the whole process, so the count set here has to be undone before the
  // test ends.
  pool.SetThreadCount(c.threads);
  const std::unique_ptr<CtbImageT<CtbColor>> original = NoisyPicture(c.width, c.height);

  Computation computation(c.stopAt);
  // A copy, because the sharpening works in place; the one-thread run below needs the same
  // untouched starting picture. The request only borrows it.
  const std::unique_ptr<CtbImageT<CtbColor>> picture(original->Clone());
  CqlRenderingData request(picture.get());
  SetUpRequest(request, CqlRenderingData::kPlane, c.width, c.height);
  request.sharpenLevel = 3;
  const bool finished = computation.ApplySharpen(request, nullptr);

  // Joins the plain filterer with the same recorder that the computation has, so that progress and
  // stop questions of both runs can be compared one to one.
  struct OneThread : CtbImageFilterer<CtbColor>, testsupport::RecordingProgress {
    using RecordingProgress::RecordingProgress;
  } oneThread(c.stopAt);
  std::unique_ptr<CtbImage> expected(original->Clone());
  // The 0.8 and 1.5 have to match what ApplySharpen uses at level 3, or the pictures differ.
  const bool expectedFinished =
      oneThread.FilterInBands(static_cast<CtbImageT<CtbColor>&>(*expected), 0.8f, 1.5f);
  // Back to all cores for the tests that follow.
  pool.SetThreadCount(0);

  EXPECT_EQ(finished, expectedFinished);
  EXPECT_EQ(computation.progress, oneThread.progress);
  EXPECT_EQ(computation.questions, oneThread.questions);
  EXPECT_TRUE(SamePixels(*picture, static_cast<CtbImageT<CtbColor>&>(*expected)));
  // Guards against two runs that agree because neither did anything. It holds for the stopped case
  // too: what was sharpened before the stop stays in the picture.
  EXPECT_FALSE(SamePixels(*picture, *original));
}

// A band has 200000 / width rows. At a width of 1000 that is 200: 530 rows make bands of 200, 200
// and 130, and 600 rows make three full ones with nothing left for the last. At a width of 300 it
// is 666, so 40 rows fit in one.
INSTANTIATE_TEST_SUITE_P(
    Bands, SharpenOverAllCores,
    testing::Values(SharpenCase{"ShortLastBand", 1000, 530, 4, -1}, SharpenCase{"EmptyLastBand", 1000, 600, 4, -1},
                    SharpenCase{"OneBand", 300, 40, 4, -1}, SharpenCase{"OneThread", 1000, 530, 1, -1},
                    SharpenCase{"StoppedAtTheSecondBand", 1000, 530, 4, 2}),
    [](const testing::TestParamInfo<SharpenCase>& info) { return std::string(info.param.name); });

TEST(StitchingComputation, TileSidesAreBroughtToTheBlockGrid) {
  // Sides go to the nearest multiple of 20, at least 20, and the tile counts are rounded up: a
  // height of 45 becomes 40, and 100 / 40 = 2.5 takes 3 rows.
  struct Case {
    int w, h, expectedColumns, expectedRows;
  };
  // 200 x 100 output: sides 0 give 20, 29 gives 20, 31 gives 40, 5 gives 20.
  for (const Case& c : {Case{0, 0, 10, 5}, Case{29, 31, 10, 3}, Case{5, 45, 10, 3}}) {
    SmallScene s;
    CqlRenderingData request;
    SetUpRequest(request, CqlRenderingData::kSphere);
    request.CreateOutputImage(true);
    ASSERT_TRUE(s.computation.RenderInTiles(s.scene.mosaic, request, c.w, c.h, nullptr, false));
    // Each tile asks once whether the shot's image is at hand.
    EXPECT_EQ(s.computation.readyQuestions, c.expectedColumns * c.expectedRows) << c.w << "x" << c.h;
  }
}

TEST(StitchingComputation, ASampledCountRendersEveryFifthTileOfFiftyAndScalesUp) {
  SmallScene s;
  CqlRenderingData request;
  SetUpRequest(request, CqlRenderingData::kSphere);
  // No output image is created: a call that only counts does without one.
  int counter = 0;
  ASSERT_TRUE(s.computation.RenderInTiles(s.scene.mosaic, request, 20, 20, &counter, true));
  // 50 tiles: the 1st, 6th, 11th ... are counted, and the count scaled by 5.
  EXPECT_EQ(s.computation.readyQuestions, 10);
  EXPECT_EQ(counter % 5, 0);

  // 100 x 40 pixels make 5 x 2 = 10 tiles. So few are not sampled: all 10 are visited, as many as
  // were taken from the 50 above.
  SmallScene few;
  CqlRenderingData small;
  SetUpRequest(small, CqlRenderingData::kSphere, 100, 40);
  ASSERT_TRUE(few.computation.RenderInTiles(few.scene.mosaic, small, 20, 20, &counter, true));
  EXPECT_EQ(few.computation.readyQuestions, 10);
}

// The count that a sampled tiling gives for a plane render of width x height output pixels at the
// focal length given, in square tiles of `tile` pixels.
int SampledPlaneCount(int width, int height, double focal, int tile) {
  SmallScene s;
  CqlRenderingData request;
  SetUpRequest(request, CqlRenderingData::kPlane, width, height);
  // Must follow SetUpRequest, which sets the focal length to 150.
  request.camera.focal = focal;
  int counter = 0;
  EXPECT_TRUE(s.computation.RenderInTiles(s.scene.mosaic, request, tile, tile, &counter, true))
      << width << "x" << height;
  return counter;
}

// The full output has 3,072,000,000 pixels against a largest int of 2,147,483,647. The sampled
// fifth, about 614 million, still fits, so it is the scaling by 5 that passes the limit.
TEST(StitchingComputation, TheSampledCountOfARenderLargerThanAnIntCountsIsTheLargestInt) {
  // 64000 x 48000 output pixels seen through the shot's own field of view, every one of them work:
  // the count of the sampled tiles scaled up to all of them passes the largest int, and is given
  // back as that, never wrapped into a negative count.
  EXPECT_EQ(SampledPlaneCount(64000, 48000, 140.0 * 400, 2000), INT_MAX);
  // A count that fits is the sampled count scaled up, as before.
  const int fits = SampledPlaneCount(6400, 4800, 140.0 * 40, 200);
  EXPECT_GT(fits, 6400 * 4800 / 2);
  // Sampling may overshoot a little: 32 x 24 = 768 tiles give 154 sampled ones, and 154 * 5 = 770
  // tiles of 40000 pixels are 30.8 million against an area of 30.72 million. The tenth on top
  // leaves room for that.
  EXPECT_LE(fits, 6400 * 4800 + 6400 * 4800 / 10);
}

TEST(StitchingComputation, AnAreaWithoutPixelsRendersNoTileAndKeepsTheCounter) {
  SmallScene s;
  CqlRenderingData request;
  SetUpRequest(request, CqlRenderingData::kSphere);
  request.cropFlag = true;
  request.cropWidth = 0;
  request.cropHeight = 30;
  // An empty area is a success that leaves the counter as it was instead of setting it to 0, so a
  // caller has to give it a starting value.
  int counter = 123;
  EXPECT_TRUE(s.computation.RenderInTiles(s.scene.mosaic, request, 20, 20, &counter, true));
  EXPECT_EQ(counter, 123);
  EXPECT_EQ(s.computation.readyQuestions, 0);
}

TEST(StitchingComputation, ACubeFaceRenderRestoresTheRequest) {
  for (int face : {1, 2, 3, 4, 5, 6, 7, 8}) {
    SmallScene s;
    CqlRenderingData request;
    SetUpRequest(request, CqlRenderingData::kCube, 100, 100);
    request.cubeFace = face;
    testsupport::SceneCamera look;
    look.WithTurn(12.5, -3.25, 1.125);
    look.Rotation().CopyTo(request.camera.rotation);
    // Uneven angles and an uneven focal length, because the comparison below is exact: a camera
    // altered for the face has to come back from a saved copy, as undoing the turn by arithmetic
    // could leave rounding errors.
    request.camera.focal = 123.456789;
    const CtbCameraParameters before = request.camera;
    request.CreateOutputImage(true);
    EXPECT_TRUE(s.computation.RenderAndFilter(s.scene.mosaic, request, nullptr));
    EXPECT_EQ(request.camera, before) << face;
  }
}

TEST(StitchingComputation, PyramidLevelsGrowWithTheArea) {
  struct Case {
    int w, h, levels;
  };
  // Each level's largest area is four times the one before and still belongs to that level:
  // 240000, 960000, 3840000, 15360000 and 61440000 pixels for 1 to 5. So 8000 x 7680 gives 5, and
  // one more column gives 6. An area of zero or less also gives 6.
  for (const Case& c : {Case{640, 480, 2}, Case{400, 600, 1}, Case{0, 100, 6}, Case{1, 1, 1}, Case{800, 1200, 2},
                        Case{1600, 2400, 3}, Case{4000, 3840, 4}, Case{8000, 7680, 5}, Case{8001, 7680, 6},
                        Case{-5, 10, 6}}) {
    EXPECT_EQ(CqlStitchingComputationBasic::ComputePyramidLevelCount(c.w, c.h), c.levels) << c.w << "x" << c.h;
  }
}

}  // namespace
