// Exposure equalisation of a shot against its neighbours: which neighbours get a tone function,
// what is kept when nothing can be measured or the user stops, and, rendered, that views of
// different exposure meet with a much smaller step in brightness.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stitch/CqlRenderingData.h"
#include "tests/stitch/RenderTestScene.h"
#include "tests/stitch/ShotStitchingTestRig.h"

namespace {

using namespace stitchtest;
using testsupport::SceneCamera;

// A view with enough contrast for its tone histogram to be matched.
// Views of 400 x 300 pixels are about 49 degrees across, like the default views.
SceneCamera ToneView(double pan, double gain, int width = 400, int height = 300) {
  SceneCamera view = View(pan, 0, width, height);
  view.focal = 440 * width / 400.0;
  view.contrast = 1.6;
  view.gain = gain;
  return view;
}

// A table set the shot had before, to see whether it is kept.
CtbIndexTableMap FormerTables() {
  CtbIndexTableMap tables;
  auto table = std::make_unique<CtbIndexTable>(256, false);
  table->length = 123;
  tables.Set(99, std::move(table));
  return tables;
}

bool HasFormerTables(const CtbMosaic& mosaic, int32_t shot) {
  const CtbIndexTableMap* tables = mosaic.GetPairEqualizations(shot);
  return tables && tables->Size() == 1 && tables->Find(99) != nullptr;
}

// Shot 1 at pan 0 between neighbours 2 (pan -30) and 3 (pan 30), all of one exposure.
struct ThreeShots {
  Computation computation;
  CtbMosaic mosaic;
  explicit ThreeShots(int stopAt = -1) : computation(stopAt) {
    AddView(mosaic, computation, 1, ToneView(0, 1.0), Content::kColour);
    AddView(mosaic, computation, 2, ToneView(-30, 0.8), Content::kColour);
    AddView(mosaic, computation, 3, ToneView(30, 1.2), Content::kColour);
    const CtbIndexTableMap former = FormerTables();
    mosaic.SetPairEqualizations(1, &former);
  }
};

TEST(EqualizeShot, MeasuresAFunctionTowardsEachNeighbour) {
  ThreeShots s;
  ASSERT_TRUE(s.computation.EqualizeShot(s.mosaic, 1, -1, 0, 0));
  const CtbIndexTableMap* tables = s.mosaic.GetPairEqualizations(1);
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->Size(), 2u);
  ASSERT_NE(tables->Find(2), nullptr);
  ASSERT_NE(tables->Find(3), nullptr);
  // Towards the darker neighbour the tones go down, towards the brighter one up; each function
  // points at its neighbour's side.
  const CtbIndexTable& darker = *tables->Find(2);
  const CtbIndexTable& brighter = *tables->Find(3);
  EXPECT_LT(darker[128], 118);
  EXPECT_GT(brighter[128], 138);
  EXPECT_LT(darker.direction.x, -0.9);
  EXPECT_GT(brighter.direction.x, 0.9);
  EXPECT_EQ(darker.referenceWidth, 400);
  EXPECT_EQ(s.computation.Outstanding(), 0);
  EXPECT_EQ(s.computation.imageAcquires, 3);
}

struct Refusal {
  std::string name;
  int overlayMode;
  bool imageMissing;
  int32_t shot;
};

class EqualizeShotRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(EqualizeShotRefusal, AnswersFalseAndKeepsTheFormerTables) {
  const Refusal& r = GetParam();
  ThreeShots s;
  if (r.overlayMode) {
    const CtbIndexTableMap former = FormerTables();
    s.mosaic.AddShot(400, 300, 1, r.overlayMode, 0, &former, 1.0f, 1, s.mosaic.GetCamera(1));
  }
  if (r.imageMissing) s.computation.FailShot(1);
  EXPECT_FALSE(s.computation.EqualizeShot(s.mosaic, r.shot, -1, 0, 0));
  EXPECT_TRUE(HasFormerTables(s.mosaic, 1));
  EXPECT_EQ(s.computation.Outstanding(), 0);
  if (r.overlayMode || r.shot != 1) {
    EXPECT_EQ(s.computation.imageAcquires, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualizeShotRefusal,
                         ::testing::Values(Refusal{"OverlayMode2", 2, false, 1}, Refusal{"OverlayMode3", 3, false, 1},
                                           Refusal{"AbsentShot", 0, false, 8}, Refusal{"ImageMissing", 0, true, 1}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST(EqualizeShot, WithoutANeighbourOfFifteenPercentKeepsTheFormerTables) {
  Computation c;
  CtbMosaic mosaic;
  const SceneCamera a = ToneView(0, 1.0);
  AddView(mosaic, c, 1, a, Content::kColour);
  AddView(mosaic, c, 2, ToneView(PanForShare(a, 0.12), 0.8), Content::kColour);
  const CtbIndexTableMap former = FormerTables();
  mosaic.SetPairEqualizations(1, &former);
  EXPECT_TRUE(c.EqualizeShot(mosaic, 1, -1, 0, 0));
  EXPECT_TRUE(HasFormerTables(mosaic, 1));
  EXPECT_EQ(c.imageAcquires, 0);
}

// Neighbours that cannot be measured (image missing, another picture size, a layer shot) get no
// function, and the former tables are replaced all the same.
TEST(EqualizeShot, NeighboursThatCannotBeMeasuredGetNoFunction) {
  ThreeShots s;
  s.computation.FailShot(2);
  s.mosaic.AddShot(400, 300, 3, 2, 0, nullptr, 1.0f, 1, s.mosaic.GetCamera(3));
  // A neighbour of another size: the measurement refuses it.
  AddView(s.mosaic, s.computation, 4, ToneView(-10, 1.1, 200, 150), Content::kColour);
  ASSERT_TRUE(s.computation.EqualizeShot(s.mosaic, 1, -1, 0, 0));
  const CtbIndexTableMap* tables = s.mosaic.GetPairEqualizations(1);
  ASSERT_NE(tables, nullptr);
  EXPECT_TRUE(tables->Empty());
  EXPECT_EQ(s.computation.Outstanding(), 0);
  // Shot 1, the failing shot 2 and shot 4 were asked for; the layer shot 3 was not.
  EXPECT_EQ(s.computation.imageAcquires, 3);
}

// Grey and 16-bit colour pictures are measured through colour copies.
TEST(EqualizeShot, OtherPixelTypesAreMeasuredAsColour) {
  for (const int type : {int(kPixelGray8), int(kPixelColor16)}) {
    SCOPED_TRACE("pixel type " + std::to_string(type));
    ThreeShots s;
    const SceneCamera own = ToneView(0, 1.0);
    if (type == kPixelGray8) {
      s.computation.SetShotImage(1, World().RenderGrey(own));
    } else {
      const auto colour = World().RenderColour(own);
      s.computation.SetShotImage(1, std::make_unique<CtbImageT<CtbColor16>>(*colour));
    }
    ASSERT_TRUE(s.computation.EqualizeShot(s.mosaic, 1, -1, 0, 0));
    const CtbIndexTableMap* tables = s.mosaic.GetPairEqualizations(1);
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->Size(), 2u);
    EXPECT_EQ(s.computation.Outstanding(), 0);
  }
}

TEST(EqualizeShot, AStopKeepsTheFormerTablesAndGivesBackEveryImage) {
  for (int stopAt : {1, 2, 3, 4}) {
    SCOPED_TRACE("stopped at question " + std::to_string(stopAt));
    ThreeShots s(stopAt);
    EXPECT_FALSE(s.computation.EqualizeShot(s.mosaic, 1, -1, 0, 0));
    EXPECT_TRUE(HasFormerTables(s.mosaic, 1));
    EXPECT_EQ(s.computation.stopsAnswered, 1);
    EXPECT_EQ(s.computation.Outstanding(), 0);
    EXPECT_EQ(s.computation.imageAcquires, s.computation.imageReleases);
  }
}

// ---------------------------------------------------------------------------------------------
// Rendered: three views of gains 0.8, 1.0 and 1.2 in a row.

struct Rendering {
  std::vector<double> luminance;  // per output pixel
  std::vector<bool> covered;
};

constexpr int kOutputWidth = 1000, kOutputHeight = 400;

CtbCameraParameters OutputCamera() {
  CtbCameraParameters camera;
  camera.focal = 350;
  camera.principalX = kOutputWidth / 2.0;
  camera.principalY = kOutputHeight / 2.0;
  View(35).Rotation().CopyTo(camera.rotation);
  return camera;
}

Rendering Render(Computation& c, const CtbMosaic& mosaic) {
  CqlRenderingData request;
  request.projection = CqlRenderingData::kPlane;
  request.width = kOutputWidth;
  request.height = kOutputHeight;
  request.channels = 3;
  request.bitsPerChannel = 8;
  request.camera = OutputCamera();
  request.CreateOutputImage(true);
  EXPECT_TRUE(c.RenderAndFilter(mosaic, request, nullptr));
  const auto& image = *static_cast<CtbImageT<CtbColor>*>(request.outputImage);
  const auto& mask = *static_cast<CtbImageT<CtbGrayT<unsigned char>>*>(request.maskImage);
  Rendering r;
  for (int y = 0; y < kOutputHeight; ++y) {
    for (int x = 0; x < kOutputWidth; ++x) {
      const CtbColor p = image.Row(y)[x];
      r.luminance.push_back(0.299 * p.red + 0.587 * p.green + 0.114 * p.blue);
      r.covered.push_back(mask.Row(y)[x].value != 0);
    }
  }
  return r;
}

struct ToneRow {
  Computation computation;
  CtbMosaic mosaic;
  std::vector<SceneCamera> views;
  ToneRow(double g0, double g1, double g2) {
    const double gains[] = {g0, g1, g2};
    for (int i = 0; i < 3; ++i) {
      views.push_back(ToneView(35 * i, gains[i]));
      AddView(mosaic, computation, i + 1, views.back(), Content::kColour);
    }
  }
};

TEST(ExposureEqualizationScenario, TheBrightnessStepAcrossTheSeamsFallsByMoreThanHalf) {
  ToneRow reference(1.0, 1.0, 1.0);
  ToneRow row(0.8, 1.0, 1.2);
  const Rendering truth = Render(reference.computation, reference.mosaic);
  const Rendering before = Render(row.computation, row.mosaic);
  for (int32_t shot = 1; shot <= 3; ++shot) ASSERT_TRUE(row.computation.EqualizeShot(row.mosaic, shot, -1, 0, 0));
  EXPECT_EQ(row.mosaic.GetPairEqualizations(1)->Size(), 1u);
  EXPECT_EQ(row.mosaic.GetPairEqualizations(2)->Size(), 2u);
  EXPECT_EQ(row.mosaic.GetPairEqualizations(3)->Size(), 1u);
  const Rendering after = Render(row.computation, row.mosaic);
  EXPECT_EQ(row.computation.Outstanding(), 0);

  // Which views show each column of the output's middle row.
  const CtbCameraParameters camera = OutputCamera();
  std::vector<int> seen(kOutputWidth);
  for (int x = 0; x < kOutputWidth; ++x) {
    double d[3];
    rendertest::PlaneDirection(x, kOutputHeight / 2, camera, camera.rotation, d);
    for (int i = 0; i < 3; ++i) {
      CtbVect2<double> p;
      if (row.views[i].PixelOfDirection(d, p) && row.views[i].Contains(p)) seen[x] |= 1 << i;
    }
  }
  // The mean brightness gap to the evenly exposed rendering over some columns.
  auto gap = [&](const Rendering& r, int x0, int x1) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < kOutputHeight; ++y) {
      for (int x = x0; x < x1; ++x) {
        const size_t k = size_t(y) * kOutputWidth + x;
        if (!r.covered[k] || !truth.covered[k]) continue;
        sum += r.luminance[k] - truth.luminance[k];
        ++n;
      }
    }
    EXPECT_GT(n, 1000);
    return n ? sum / n : 0.0;
  };
  // The step across a seam: the gap just beside the overlap on one view's side against the other's.
  const int kBand = 25;
  double stepBefore = 0, stepAfter = 0;
  for (int i = 0; i < 2; ++i) {
    const int both = (1 << i) | (1 << (i + 1));
    int first = -1, last = -1;
    for (int x = 0; x < kOutputWidth; ++x) {
      if ((seen[x] & both) == both) {
        if (first < 0) first = x;
        last = x;
      }
    }
    ASSERT_GT(first, kBand);
    ASSERT_LT(last, kOutputWidth - kBand);
    stepBefore += std::abs(gap(before, first - kBand, first) - gap(before, last + 1, last + 1 + kBand));
    stepAfter += std::abs(gap(after, first - kBand, first) - gap(after, last + 1, last + 1 + kBand));
  }
  stepBefore /= 2;
  stepAfter /= 2;
  RecordProperty("step_before_centilevels", int(stepBefore * 100));
  RecordProperty("step_after_centilevels", int(stepAfter * 100));
  EXPECT_GT(stepBefore, 15);
  EXPECT_LT(stepAfter, stepBefore / 2);
}

}  // namespace
