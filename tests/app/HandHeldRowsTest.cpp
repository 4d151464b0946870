// Rows and mosaics taken by hand: every view has a small tilt and roll of its own, as no camera
// held without a tripod is level. Views are cut from a photograph laid round the camera as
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
#include "tests/support/HandHeldViews.h"

namespace {

struct HandHeldCase {
  const char* name;
  testsupport::HandHeldViews views;
  bool highDefinition = false;
};

void PrintTo(const HandHeldCase& c, std::ostream* os) { *os << c.name; }

class HandHeldRows : public apptest::AppTest, public testing::WithParamInterface<HandHeldCase> {
 protected:
  void SetUp() override {
    const testsupport::HandHeldViews& c = GetParam().views;
    const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views = testsupport::MakeHandHeldViews(c);
    ASSERT_EQ(int(views.size()), c.count * c.rows);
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
  const testsupport::HandHeldViews& c = GetParam().views;
  const apptest::StitchedPhotos s =
      apptest::StitchPhotos(preferences, photos, GetParam().highDefinition, false,
                            c.rows > 1 ? CbrevDoc::kMosaic : CbrevDoc::kPanorama);
  EXPECT_EQ(s.result, CbrevStitchRun::kDone);
  EXPECT_EQ(s.placed, c.count * c.rows);
  EXPECT_NEAR(s.fieldDegrees, c.fieldDegrees, 0.01 * c.fieldDegrees);
}

testsupport::HandHeldViews Row(const char* scene, double overlap, uint64_t seed, double drift = 0) {
  testsupport::HandHeldViews views;
  views.scene = scene;
  views.overlap = overlap;
  views.seed = seed;
  views.driftDegrees = drift;
  return views;
}

testsupport::HandHeldViews Sized(testsupport::HandHeldViews views, int width, int height) {
  views.width = width;
  views.height = height;
  return views;
}

testsupport::HandHeldViews Mosaic(const char* scene, double overlap, uint64_t seed) {
  testsupport::HandHeldViews views = Row(scene, overlap, seed);
  views.count = 3;
  views.rows = 2;
  return views;
}

// A level mosaic of 3 x 3 views of 45 degrees, as from a tripod.
testsupport::HandHeldViews LevelMosaic(const char* scene, double overlap, uint64_t seed) {
  testsupport::HandHeldViews views = Mosaic(scene, overlap, seed);
  views.rows = 3;
  views.fieldDegrees = 45;
  views.level = true;
  return views;
}

testsupport::HandHeldViews Short(testsupport::HandHeldViews views, int count) {
  views.count = count;
  return views;
}

// Views of 3 to 24 MP, stitched at the working size (the stitch reads a 6 MP view at about 680 x 450)
// or, with High Definition, at a larger one. The ladybird's and the garden's views are soft away from
// their subject (the photograph magnified eightfold) and the corners of most of their overlaps match
// nothing: their shots are placed from a neighbour, by the turn their pixels show, and some view has
// no features at all. The grid of points that holds such a view must reach the final adjustment, or
// the view floats free of the row and is put anywhere. Where the turn search finds no clear turn
// either, the flower's end view is turned from its neighbour by the row's mean turn, then by its own
// tilt and roll, which the two views' pixels show on cylinders. In a mosaic of such views the shots
// held by their turns close rounds through both rows: the turns must be found through the lens the
// matched corners tell, not through the first guess (a fifth short), which their points would hold
// the lens to. In a level mosaic the first corners to match may be those of one pair of a row, whose
// strip tells the lens 8 % short, as near the guess as that: the turns are searched through the guess
// until two pairs' corners tell the lens, and the views held by turns found through the guess are
// placed again through it.
INSTANTIATE_TEST_SUITE_P(
    Table, HandHeldRows,
    testing::Values(HandHeldCase{"LadyBirdRow", Row("LadyBird.jpg", 0.40, 3)},
                    HandHeldCase{"LadyBirdRowWithAViewWithoutFeatures", Row("LadyBird.jpg", 0.35, 2)},
                    HandHeldCase{"GardenRow", Row("Garden.jpg", 0.35, 1)},
                    HandHeldCase{"FlowerRowWhoseEndViewIsPlacedByItsPixels", Row("FreshFlower.jpg", 0.35, 1)},
                    HandHeldCase{"DuneRowWhosePitchDrifts", Row("Dune.jpg", 0.35, 9, 4)},
                    HandHeldCase{"DuneMosaicOfTwoRows", Mosaic("Dune.jpg", 0.35, 5)},
                    HandHeldCase{"LadyBirdMosaicOfTwoRowsHeldByTurns", Mosaic("LadyBird.jpg", 0.35, 5)},
                    HandHeldCase{"LadyBirdLevelMosaicOf3x3HeldByTurns", LevelMosaic("LadyBird.jpg", 0.30, 1)},
                    HandHeldCase{"LadyBirdLevelMosaicOf3x3InHighDefinition", LevelMosaic("LadyBird.jpg", 0.30, 1),
                                 true},
                    HandHeldCase{"MeadowRowOf3MP", Sized(Row("GreenMeadow.jpg", 0.25, 3), 2124, 1416)},
                    HandHeldCase{"WoodRowInHighDefinition", Row("Wood.jpg", 0.30, 6), true},
                    HandHeldCase{"RainDropsRowOf12MP", Sized(Row("RainDrops.jpg", 0.30, 5), 4200, 2800)},
                    HandHeldCase{"BlindsRowOf24MPInHighDefinition",
                                 Short(Sized(Row("Blinds.jpg", 0.45, 7), 6000, 4000), 3), true}),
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
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views = testsupport::MakeHandHeldViews(Row("Dune.jpg", 0.35, 1));
  ASSERT_EQ(views.size(), 5u);
  views.erase(views.begin() + 2);
  {
    SCOPED_TRACE("a view taken out");
    EXPECT_NE(apptest::StitchPhotos(preferences, Save(views, "gap"), false, false).result, CbrevStitchRun::kDone);
  }
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> elsewhere = testsupport::MakeHandHeldViews(Row("LadyBird.jpg", 0.35, 1));
  ASSERT_EQ(elsewhere.size(), 5u);
  views.insert(views.begin() + 2, std::move(elsewhere[2]));
  {
    SCOPED_TRACE("a view of another scene");
    EXPECT_NE(apptest::StitchPhotos(preferences, Save(views, "other"), false, false).result, CbrevStitchRun::kDone);
  }
}

// A hand-held row given in another order than its views': refused, or every photo placed where its
// view looks. The order is the views' numbers (1 the leftmost) as the photos are given.
struct ReorderedRowCase {
  const char* name;
  testsupport::HandHeldViews views;
  const char* order;
};

void PrintTo(const ReorderedRowCase& c, std::ostream* os) { *os << c.name; }

class HandHeldRowsInAnotherOrder : public HandHeldRowRefusals, public testing::WithParamInterface<ReorderedRowCase> {};

TEST_P(HandHeldRowsInAnotherOrder, AreRefusedOrPlacedWhereTheirViewsLook) {
  const ReorderedRowCase& c = GetParam();
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views = testsupport::MakeHandHeldViews(c.views);
  ASSERT_EQ(int(views.size()), c.views.count);
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> given;
  std::vector<int> viewOf;
  for (const char* o = c.order; *o; ++o) {
    viewOf.push_back(*o - '1');
    given.push_back(std::move(views[size_t(viewOf.back())]));
  }
  const apptest::StitchedPhotos s = apptest::StitchPhotos(preferences, Save(given, "v"), false, false);
  if (s.result != CbrevStitchRun::kDone) return;
  // The views' true headings, a step apart, taken from the first photo placed.
  const double step = c.views.fieldDegrees * (1 - c.views.overlap);
  ASSERT_EQ(s.headingDegrees.size(), viewOf.size());
  int first = -1;
  for (size_t k = 0; k < viewOf.size(); ++k) {
    if (std::isnan(s.headingDegrees[k])) continue;
    if (first < 0) first = viewOf[k];
    EXPECT_NEAR(s.headingDegrees[k], (viewOf[k] - first) * step, 0.5) << "photo " << k + 1 << ", view " << viewOf[k] + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandHeldRowsInAnotherOrder,
    testing::Values(ReorderedRowCase{"TwoViewsSwapped", Row("Dune.jpg", 0.35, 1), "13245"},
                    ReorderedRowCase{"RightToLeft", Row("Dune.jpg", 0.35, 1), "54321"},
                    ReorderedRowCase{"SoftViewsShuffled", Row("LadyBird.jpg", 0.40, 3), "15342"}),
    [](const testing::TestParamInfo<ReorderedRowCase>& info) { return std::string(info.param.name); });

}  // namespace
