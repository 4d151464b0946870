// The render's accumulation buffers are kept from one render to the next and handed over uncleared:
// whatever the same computation rendered before (another size, fewer shots, other channels, another
// projection, a stopped render), a render gives exactly what a fresh computation gives. The buffers
// shrink when a much smaller render follows and go on request.
#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CtbThreadPool.h"
#include "tests/stitch/RenderTestScene.h"

namespace {

using namespace rendertest;

// One render: projection, size, output depth, an optional crop, tiles, the ring's views kept.
struct Step {
  int projection = CqlRenderingData::kSphere;
  int width = 360, height = 180;
  int channels = 3, bits = 8;
  int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
  int tileSide = 0;
  int blockMode = 0;
  std::vector<int> views;  // empty: all eight
};

// A computation whose progress sink can be told to stop at its n-th question from now on.
class StoppingComputation : public Computation {
public:
  bool ContinueProcess() override {
    const bool goOn = Computation::ContinueProcess();
    if (stopAt_ > 0 && ++asked_ >= stopAt_) return false;
    return goOn;
  }
  void StopAt(int question) {
    stopAt_ = question;
    asked_ = 0;
  }

private:
  int stopAt_ = -1;
  int asked_ = 0;
};

struct Output {
  std::unique_ptr<CtbImage> image;
  std::unique_ptr<CtbImage> mask;
};

void FillRequest(const Step& step, CqlRenderingData& request) {
  request.projection = step.projection;
  request.width = step.width;
  request.height = step.height;
  request.channels = step.channels;
  request.bitsPerChannel = step.bits;
  request.blockMode = step.blockMode;
  if (step.cropWidth > 0) {
    request.cropFlag = true;
    request.cropX = step.cropX;
    request.cropY = step.cropY;
    request.cropWidth = step.cropWidth;
    request.cropHeight = step.cropHeight;
  }
  if (step.projection == CqlRenderingData::kPlane) {
    request.camera.principalX = step.width / 2.0;
    request.camera.principalY = step.height / 2.0;
    request.camera.focal = 300;
    testsupport::SceneCamera look;
    look.WithTurn(40, 10, 5);
    look.Rotation().CopyTo(request.camera.rotation);
  }
  request.CreateOutputImage(true);
}

// Six views around the horizon, one up and one down (the render tests' ring at half the size),
// made once: rendering the world into them costs more than the renders here.
struct Ring {
  Computation source;
  Scene scene;
  Ring() { AddRing(scene, source, 200, 150, false); }
};
const Ring& TheRing() {
  static const Ring* ring = new Ring;
  return *ring;
}

// The ring, less the views the step leaves out, with copies of its images.
void BuildScene(const Step& step, Scene& scene, Computation& computation) {
  Ring& ring = const_cast<Ring&>(TheRing());
  for (size_t k = 0; k < ring.scene.views.size(); ++k) {
    const int id = 10 + int(k);
    if (!step.views.empty() && std::find(step.views.begin(), step.views.end(), id) == step.views.end()) continue;
    const testsupport::SceneCamera& view = ring.scene.views[k];
    CtbImage* image = ring.source.AcquireShotImage(id, 0);
    computation.SetShotImage(id, std::unique_ptr<CtbImage>(image->Clone()));
    ring.source.ReleaseShotImage(image);
    scene.views.push_back(view);
    scene.mosaic.AddShot(view.width, view.height, id, 0, 1, nullptr, 1.0f, 1, testsupport::CameraParametersOf(view));
  }
}

// Renders the step through `computation` (a fresh one when null); false when the render failed.
bool RenderStep(const Step& step, Computation* computation, Output& out) {
  std::unique_ptr<Computation> fresh;
  if (computation == nullptr) {
    fresh = std::make_unique<Computation>();
    computation = fresh.get();
  }
  Scene scene;
  BuildScene(step, scene, *computation);
  CqlRenderingData request;
  FillRequest(step, request);
  const bool done = step.tileSide > 0
                        ? computation->RenderInTiles(scene.mosaic, request, step.tileSide, step.tileSide, nullptr, false)
                        : computation->RenderAndFilter(scene.mosaic, request, nullptr);
  EXPECT_EQ(computation->Outstanding(), 0);
  out.image.reset(request.outputImage->Clone());
  out.mask.reset(request.maskImage != nullptr ? request.maskImage->Clone() : nullptr);
  return done;
}

bool SameImage(const CtbImage* a, const CtbImage* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->GetPixelType() != b->GetPixelType() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
    return false;
  const size_t bytes = size_t(a->GetWidth()) * a->GetChannelCount() * a->GetBitsPerChannel() / 8;
  unsigned char** rowsA = const_cast<CtbImage*>(a)->GetRows();
  unsigned char** rowsB = const_cast<CtbImage*>(b)->GetRows();
  for (int y = 0; y < a->GetHeight(); ++y)
    if (std::memcmp(rowsA[y], rowsB[y], bytes) != 0) return false;
  return true;
}

// Pixels of the mask that a shot covered.
long CoveredPixels(const CtbImage& mask) {
  long covered = 0;
  unsigned char** rows = const_cast<CtbImage&>(mask).GetRows();
  const int bytes = mask.GetBitsPerChannel() / 8;
  for (int y = 0; y < mask.GetHeight(); ++y)
    for (int x = 0; x < mask.GetWidth(); ++x) covered += rows[y][x * bytes] != 0;
  return covered;
}

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const Sequence& sequence, std::ostream* os) { *os << sequence.name; }

Step Views(Step step, std::vector<int> views) {
  step.views = std::move(views);
  return step;
}

const Step kWhole;                                   // every view, 360 x 180
const Step kOneView = Views(Step(), {13});           // the same size, most blocks reached by nothing
const Step kLargeCrop = [] {                          // two views in a crop of over a quarter of the area
  Step s = Views(Step(), {11, 12});
  s.cropX = 45;
  s.cropY = 25;
  s.cropWidth = 230;
  s.cropHeight = 110;
  return s;
}();

class RenderDriverBuffersTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(RenderDriverBuffersTest, EachRenderGivesWhatAFreshComputationGives) {
  // Several threads: blocks are cleared as they are first reached, on the thread that warps them.
  for (int threads : {4}) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    Computation kept;
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
      const Step& step = GetParam().steps[i];
      Output fresh, reused;
      ASSERT_TRUE(RenderStep(step, nullptr, fresh));
      ASSERT_TRUE(RenderStep(step, &kept, reused));
      // A render that shows nothing would hide stale sums as well as real ones.
      ASSERT_GT(CoveredPixels(*fresh.mask), 100) << "step " << i;
      EXPECT_TRUE(SameImage(fresh.image.get(), reused.image.get())) << "step " << i << ", " << threads << " threads";
      EXPECT_TRUE(SameImage(fresh.mask.get(), reused.mask.get())) << "step " << i << ", " << threads << " threads";
    }
  }
  CtbThreadPool::Instance().SetThreadCount(0);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RenderDriverBuffersTest,
    ::testing::Values(
        Sequence{"FewerShotsAfterAll", {kWhole, kOneView, kWhole, kOneView}},
        Sequence{"SmallerCropAfterWhole", {kWhole, kLargeCrop, kOneView}},
        Sequence{"LargerAfterSmaller", {Views([] { Step s; s.width = 120; s.height = 60; return s; }(), {12}), kWhole,
                                        Views([] { Step s; s.width = 480; s.height = 240; return s; }(), {14, 15})}},
        Sequence{"OtherChannelsAndDepths",
                 {kWhole, [] { Step s = Views(Step(), {10}); s.channels = 1; return s; }(),
                  [] { Step s = Views(Step(), {16, 17}); s.channels = 4; s.bits = 16; return s; }(), kOneView}},
        Sequence{"TilesAndPixelModeBetweenWholeRenders",
                 {kWhole, [] { Step s = Views(Step(), {11}); s.tileSide = 200; return s; }(), kWhole,
                  [] { Step s = Views(Step(), {15}); s.blockMode = 1; return s; }()}},
        Sequence{"PlaneAndSphereShareTheBuffers",
                 {kWhole, [] { Step s = Views(Step(), {10, 11}); s.projection = CqlRenderingData::kPlane; return s; }(),
                  kOneView,
                  [] { Step s; s.projection = CqlRenderingData::kCylinder; s.height = 120; return s; }()}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST(RenderDriverBuffers, AStoppedRenderLeavesNothingForTheNextRender) {
  Output fresh;
  ASSERT_TRUE(RenderStep(kOneView, nullptr, fresh));
  Computation counting;
  ASSERT_TRUE(RenderStep(kWhole, &counting, fresh));
  const int questions = counting.questions;
  ASSERT_TRUE(RenderStep(kOneView, nullptr, fresh));
  // Early in the warping, halfway, and in the normalisation (its last 360 questions).
  for (int stop : {3, questions / 2, questions - 100}) {
    for (int threads : {1, 4}) {
      CtbThreadPool::Instance().SetThreadCount(threads);
      StoppingComputation computation;
      Output stopped, next;
      computation.StopAt(stop);
      EXPECT_FALSE(RenderStep(kWhole, &computation, stopped)) << stop;
      computation.StopAt(-1);
      ASSERT_TRUE(RenderStep(kOneView, &computation, next));
      EXPECT_TRUE(SameImage(fresh.image.get(), next.image.get())) << stop << ", " << threads << " threads";
      EXPECT_TRUE(SameImage(fresh.mask.get(), next.mask.get())) << stop << ", " << threads << " threads";
    }
  }
  CtbThreadPool::Instance().SetThreadCount(0);
}

TEST(RenderDriverBuffers, AreKeptShrinkAfterAMuchSmallerRenderAndGoOnRelease) {
  Computation computation;
  Output out;
  EXPECT_EQ(computation.GetRenderBufferSize(), 0);
  ASSERT_TRUE(RenderStep(kWhole, &computation, out));
  // Three colour sums and the weights in floats, and a layer byte, for each pixel of the region.
  const int64_t whole = computation.GetRenderBufferSize();
  EXPECT_GE(whole, int64_t(360) * 180 * 17);
  EXPECT_LT(whole, int64_t(360) * 180 * 17 * 2);
  ASSERT_TRUE(RenderStep(kLargeCrop, &computation, out));
  EXPECT_EQ(computation.GetRenderBufferSize(), whole);
  Step small = kOneView;
  small.width = 120;
  small.height = 60;
  ASSERT_TRUE(RenderStep(small, &computation, out));
  EXPECT_LT(computation.GetRenderBufferSize(), whole / 4);
  EXPECT_GT(computation.GetRenderBufferSize(), 0);
  computation.ReleaseRenderBuffers();
  EXPECT_EQ(computation.GetRenderBufferSize(), 0);
  // Counting the work holds no buffers.
  Scene scene;
  BuildScene(kWhole, scene, computation);
  CqlRenderingData request;
  FillRequest(kWhole, request);
  int counter = 0;
  EXPECT_TRUE(computation.RenderAndFilter(scene.mosaic, request, &counter));
  EXPECT_EQ(computation.GetRenderBufferSize(), 0);
}

}  // namespace
