// The automatic stitch of a full turn of three rows whose world is a real photograph: the soft
// stretches, gradients and JPEG traces of a photo instead of the procedural world's sharp blocks.
// 24 views of 512 x 384, 65 degrees wide, rows at tilts +28, 0 and -28, every 45 degrees around,
// sampled bicubically from the photo wrapped around the sphere and saved as JPEG files of quality 92;
// the lens centre at the middle of the image; the stitch starts from the true focal length.
//
// Seam error (RotationSeams.h): for two neighbouring views, the mean distance, in the second view's
// pixels, between where a grid of the first view's pixels lands in the second by the solved turn
// between them and by the true turn, both through the true lens. The worst pair must stay under a
// pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CtbThreadPool.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/CameraEffects.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/PhotoSphere.h"
#include "tests/support/RotationSeams.h"

namespace {

constexpr double kPhotoTurnPi = 3.14159265358979323846;

class PhotoTurnComputation : public CqlStitchingComputationAuto,
                             public CtbComputationProgressNone,
                             public testsupport::FakeImageSource {};

TEST(AutoStitchPhotoTurn, ThreeRowsOfAPhotographCloseWithEverySeamUnderAPixel) {
  // The package that scripts/install-deps installs for its real photographs.
  const std::string photo = testsupport::FindWallpaperPhoto({"nature/Wood.jpg"});
  ASSERT_FALSE(photo.empty()) << "the mate-backgrounds package provides the photo";
  constexpr int kWidth = 512, kHeight = 384;
  const double focal = (kWidth / 2.0) / std::tan(65.0 / 2 * kPhotoTurnPi / 180);
  const std::unique_ptr<testsupport::PhotoSphere> world =
      testsupport::PhotoSphere::Load(photo, int(2 * kPhotoTurnPi * focal));
  ASSERT_NE(world, nullptr);

  std::vector<testsupport::SceneCamera> views;
  CqlShotOrientationMap shots;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 8; ++column) {
      testsupport::SceneCamera view;
      // The lens centre at the middle of the image, (W - 1) / 2 and (H - 1) / 2, half a pixel from
      // where the stitch starts it.
      view.WithSize(kWidth, kHeight).WithTurn(45.0 * column, 28.0 - 28.0 * row, 0);
      view.focal = focal;
      views.push_back(view);
      shots[int(views.size())] = 0;
    }
  PhotoTurnComputation computation;
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> photos(views.size());
  CtbThreadPool::Instance().Run(int(views.size()), [&](int k) {
    testsupport::CameraEffects effects;
    effects.jpegQuality = 92;
    photos[size_t(k)] = testsupport::Photograph(world->RenderColour(views[size_t(k)]), effects);
  });
  for (size_t k = 0; k < photos.size(); ++k) {
    ASSERT_NE(photos[k], nullptr);
    computation.SetShotImage(int(k) + 1, std::move(photos[k]));
  }

  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double solvedFocal = focal, distortion = 0;
  const int result = computation.AutoStitch(mosaic, shots, coarse, fine, {}, false, solvedFocal, distortion);
  EXPECT_EQ(result, 8);
  ASSERT_EQ(mosaic.CountStitched(), 24);
  const std::vector<testsupport::PairSeam> seams = testsupport::RotationSeamErrors(mosaic, views);
  // Every view has neighbours in its row and in the rows beside it, both ways.
  EXPECT_GE(seams.size(), 96u);
  const auto worst = std::max_element(seams.begin(), seams.end(),
                                      [](const auto& a, const auto& b) { return a.mean < b.mean; });
  ASSERT_NE(worst, seams.end());
  EXPECT_LT(worst->mean, 1.0) << "views " << worst->from << " to " << worst->to;
  EXPECT_NEAR(solvedFocal, focal, 0.002 * focal);
  EXPECT_EQ(computation.Outstanding(), 0);
}

}  // namespace
