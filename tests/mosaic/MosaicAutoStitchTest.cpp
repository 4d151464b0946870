// The automatic stitch as the wizard drives it, with the real engine on views of the synthetic world
// whose turns are known: the answer, the notices of the run in their order, the cameras and focal
// found, the working scale, and the check that all shots lie in one row.
#include <cmath>

#include "geometry/Rotations.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "tests/mosaic/MosaicKernelFixture.h"
#include "tests/stitch/AutoStitchRig.h"

namespace mosaictest {
namespace {

using autostitchtest::Scene;

// Serves the engine the views at the working size while the kernel works reduced.
class ScalingKernel : public TestMosaicKernel {
 public:
  CtbImage* AcquireShotImage(int shot, int reserved) override {
    if (GetWorkingScale() != 1.0) {
      auto it = reduced.find(shot);
      ++reducedHandOuts;
      return it == reduced.end() ? nullptr : it->second.get();
    }
    return FakeImageSource::AcquireShotImage(shot, reserved);
  }
  void ReleaseShotImage(CtbImage* image) override {
    for (const auto& [id, held] : reduced)
      if (held.get() == image) return;
    FakeImageSource::ReleaseShotImage(image);
  }
  void FlushImageCache() override { ++flushes; }

  std::map<int, std::unique_ptr<CtbImage>> reduced;
  int reducedHandOuts = 0;
  int flushes = 0;
};

struct Notice {
  int type;
  int value;
};

class AutoListener : public CtbSubscriber {
 public:
  AutoListener() { Subscribe(kCmosAutoStitchDomain); }
  void Notify(CtbNotifier* n) override {
    int value = -1;
    if (auto* start = dynamic_cast<CmosAutoEngineStartNotifier*>(n)) value = start->count;
    if (auto* prepared = dynamic_cast<CmosAutoShotPreparedNotifier*>(n)) value = prepared->shot;
    if (auto* placed = dynamic_cast<CmosAutoShotPlacedNotifier*>(n)) {
      value = placed->shot;
      placedFocals.push_back(placed->camera.focal);
    }
    if (auto* adjusted = dynamic_cast<CmosAutoAdjustStitchNotifier*>(n)) value = adjusted->closing;
    if (auto* complete = dynamic_cast<CmosAutoCompleteStitchNotifier*>(n)) value = complete->total;
    notices.push_back({n->type, value});
  }
  std::vector<int> Types() const {
    std::vector<int> types;
    for (const Notice& n : notices) types.push_back(n.type);
    return types;
  }
  std::vector<Notice> notices;
  std::vector<double> placedFocals;
};

class AutoStitchKernel : public testing::Test {
 protected:
  AutoStitchKernel() : kernel(false) {
    RegisterDefaultMessages();
    kernel.SetActionOwner(&mosaic);
    kernel.Bind(&kernel, &server, nullptr);
    mosaic.Bind(&kernel, &server, nullptr);
    mosaic.SetAnimationFrameMilliseconds(0);
  }

  CtbDatabase& Database() { return *kernel.GetDatabase(); }

  // Files the scene's views as shots recorded at `scale` times their size, and a selected stitch
  // that starts from the true focal.
  void Load(const Scene& scene, int scale) {
    stitch = new CtbStitch();
    stitch->focal = scene.focal * scale;
    stitch->panoramaCamera.focal = stitch->focal;
    stitch->id = Database().AddStitch(stitch, false);
    Database().Select(stitch->id);
    for (const testsupport::SceneCamera& view : scene.views) {
      auto* shot = new CtbShot();
      shot->SetImageSize(view.width * scale, view.height * scale);
      CtbCameraParameters camera;
      camera.focal = stitch->focal;
      camera.principalX = view.width * scale / 2.0;
      camera.principalY = view.height * scale / 2.0;
      shot->GetCamera().SetFrame(0, camera);
      shot->id = Database().AddShot(shot, false);
      stitch->members[shot->id] = shot;
      ids.push_back(shot->id);
      if (scale == 1)
        mosaic.SetShotImage(shot->id, stitchtest::World().RenderGrey(view));
      else
        mosaic.reduced[shot->id] = stitchtest::World().RenderGrey(view);
    }
  }

  // The turn between two shots as the project holds it and as the scene made it, in degrees.
  double TurnError(const Scene& scene, size_t a, size_t b) {
    const CtbMatrix33 ra = Database().GetShot(ids[a])->GetCamera().GetFirstRotation();
    const CtbMatrix33 rb = Database().GetShot(ids[b])->GetCamera().GetFirstRotation();
    return testsupport::RotationGapDegrees(rb * ra.Transpose(),
                                           testsupport::RelativeRotation(scene.views[a], scene.views[b]));
  }

  CtbDataServer server;
  CtbKernel kernel;
  ScalingKernel mosaic;
  AutoListener heard;
  CtbStitch* stitch = nullptr;
  std::vector<int> ids;
};

Scene Row(int width, int height, double focal, int count = 2) {
  Scene scene;
  scene.width = width;
  scene.height = height;
  scene.focal = focal;
  for (int k = 0; k < count; ++k) scene.Add(scene.View(30.0 * k, k == 1 ? 1.0 : -0.5, 0.3 * k));
  return scene;
}

TEST_F(AutoStitchKernel, StitchesARowAndReportsInTheOrderOfTheRun) {
  const Scene scene = Row(320, 240, 160.0 / std::tan(30 * 3.14159265358979323846 / 180));
  Load(scene, 1);
  mosaic.SetFullResolution(true);
  EXPECT_EQ(mosaic.AutoStitch(stitch, 0, nullptr), 0);

  // The cameras and the focal, within the engine's tolerances.
  EXPECT_EQ(stitch->CountGroupedShots(), 2);
  EXPECT_LT(TurnError(scene, 0, 1), 0.5);
  EXPECT_NEAR(stitch->focal / scene.focal, 1.0, 0.02);
  EXPECT_EQ(mosaic.GetWorkingScale(), 1.0);
  EXPECT_EQ(mosaic.flushes, 0) << "at full resolution the cache is left alone";

  // The notices: the start with the shot count, each shot prepared in id order, the placements and
  // adjustments of the run, then the fine tuning's total, the markers, its links and the end.
  const std::vector<Notice>& n = heard.notices;
  ASSERT_GE(n.size(), 6u);
  EXPECT_EQ(n[0].type, 0);
  EXPECT_EQ(n[0].value, 2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(n[size_t(1 + k)].type, 1);
    EXPECT_EQ(n[size_t(1 + k)].value, ids[size_t(k)]);
  }
  const std::vector<int> types = heard.Types();
  const auto total = std::find(types.begin(), types.end(), 5);
  ASSERT_NE(total, types.end());
  EXPECT_GE(std::count(types.begin(), total, 2), 1) << "placements come before the fine tuning";
  for (auto it = types.begin() + 3; it != total; ++it) EXPECT_TRUE(*it == 2 || *it == 3) << *it;
  ASSERT_EQ(total + 1 < types.end() ? *(total + 1) : -1, 6);
  for (auto it = total + 2; it + 1 < types.end(); ++it) EXPECT_EQ(*it, 7);
  EXPECT_EQ(types.back(), 8);

  // One row: the check passes; a shot above the first one breaks it.
  EXPECT_TRUE(mosaic.CheckStitch(stitch));
  auto* above = new CtbShot();
  above->SetImageSize(320, 240);
  CtbCameraParameters camera;
  Database().GetShot(ids[0])->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame);
  camera.rotation = EulerToMatrixZYX(-25.0 * 3.14159265358979323846 / 180.0, 0.0, 0.0) * camera.rotation;
  above->GetCamera().SetFrame(0, camera);
  above->SetGroup(1);
  above->id = Database().AddShot(above, false);
  stitch->members[above->id] = above;
  EXPECT_FALSE(mosaic.CheckStitch(stitch));
}

TEST_F(AutoStitchKernel, LargeShotsStitchAtTheWorkingScaleAndComeBackAtFullSize) {
  // Shots recorded at 960 x 720 work at 640 x 480: the scale is 1.5.
  Scene reduced = Row(640, 480, autostitchtest::SmallScene().focal * 640.0 / 480.0);
  reduced.views.resize(2);
  const double fullFocal = autostitchtest::SmallScene().focal * 2.0;
  stitch = new CtbStitch();
  stitch->focal = fullFocal;
  stitch->panoramaCamera.focal = stitch->focal;
  stitch->id = Database().AddStitch(stitch, false);
  Database().Select(stitch->id);
  for (const testsupport::SceneCamera& view : reduced.views) {
    auto* shot = new CtbShot();
    shot->SetImageSize(960, 720);
    CtbCameraParameters camera;
    camera.focal = stitch->focal;
    camera.principalX = 480;
    camera.principalY = 360;
    shot->GetCamera().SetFrame(0, camera);
    shot->id = Database().AddShot(shot, false);
    testsupport::SceneCamera full = view;
    full.WithSize(960, 720);
    full.focal = view.focal * 1.5;
    full.cx = 480;
    full.cy = 360;
    mosaic.SetShotImage(shot->id, stitchtest::World().RenderGrey(full));
    stitch->members[shot->id] = shot;
    ids.push_back(shot->id);
    mosaic.reduced[shot->id] = stitchtest::World().RenderGrey(view);
  }
  EXPECT_EQ(mosaic.AutoStitch(stitch, 0, nullptr), 0);
  EXPECT_GT(mosaic.reducedHandOuts, 0) << "the engine saw the working-size images";
  EXPECT_DOUBLE_EQ(mosaic.GetStoredWorkingScale(), 1.5);
  EXPECT_EQ(mosaic.GetWorkingScale(), 1.0);
  EXPECT_GE(mosaic.flushes, 2);
  EXPECT_EQ(stitch->CountGroupedShots(), 2);
  EXPECT_NEAR(stitch->focal / fullFocal, 1.0, 0.02);
  for (int id : ids) {
    const CtbShot* shot = Database().GetShot(id);
    EXPECT_EQ(shot->GetWidth(), 960);
    EXPECT_EQ(shot->GetHeight(), 720);
    CtbCameraParameters camera;
    shot->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame);
    EXPECT_NEAR(camera.focal / fullFocal, 1.0, 0.02);
    EXPECT_NEAR(camera.principalX, 480.0, 2.0);
    EXPECT_NEAR(camera.principalY, 360.0, 2.0);
  }
  const CtbMatrix33 r0 = Database().GetShot(ids[0])->GetCamera().GetFirstRotation();
  const CtbMatrix33 r1 = Database().GetShot(ids[1])->GetCamera().GetFirstRotation();
  EXPECT_LT(testsupport::RotationGapDegrees(r1 * r0.Transpose(),
                                            testsupport::RelativeRotation(reduced.views[0], reduced.views[1])),
            0.5);
  // The placement notices carry the engine's cameras, at the working scale.
  ASSERT_FALSE(heard.placedFocals.empty());
  EXPECT_NEAR(heard.placedFocals.back() * 1.5 / fullFocal, 1.0, 0.05);
}

TEST_F(AutoStitchKernel, OrientationMatricesAndTheLookAtAShot) {
  const CtbMatrix33 one = CmosKernel::GetOrientationMatrix(1);
  EXPECT_EQ(one, CtbMatrix33(0, 1, 0, -1, 0, 0, 0, 0, 1));
  EXPECT_EQ(CmosKernel::GetOrientationMatrix(2), CtbMatrix33(0, -1, 0, 1, 0, 0, 0, 0, 1));
  EXPECT_EQ(CmosKernel::GetOrientationMatrix(3), CtbMatrix33(-1, 0, 0, 0, -1, 0, 0, 0, 1));
  EXPECT_EQ(CmosKernel::GetOrientationMatrix(7), CtbMatrix33());
  Load(Row(480, 360, 400.0), 1);
  CtbShot* shot = Database().GetShot(ids[1]);
  shot->SetViewUp(1);  // looked at with the turn of code 2
  mosaic.LookAtShot(stitch, ids[1]);
  EXPECT_EQ(stitch->panoramaCamera.rotation, CmosKernel::GetOrientationMatrix(2) * shot->GetCamera().GetFirstRotation());
  // Animating towards a shot that is not stitched does nothing.
  const CtbMatrix33 before = stitch->panoramaCamera.rotation;
  mosaic.AnimateToShot(stitch, ids[0]);
  EXPECT_EQ(stitch->panoramaCamera.rotation, before);
}

}  // namespace
}  // namespace mosaictest
