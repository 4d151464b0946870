// The automatic stitch on rows of real photographs as a hand-held camera on automatic exposure takes
// them (PhotoRow.h): eight views 50 degrees wide, turned a step apart with a degree and a half of
// jitter in every angle, each with its own exposure (gains 0.75 to 1.25), the lens's cos^4
// vignetting, sensor noise and JPEG files of quality 85. Every photo of a row is placed (each shares
// a sixth of itself or more with a neighbour), and at its true turn from its neighbours, in the
// default mode and in the one-row mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/PhotoRow.h"

namespace {

using testsupport::PhotoRow;
using testsupport::PhotoRowSettings;
using testsupport::PhotoWorld;

class RowStitch : public CqlStitchingComputationAuto,
                  public CtbComputationProgressNone,
                  public testsupport::FakeImageSource {};

// A photographs' world and whether every photo of it was read (a photo that was not leaves the
// world black, where nothing can be stitched).
struct LoadedWorld {
  PhotoWorld world;
  bool loaded = false;
};

// The photographs' worlds, each loaded once for every case that uses it.
const LoadedWorld& Wallpapers(bool overcast) {
  // Built once and kept to the program's end (no test reads them after its own end).
  static const LoadedWorld* textured = nullptr;
  static const LoadedWorld* cloudy = nullptr;
  const LoadedWorld*& world = overcast ? cloudy : textured;
  if (!world) {
    auto* w = new LoadedWorld;
    w->loaded = w->world.Load(overcast ? testsupport::OvercastWallpapers() : testsupport::TexturedWallpapers(), 50);
    world = w;
  }
  return *world;
}

bool WallpapersInstalled() {
  for (const auto& paths : {testsupport::TexturedWallpapers(), testsupport::OvercastWallpapers()})
    for (const std::string& path : paths)
      if (::access(path.c_str(), R_OK) != 0) return false;
  return true;
}

struct RowCase {
  const char* name;
  uint64_t seed;
  double step;  // degrees between neighbours
  bool overcast = false;  // the world that starts with an overcast sky, else the textured one
  int width = 640;
  int height = 480;
};

std::string CaseName(const ::testing::TestParamInfo<RowCase>& info) { return info.param.name; }

// The angle (degrees) between the turn from view a to view b that the mosaic gives and the true one.
double TurnError(const CtbMosaic& mosaic, const PhotoRow& row, int32_t a, int32_t b) {
  const CtbMatrix33 found = mosaic.GetCamera(b).rotation * mosaic.GetCamera(a).rotation.Transpose();
  const CtbMatrix33 truth = testsupport::RelativeRotation(row.views[size_t(a - 1)], row.views[size_t(b - 1)]);
  return testsupport::RotationGapDegrees(found, truth);
}

class AutoStitchPhotoRow : public ::testing::TestWithParam<RowCase> {
protected:
  void SetUp() override {
    // The photographs come with the build's dependencies (scripts/install-deps: mate-backgrounds).
    ASSERT_TRUE(WallpapersInstalled()) << testsupport::kWallpaperFolder << " lacks the wallpapers";
  }

  // Stitches the row in one mode and checks every photo is placed, and each neighbour at its true
  // turn (whether the stitch linked the two or not: a photo put a degree off shows in the panorama
  // all the same).
  void ExpectEveryOverlappingPhotoKept(const PhotoRow& row, bool sequential) {
    SCOPED_TRACE(sequential ? "one-row mode" : "default mode");
    RowStitch computation;
    CqlShotOrientationMap shots;
    for (size_t k = 0; k < row.photos.size(); ++k) {
      ASSERT_NE(row.photos[k], nullptr);
      auto copy = std::make_unique<CtbImageT<CtbColor>>(row.photos[k]->GetWidth(), row.photos[k]->GetHeight());
      for (int y = 0; y < copy->GetHeight(); ++y)
        std::copy(row.photos[k]->Row(y), row.photos[k]->Row(y) + copy->GetWidth(), copy->Row(y));
      computation.SetShotImage(int(k) + 1, std::move(copy));
      shots[int32_t(k) + 1] = 0;
    }
    CtbMosaic mosaic;
    MatchMap coarse, fine;
    double focal = row.focal, distortion = 0;
    const int result = computation.AutoStitch(mosaic, shots, coarse, fine, {}, sequential, focal, distortion);
    // A row of 260 degrees or less is no ring.
    EXPECT_EQ(result, 9);
    EXPECT_NEAR(focal, row.focal, 0.02 * row.focal);
    const int count = int(row.views.size());
    // Every photo of these rows shares a sixth of itself or more with a neighbour: all are placed.
    for (int32_t a = 1; a <= count; ++a) EXPECT_TRUE(mosaic.IsStitched(a)) << "photo " << a << " is not placed";
    for (int32_t a = 1; a <= count; ++a) {
      for (int32_t b = 1; b <= count; ++b) {
        if (a == b || !mosaic.IsStitched(b)) continue;
        const double shared = testsupport::SharedFraction(row.views[size_t(a - 1)], row.views[size_t(b - 1)]);
        if (shared < 0.2) continue;
        EXPECT_TRUE(mosaic.IsStitched(a)) << "photo " << a << " shares " << shared << " of itself with placed photo " << b;
        // A misplaced photo lies degrees off; the focal length found a few tenths of a percent off
        // the truth turns each step a tenth of a degree or so too far or short.
        if (a < b && mosaic.IsStitched(a)) {
          EXPECT_LT(TurnError(mosaic, row, a, b), 0.25) << "photos " << a << " and " << b;
        }
      }
    }
    EXPECT_EQ(computation.Outstanding(), 0);
  }
};

TEST_P(AutoStitchPhotoRow, KeepsEveryPhotoThatOverlapsAPlacedOneInBothModes) {
  PhotoRowSettings settings;
  settings.width = GetParam().width;
  settings.height = GetParam().height;
  settings.seed = GetParam().seed;
  settings.stepDegrees = GetParam().step;
  const LoadedWorld& world = Wallpapers(GetParam().overcast);
  ASSERT_TRUE(world.loaded) << "the wallpapers in " << testsupport::kWallpaperFolder << " could not be read";
  const PhotoRow row = testsupport::MakePhotoRow(world.world, settings);
  ASSERT_EQ(row.photos.size(), 8u);
  ExpectEveryOverlappingPhotoKept(row, false);
  ExpectEveryOverlappingPhotoKept(row, true);
}

INSTANTIATE_TEST_SUITE_P(Rows, AutoStitchPhotoRow,
                         ::testing::Values(RowCase{"Seed1Step25", 1, 25}, RowCase{"Seed2Step25", 2, 25},
                                           RowCase{"Seed3Step30", 3, 30}, RowCase{"Seed4Step30", 4, 30}),
                         CaseName);

// Rows 35 and 40 degrees apart (a third to a sixth of each photo shared). The corners lose the
// evidence of the last pairs: the edges that the vignetting darkens stay below the corners' response
// floor, and the wedges fitted on leaf and wood lines disagree on their bisectors by degrees, so the
// votes of those pairs hold no candidate near the truth. Those photos are placed by the turn their
// pixels give; on seed 6 a photo that shares a sixth of itself with its neighbour links the rest
// of the row, which in the one-row mode its orientation alone would have put beside the first photo
// and closed into a ring that is not there.
INSTANTIATE_TEST_SUITE_P(WideRows, AutoStitchPhotoRow,
                         ::testing::Values(RowCase{"Seed1Step35", 1, 35}, RowCase{"Seed2Step40", 2, 40},
                                           RowCase{"Seed6Step40", 6, 40}),
                         CaseName);

// Full-size rows 30 degrees apart whose first photo lies wholly over an overcast sky (its exposure
// 0.76 to 1.10 on these seeds). At the pair scoring's level (320 x 240, smoothed) the photo has no
// corner above the response floor at all, and lowering the floor gives corners of the noise and the
// JPEG blocks that correspond to nothing, so its pair with photo 2 proposes nothing. The faint
// shapes of the clouds give the turn; the sky has no features for the registration to bear it out,
// and the photo is held where its pixels put it.
INSTANTIATE_TEST_SUITE_P(OvercastRows, AutoStitchPhotoRow,
                         ::testing::Values(RowCase{"Seed3Step30", 3, 30, true, 1280, 960},
                                           RowCase{"Seed4Step30", 4, 30, true, 1280, 960},
                                           RowCase{"Seed5Step30", 5, 30, true, 1280, 960}),
                         CaseName);

}  // namespace
