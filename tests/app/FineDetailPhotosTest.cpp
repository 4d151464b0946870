// Photos with detail down to the pixel through the wizard's stitch, with high definition and without.
// A camera's photos of grass, gravel or foliage hold detail (and noise) finer than the working size's
// pixels; the automatic stitch sees every photo reduced, and a reduction that keeps one sample of
// every few pixels turns that detail into a pattern of its own, different in every view, which the
// pair scoring then matches. The views here are cut from a photograph as a camera turning on its
// tripod sees them, or as it sees a world of photographs laid round it, with a grey texture of the
// scene's own at the scale of their pixels (+-40 levels), landscape and portrait: every photo must be
// placed with the field of view of the views' lens (40 degrees), to 1 %. The views are twice the
// working size across, the least reduction at which point sampling drops pixels whole.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevStitchRun.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/StitchedPhotos.h"
#include "tests/support/PhotoRow.h"

// Named, so that its helpers stay its own where test files are compiled in batches.
namespace fine_detail_photos {

constexpr double kPi = 3.14159265358979323846;

// Where the views look: cut from one photograph (Dune.jpg, taken as a view 100 degrees wide), or
// at a world of photographs laid round the viewer (neighbours overlapping by 30 % either way).
enum class Scene { kPhotograph, kWorld };

struct DetailCase {
  const char* name;
  Scene scene;
  int count, width, height;
  double fieldDegrees;
  double textureLevels;
};

void PrintTo(const DetailCase& c, std::ostream* os) { *os << c.name; }

using Stitched = apptest::StitchedPhotos;

class FineDetailPhotos : public apptest::AppTest, public testing::WithParamInterface<DetailCase> {
 protected:
  void SetUp() override {
    const DetailCase& c = GetParam();
    std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views;
    if (c.scene == Scene::kWorld) {
      testsupport::PhotoWorld world;
      ASSERT_TRUE(world.Load(testsupport::TexturedWallpapers(), 60));
      // Cells of one view pixel at the middle of a view.
      const double focal = c.width / 2.0 / std::tan(c.fieldDegrees / 2 * kPi / 180);
      world.AddFineTexture(int(std::lround(2 * kPi * focal)), c.textureLevels);
      testsupport::PhotoRowSettings settings;
      settings.count = c.count;
      settings.width = c.width;
      settings.height = c.height;
      settings.fieldDegrees = c.fieldDegrees;
      settings.stepDegrees = c.fieldDegrees * 0.7;
      settings.jitterDegrees = 0;
      settings.gainLow = settings.gainHigh = 1;
      settings.noise = 0;
      settings.jpegQuality = 0;
      views = std::move(testsupport::MakePhotoRow(world, settings).photos);
    } else {
      testsupport::TripodViewSettings settings;
      settings.count = c.count;
      settings.width = c.width;
      settings.height = c.height;
      settings.fieldDegrees = c.fieldDegrees;
      settings.textureLevels = c.textureLevels;
      views = testsupport::CutTripodViews(std::string(testsupport::kWallpaperFolder) + "/Dune.jpg", settings);
    }
    ASSERT_EQ(int(views.size()), c.count);
    for (size_t k = 0; k < views.size(); ++k) {
      ASSERT_NE(views[k], nullptr);
      const std::string path = folder.File("view-" + std::to_string(k + 1) + ".jpg");
      ASSERT_TRUE(CtbJPGSaver(92).Save(views[k].get(), path));
      photos.push_back(CtbString(path));
    }
  }

  // The load page's stitch run over the photos, as the wizard makes its document.
  Stitched Stitch(bool highDefinition) { return apptest::StitchPhotos(preferences, photos, highDefinition, false); }

  std::list<CtbString> photos;
};

TEST_P(FineDetailPhotos, EveryPhotoIsPlacedWithTheFieldOfViewOfItsLens) {
  const DetailCase& c = GetParam();
  for (bool highDefinition : {false, true}) {
    SCOPED_TRACE(highDefinition ? "high definition" : "reduced");
    const Stitched s = Stitch(highDefinition);
    EXPECT_EQ(s.loaded, c.count);
    EXPECT_EQ(s.result, CbrevStitchRun::kDone);
    EXPECT_EQ(s.placed, c.count);
    EXPECT_NEAR(s.fieldDegrees, c.fieldDegrees, 0.01 * c.fieldDegrees);
    EXPECT_TRUE(s.prompts.empty()) << s.prompts.front();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FineDetailPhotos,
    testing::Values(DetailCase{"LandscapeViewsOf1280x960", Scene::kPhotograph, 3, 1280, 960, 40, 40},
                    DetailCase{"PortraitViewsOf960x1280", Scene::kPhotograph, 3, 960, 1280, 40, 40},
                    DetailCase{"LandscapeViewsOf1280x960RoundTheViewer", Scene::kWorld, 2, 1280, 960, 40, 40}),
    [](const testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });

}  // namespace fine_detail_photos
