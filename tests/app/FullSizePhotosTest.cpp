// The photos of today's cameras through the wizard's stitch, with high definition and without: views
// cut from a photograph as a camera turning on its tripod sees them (pinhole, turned about the
// vertical axis, neighbours overlapping by 30 %), at sizes whose focal length in pixels lies beyond
// what a shot of the working size ever has. High definition stitches them at their full size; it must
// place every photo that the reduced stitch places, find the same field of view, and give a panorama
// of the same shape.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevStitchRun.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/StitchedPhotos.h"
#include "tests/support/PhotoRow.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ViewsCase {
  const char* name;
  testsupport::TripodViewSettings views;
  // How far the field of view found may lie from the views' own, as a fraction of it.
  double fieldTolerance;
};

void PrintTo(const ViewsCase& c, std::ostream* os) { *os << c.name; }

// Views of `field` degrees cut from the photograph taken as a view `source` degrees wide (wide
// enough for the row to stay within it).
ViewsCase Case(const char* name, int count, int width, int height, double field, double tolerance,
               double source = 100) {
  ViewsCase c{name, {}, tolerance};
  c.views.count = count;
  c.views.width = width;
  c.views.height = height;
  c.views.fieldDegrees = field;
  c.views.sourceFieldDegrees = source;
  return c;
}

using Stitched = apptest::StitchedPhotos;

class FullSizePhotos : public apptest::AppTest, public testing::WithParamInterface<ViewsCase> {
 protected:
  void SetUp() override {
    const testsupport::TripodViewSettings& settings = GetParam().views;
    const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views =
        testsupport::CutTripodViews(std::string(testsupport::kWallpaperFolder) + "/Dune.jpg", settings);
    ASSERT_EQ(int(views.size()), settings.count);
    for (size_t k = 0; k < views.size(); ++k) {
      const std::string path = folder.File("view-" + std::to_string(k + 1) + ".jpg");
      ASSERT_TRUE(CtbJPGSaver(92).Save(views[k].get(), path));
      photos.push_back(CtbString(path));
    }
  }

  // The load page's stitch run over the photos, as the wizard makes its document, with a small
  // preview so that the render stays quick.
  Stitched Stitch(bool highDefinition) { return apptest::StitchPhotos(preferences, photos, highDefinition, true); }

  std::list<CtbString> photos;
};

TEST_P(FullSizePhotos, HighDefinitionPlacesEveryPhotoWithTheFieldOfViewOfTheReducedStitch) {
  const ViewsCase& c = GetParam();
  const Stitched reduced = Stitch(false);
  const Stitched full = Stitch(true);
  for (const Stitched* s : {&reduced, &full}) {
    SCOPED_TRACE(s == &full ? "high definition" : "reduced");
    EXPECT_EQ(s->loaded, c.views.count);
    EXPECT_EQ(s->placed, c.views.count);
    EXPECT_NEAR(s->fieldDegrees, c.views.fieldDegrees, c.fieldTolerance * c.views.fieldDegrees);
    EXPECT_TRUE(s->prompts.empty()) << s->prompts.front();
  }
  ASSERT_GT(reduced.aspect, 0);
  EXPECT_NEAR(full.aspect, reduced.aspect, 0.02 * reduced.aspect);
}

// The focal lengths of the views (the bounds set for the working size stop at 6,000 pixels): 6,045
// pixels for the 40-degree strips, 6,806 for the 20-degree views, 9,144 and 6,858 for the 10-degree
// ones. The 10-degree views magnify the photograph seven- to tenfold: their pictures hold no detail
// at the scale of a full-size pixel, and the narrow field tells the focal length only weakly (the
// reduced stitch of the 1600-pixel views finds 10.6 degrees). Where the solve took the gaps between
// rays for its measure, which shrink as the lens grows whatever the matches say, it ran off to the
// longest lens and fell back to the one it started from, 27 degrees, as both stitches of the
// 1200-pixel views did. The reduced stitch of the 1200-pixel views, whose matches slide along the
// photograph's grass stalks, finds 10.58 degrees when each correspondence's gap between rays is taken
// times the focal length and 10.74 when it is measured in pixels (with high definition 10.33 and
// 9.88): a weighing of the matches within a percent of another moves it by as much, the field of
// view telling the lens so weakly. Their matches cannot tell it closer: from 0.94 to 1.02 times the
// true focal length, the lens search's score of the 1200-pixel views' reduced stitch changes by
// under 2 % (1,112 correspondences, 0.09 pixels off on average at the true lens), and the lens a
// run starts the full-size registration from moves the high-definition result by as much (10.00
// degrees from a first guess of 11.9, 9.39 from one of 10.7).
//
// Small views of wide lenses, whose overlap bends enough to tell the lens: 30 degrees at 480 x 360
// and 40 degrees at 320 x 240, within 1 % with the lens search scoring what a user sees at the seams.
INSTANTIATE_TEST_SUITE_P(
    Table, FullSizePhotos,
    testing::Values(Case("FortyDegreeStripsOf4400x900", 3, 4400, 900, 40, 0.01),
                    Case("TwentyDegreeViewsOf2400x1350", 3, 2400, 1350, 20, 0.01),
                    Case("TenDegreeViewsOf1600x1200", 5, 1600, 1200, 10, 0.07),
                    Case("TenDegreeViewsOf1200x900", 5, 1200, 900, 10, 0.08),
                    Case("ThirtyDegreeViewsOf480x360", 5, 480, 360, 30, 0.01, 130),
                    Case("FortyDegreeViewsOf320x240", 4, 320, 240, 40, 0.01, 140)),
    [](const testing::TestParamInfo<ViewsCase>& info) { return std::string(info.param.name); });

}  // namespace
