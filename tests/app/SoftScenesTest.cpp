// Photographs of a soft scene (a drawn picture of smooth gradients and bands) with a fine texture at
// the views' own pixel scale and sensor noise, as real photos of such scenes have: level and hand-held
// rows and a mosaic, in web mode and in High Definition. Every view is placed with the lens within
// 1 %, and every pair of views that overlap is turned from the other within a tenth of a degree of
// the turn the camera made.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevStitchRun.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/StitchedPhotos.h"
#include "tests/support/HandHeldViews.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using Rotation = std::array<double, 9>;

Rotation Multiply(const Rotation& a, const Rotation& b) {
  Rotation r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[size_t(i * 3 + j)] += a[size_t(i * 3 + k)] * b[size_t(k * 3 + j)];
  return r;
}

Rotation Transposed(const Rotation& a) {
  Rotation r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[size_t(i * 3 + j)] = a[size_t(j * 3 + i)];
  return r;
}

double AngleDegrees(const Rotation& a) {
  return std::acos(std::clamp((a[0] + a[4] + a[8] - 1) / 2, -1.0, 1.0)) * 180 / kPi;
}

// Camera to scene, in the camera axes of the stitch (x right, y down, z along the view).
Rotation CameraToScene(const testsupport::HandHeldTurn& t) {
  const double y = t.yaw * kPi / 180, p = t.pitch * kPi / 180, r = t.roll * kPi / 180;
  const Rotation roll{std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1};
  const Rotation tilt{1, 0, 0, 0, std::cos(p), -std::sin(p), 0, std::sin(p), std::cos(p)};
  const Rotation turn{std::cos(y), 0, std::sin(y), 0, 1, 0, -std::sin(y), 0, std::cos(y)};
  return Multiply(turn, Multiply(tilt, roll));
}

struct SceneViewsCase {
  const char* name;
  testsupport::HandHeldViews views;
  bool highDefinition = false;
};

void PrintTo(const SceneViewsCase& c, std::ostream* os) { *os << c.name; }

// The case's views saved as JPEG files and stitched as the wizard does (a mosaic when they make
// rows), and the pairs of placed views that overlap compared with the turns the camera made.
class SceneViews : public apptest::AppTest, public testing::WithParamInterface<SceneViewsCase> {
 protected:
  apptest::StitchedPhotos Stitch() {
    const testsupport::HandHeldViews& c = GetParam().views;
    const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views = testsupport::MakeHandHeldViews(c);
    EXPECT_EQ(int(views.size()), c.count * c.rows);
    std::list<CtbString> photos;
    for (size_t k = 0; k < views.size(); ++k) {
      const std::string path = folder.File("v" + std::to_string(k + 1) + ".jpg");
      EXPECT_TRUE(views[k] && CtbJPGSaver(92).Save(views[k].get(), path));
      photos.push_back(CtbString(path));
    }
    return apptest::StitchPhotos(preferences, photos, GetParam().highDefinition, false,
                                 c.rows > 1 ? CbrevDoc::kMosaic : CbrevDoc::kPanorama);
  }

  // Expects every pair of views that overlap and were both placed turned from the other within
  // `degrees` of the turn the camera made; a view left out fails the pair when `everyView`. The
  // number of pairs compared.
  int ExpectOverlapsTurnedAsTheCameraTurned(const apptest::StitchedPhotos& s, double degrees, bool everyView) {
    const testsupport::HandHeldViews& c = GetParam().views;
    const std::vector<testsupport::HandHeldTurn> turns = testsupport::HandHeldViewTurns(c);
    EXPECT_EQ(s.rotations.size(), turns.size());
    if (s.rotations.size() != turns.size()) return 0;
    const double heightDegrees =
        2 * std::atan(std::tan(c.fieldDegrees / 2 * kPi / 180) * c.height / c.width) * 180 / kPi;
    int compared = 0;
    for (size_t a = 0; a < turns.size(); ++a)
      for (size_t b = a + 1; b < turns.size(); ++b) {
        // Views whose middles lie less than a view apart both ways overlap.
        if (std::abs(std::remainder(turns[b].yaw - turns[a].yaw, 360.0)) >= 0.95 * c.fieldDegrees ||
            std::abs(turns[b].pitch - turns[a].pitch) >= 0.95 * heightDegrees)
          continue;
        const bool leftOut = std::isnan(s.rotations[a][0]) || std::isnan(s.rotations[b][0]);
        EXPECT_FALSE(everyView && leftOut) << "views " << a + 1 << " and " << b + 1;
        if (leftOut) continue;
        ++compared;
        // From view b's camera axes to view a's, as the camera turned and as the stitch placed them.
        const Rotation truth = Multiply(Transposed(CameraToScene(turns[a])), CameraToScene(turns[b]));
        const Rotation placed = Multiply(s.rotations[a], Transposed(s.rotations[b]));
        EXPECT_LT(AngleDegrees(Multiply(Transposed(truth), placed)), degrees) << "views " << a + 1 << " and " << b + 1;
      }
    return compared;
  }
};

using SoftSceneCase = SceneViewsCase;
class SoftScenes : public SceneViews {};

TEST_P(SoftScenes, PlaceEveryViewWithTheLensAndEveryOverlapWithItsTurn) {
  const testsupport::HandHeldViews& c = GetParam().views;
  const apptest::StitchedPhotos s = Stitch();
  ASSERT_EQ(s.result, CbrevStitchRun::kDone);
  EXPECT_EQ(s.placed, c.count * c.rows);
  EXPECT_NEAR(s.fieldDegrees, c.fieldDegrees, 0.01 * c.fieldDegrees);
  EXPECT_GE(ExpectOverlapsTurnedAsTheCameraTurned(s, 0.1, true), c.count * c.rows - 1);
}

const char* const kColdDesktop = "/usr/share/backgrounds/mate/desktop/Ubuntu-Mate-Cold-no-logo.png";

testsupport::HandHeldViews Row(double overlap, uint64_t seed, bool level) {
  testsupport::HandHeldViews views;
  views.scene = kColdDesktop;
  views.overlap = overlap;
  views.seed = seed;
  views.level = level;
  return views;
}

testsupport::HandHeldViews Mosaic(uint64_t seed) {
  testsupport::HandHeldViews views = Row(0.30, seed, false);
  views.count = 3;
  views.rows = 3;
  views.fieldDegrees = 45;
  return views;
}

testsupport::HandHeldViews Telephoto(uint64_t seed) {
  testsupport::HandHeldViews views = Row(0.30, seed, false);
  views.count = 6;
  views.fieldDegrees = 22;
  return views;
}

// Views of 6 MP of a drawn picture of smooth gradients and soft bands, stitched at the working size
// or in High Definition: a row by hand, a level row, a mosaic of 3 x 3 by hand (each view overlaps
// eight neighbours, four of them by a corner only) and a telephoto row of 22-degree views.
INSTANTIATE_TEST_SUITE_P(
    Table, SoftScenes,
    testing::Values(SoftSceneCase{"RowByHand", Row(0.30, 2, false)},
                    SoftSceneCase{"LevelRowInHighDefinition", Row(0.35, 3, true), true},
                    SoftSceneCase{"MosaicOf3x3ByHand", Mosaic(4)},
                    SoftSceneCase{"MosaicOf3x3ByHandInHighDefinition", Mosaic(4), true},
                    SoftSceneCase{"TelephotoRowByHand", Telephoto(5)}),
    [](const testing::TestParamInfo<SoftSceneCase>& info) { return std::string(info.param.name); });

// Views of a plain scene, a pale wall with a faint change of brightness across it and a sign of
// rings: overlaps that hold little else pin a turn one way and let it slide another (up and down the
// change of brightness, round the rings). The stitch may leave views it cannot place out, or refuse
// the set; every view it places is placed right: every pair of placed views that overlap is turned
// from the other within a quarter of a degree of the truth (the lens of so plain a scene is found
// within half a percent, which turns pairs 30 degrees apart by up to 0.2 degree; views placed along
// such a slide lay 5 to 9 degrees off).
using PlainSceneCase = SceneViewsCase;
class PlainScenes : public SceneViews {};

TEST_P(PlainScenes, PlaceEveryViewTheyPlaceRightOrRefuse) {
  const apptest::StitchedPhotos s = Stitch();
  ASSERT_TRUE(s.result == CbrevStitchRun::kDone || s.result == CbrevStitchRun::kNotAssembled) << s.result;
  if (s.result != CbrevStitchRun::kDone) return;
  EXPECT_GE(ExpectOverlapsTurnedAsTheCameraTurned(s, 0.25, false), 1);
}

const char* const kGreenDesktop = "/usr/share/backgrounds/mate/desktop/GreenTraditional.jpg";

// A level mosaic of 3 x 3 views of 45 degrees that overlap by 30 % in a row, 1500 x 1000 pixels.
testsupport::HandHeldViews LevelMosaic(const char* scene) {
  testsupport::HandHeldViews views;
  views.scene = scene;
  views.width = 1500;
  views.height = 1000;
  views.overlap = 0.30;
  views.level = true;
  views.count = 3;
  views.rows = 3;
  views.fieldDegrees = 45;
  return views;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlainScenes,
    testing::Values(PlainSceneCase{"LevelMosaicOf3x3", LevelMosaic(kGreenDesktop)},
                    PlainSceneCase{"LevelMosaicOf3x3InHighDefinition", LevelMosaic(kGreenDesktop), true}),
    [](const testing::TestParamInfo<PlainSceneCase>& info) { return std::string(info.param.name); });

}  // namespace
