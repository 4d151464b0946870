// Rows and mosaics taken by hand: every view has a small tilt and roll of its own, as no camera
// held without a tripod is level. Views are cut from a landscape photograph laid round the camera as
// a cylinder, with a grey texture fixed to the scene at the views' own pixel scale, sensor noise and
// JPEG compression; the wizard's stitch must place every view and find the lens within 1 %. The row
// check that refuses a row whose views do not join must still refuse a row with a view taken out and
// one with a view of another scene.
#include <gtest/gtest.h>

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
#include "tests/support/CameraEffects.h"
#include "tests/support/PhotoRow.h"

namespace {

struct HandHeldCase {
  const char* name;
  const char* scene;  // a wallpaper, laid round the camera over 170 degrees
  int width, height;
  int count;           // views a row
  int rows;            // 1, or 2 for a mosaic of two rows, one above the other
  double overlap;      // of neighbours in a row
  double driftDegrees; // the pitch wanders by as much from the row's first view to its last
  uint64_t seed;       // the views' pitch and roll
};

void PrintTo(const HandHeldCase& c, std::ostream* os) { *os << c.name; }

constexpr double kField = 40;

// A pitch of 0.5 to 1.5 degrees and a roll of 0.5 to 2 degrees for each view, each of either sign,
// the pitch on a drift that moves evenly along the row.
void HoldByHand(const HandHeldCase& c, int count, testsupport::TripodViewSettings& settings) {
  testsupport::SceneRandom random(c.seed);
  auto sign = [&random] { return random.Uniform() < 0.5 ? -1.0 : 1.0; };
  for (int k = 0; k < count; ++k) {
    const double drift = count > 1 ? c.driftDegrees * (double(k) / (count - 1) - 0.5) : 0;
    settings.pitchDegrees.push_back(drift + sign() * random.Uniform(0.5, 1.5));
    settings.rollDegrees.push_back(sign() * random.Uniform(0.5, 2.0));
  }
}

// The views of the case, view 1 first: a row left to right (the rows of a mosaic top first).
std::vector<std::unique_ptr<CtbImageT<CtbColor>>> MakeViews(const HandHeldCase& c) {
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views;
  for (int r = 0; r < c.rows; ++r) {
    testsupport::TripodViewSettings settings;
    settings.count = c.count;
    settings.width = c.width;
    settings.height = c.height;
    settings.fieldDegrees = kField;
    settings.overlap = c.overlap;
    settings.sourceFieldDegrees = 170;
    settings.cylinder = true;
    settings.textureLevels = 6;
    settings.textureOctaves = 3;
    HandHeldCase rowCase = c;
    rowCase.seed = c.seed * 31 + uint64_t(r);
    HoldByHand(rowCase, c.count, settings);
    // The rows of a mosaic overlap by about a third of a view's height.
    const double rowStep = 2 * std::atan(c.height / 2.0 / testsupport::TripodViewFocal(settings)) * 180 /
                           3.14159265358979323846 * 0.65;
    for (double& pitch : settings.pitchDegrees) pitch += (0.5 * (c.rows - 1) - r) * rowStep;
    std::vector<std::unique_ptr<CtbImageT<CtbColor>>> row =
        testsupport::CutTripodViews(std::string(testsupport::kWallpaperFolder) + "/" + c.scene, settings);
    if (int(row.size()) != c.count) return {};
    for (size_t k = 0; k < row.size(); ++k) {
      testsupport::CameraEffects effects;
      effects.noise = 3;
      effects.seed = c.seed * 1000 + uint64_t(r) * 100 + k;
      effects.jpegQuality = 0;
      views.push_back(testsupport::Photograph(std::move(row[k]), effects));
    }
  }
  return views;
}

class HandHeldRows : public apptest::AppTest, public testing::WithParamInterface<HandHeldCase> {
 protected:
  void SetUp() override {
    const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views = MakeViews(GetParam());
    ASSERT_EQ(int(views.size()), GetParam().count * GetParam().rows);
    for (size_t k = 0; k < views.size(); ++k) {
      ASSERT_TRUE(views[k]);
      const std::string path = folder.File("v" + std::to_string(k + 1) + ".jpg");
      ASSERT_TRUE(CtbJPGSaver(92).Save(views[k].get(), path));
      photos.push_back(CtbString(path));
    }
  }

  std::list<CtbString> photos;
};

TEST_P(HandHeldRows, PlacesEveryViewWithTheLens) {
  const HandHeldCase& c = GetParam();
  const apptest::StitchedPhotos s =
      apptest::StitchPhotos(preferences, photos, false, false,
                            c.rows > 1 ? CbrevDoc::kMosaic : CbrevDoc::kPanorama);
  EXPECT_EQ(s.result, CbrevStitchRun::kDone);
  EXPECT_EQ(s.placed, c.count * c.rows);
  EXPECT_NEAR(s.fieldDegrees, kField, 0.01 * kField);
}

HandHeldCase Row(const char* name, const char* scene, double overlap, uint64_t seed, double drift = 0) {
  return {name, scene, 3000, 2000, 5, 1, overlap, drift, seed};
}

// Views of 6 MP stitched at the working size (the stitch reads them at about 680 x 450). The
// ladybird's views are soft away from the leaf (the photograph magnified eightfold) and the corners
// of most of their overlaps match nothing: their shots are placed from a neighbour, by the turn their
// pixels show.
INSTANTIATE_TEST_SUITE_P(
    Table, HandHeldRows,
    testing::Values(Row("LadyBirdRow", "LadyBird.jpg", 0.40, 3),
                    Row("DuneRowWhosePitchDrifts", "Dune.jpg", 0.35, 9, 4),
                    HandHeldCase{"DuneMosaicOfTwoRows", "Dune.jpg", 3000, 2000, 3, 2, 0.35, 0, 5}),
    [](const testing::TestParamInfo<HandHeldCase>& info) { return std::string(info.param.name); });

// A hand-held row with a view taken out, and one with a view of another scene in its middle: their
// neighbours do not join, and the row is refused.
class HandHeldRowRefusals : public apptest::AppTest {
 protected:
  std::list<CtbString> Save(const std::vector<std::unique_ptr<CtbImageT<CtbColor>>>& views, const std::string& tag) {
    std::list<CtbString> paths;
    for (size_t k = 0; k < views.size(); ++k) {
      const std::string path = folder.File(tag + std::to_string(k + 1) + ".jpg");
      EXPECT_TRUE(views[k] && CtbJPGSaver(92).Save(views[k].get(), path));
      paths.push_back(CtbString(path));
    }
    return paths;
  }
};

TEST_F(HandHeldRowRefusals, ARowWithAViewTakenOutOrOneOfAnotherSceneIsRefused) {
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views = MakeViews(Row("", "Dune.jpg", 0.35, 1));
  ASSERT_EQ(views.size(), 5u);
  views.erase(views.begin() + 2);
  {
    SCOPED_TRACE("a view taken out");
    EXPECT_NE(apptest::StitchPhotos(preferences, Save(views, "gap"), false, false).result, CbrevStitchRun::kDone);
  }
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> elsewhere = MakeViews(Row("", "LadyBird.jpg", 0.35, 1));
  ASSERT_EQ(elsewhere.size(), 5u);
  views.insert(views.begin() + 2, std::move(elsewhere[2]));
  {
    SCOPED_TRACE("a view of another scene");
    EXPECT_NE(apptest::StitchPhotos(preferences, Save(views, "other"), false, false).result, CbrevStitchRun::kDone);
  }
}

}  // namespace
