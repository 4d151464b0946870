// The automatic stitch of a full turn of three rows whose world is a real photograph: the soft
// stretches, gradients and JPEG traces of a photo instead of the procedural world's sharp blocks.
// 24 views of 512 x 384, 65 degrees wide, rows at tilts +28, 0 and -28, every 45 degrees around,
// sampled bicubically from the photo wrapped around the sphere and saved as JPEG files of quality 92;
// the lens centre at the middle of the image; the stitch starts from the true focal length.
//
// A world made of many photographs side by side in bands brings what one photo wrapped around does
// not: columns where every band is soft, whose neighbours hold few corners that match.
//
// Seam error (RotationSeams.h): for two neighbouring views, the mean distance, in the second view's
// pixels, between where a grid of the first view's pixels lands in the second by the solved turn
// between them and by the true turn, both through the true lens. The worst pair must stay under a
// pixel.
//
// Photographs of patterns that repeat (a garden's rows of leaves, window blinds' stripes) offer
// pairs a place one period off that registers with a good correlation. A view may then be left out
// for want of evidence, but every view the stitch places must lie where it belongs: each of those
// sets reproduces, at its size here, a view placed tens of degrees from its place when any
// registration that correlates well was taken. Under the thread checks (scripts/tsan) each is
// stitched from its middle row alone: the same threaded work over a pattern that repeats, at the
// same size, in a fraction of the time the whole turn takes there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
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

// A stitch of the full turn over a photograph: 24 views of width x 3/4 width, their true cameras, and
// what the stitch made of them.
struct PhotoTurn {
  std::vector<testsupport::SceneCamera> views;
  CtbMosaic mosaic;
  double focal = 0;
  double solvedFocal = 0;
  int result = 0;
  int outstanding = 0;
};

// Stitches the views of `turn` (set already) as rendered by `render`, from the true focal length.
void StitchViews(const std::function<std::unique_ptr<CtbImageT<CtbColor>>(const testsupport::SceneCamera&)>& render,
                 PhotoTurn& turn, MatchMap* matches = nullptr) {
  CqlShotOrientationMap shots;
  for (size_t k = 0; k < turn.views.size(); ++k) shots[int(k) + 1] = 0;
  PhotoTurnComputation computation;
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> photos(turn.views.size());
  CtbThreadPool::Instance().Run(int(turn.views.size()), [&](int k) {
    testsupport::CameraEffects effects;
    effects.jpegQuality = 92;
    photos[size_t(k)] = testsupport::Photograph(render(turn.views[size_t(k)]), effects);
  });
  for (size_t k = 0; k < photos.size(); ++k) {
    if (!photos[k]) {
      ADD_FAILURE() << "view " << k + 1 << " was not made";
      return;
    }
    computation.SetShotImage(int(k) + 1, std::move(photos[k]));
  }
  MatchMap coarse, fine;
  turn.solvedFocal = turn.focal;
  double distortion = 0;
  turn.result = computation.AutoStitch(turn.mosaic, shots, coarse, fine, {}, false, turn.solvedFocal, distortion);
  turn.outstanding = computation.Outstanding();
  if (matches) *matches = computation.matchMap;
}

// Stitches the turn, or its middle row alone (8 views); false (with a failure recorded) when the
// photo is missing.
bool StitchPhotoTurn(const std::string& name, int width, PhotoTurn& turn, bool middleRowOnly = false) {
  // The package that scripts/install-deps installs for its real photographs.
  const std::string photo = testsupport::FindWallpaperPhoto({name});
  if (photo.empty()) {
    ADD_FAILURE() << "the mate-backgrounds package provides the photo " << name;
    return false;
  }
  const int height = width * 3 / 4;
  turn.focal = (width / 2.0) / std::tan(65.0 / 2 * kPhotoTurnPi / 180);
  const std::unique_ptr<testsupport::PhotoSphere> world =
      testsupport::PhotoSphere::Load(photo, int(2 * kPhotoTurnPi * turn.focal));
  if (!world) {
    ADD_FAILURE() << "the photo " << name << " does not load";
    return false;
  }
  for (int row = middleRowOnly ? 1 : 0; row <= (middleRowOnly ? 1 : 2); ++row)
    for (int column = 0; column < 8; ++column) {
      testsupport::SceneCamera view;
      // The lens centre at the middle of the image, (W - 1) / 2 and (H - 1) / 2, half a pixel from
      // where the stitch starts it.
      view.WithSize(width, height).WithTurn(45.0 * column, 28.0 - 28.0 * row, 0);
      view.focal = turn.focal;
      turn.views.push_back(view);
    }
  StitchViews([&](const testsupport::SceneCamera& view) { return world->RenderColour(view); }, turn);
  return true;
}

TEST(AutoStitchPhotoTurn, ThreeRowsOfAPhotographCloseWithEverySeamUnderAPixel) {
  PhotoTurn turn;
  ASSERT_TRUE(StitchPhotoTurn("nature/Wood.jpg", 512, turn));
  EXPECT_EQ(turn.result, 8);
  ASSERT_EQ(turn.mosaic.CountStitched(), 24);
  const std::vector<testsupport::PairSeam> seams = testsupport::RotationSeamErrors(turn.mosaic, turn.views);
  // Every view has neighbours in its row and in the rows beside it, both ways.
  EXPECT_GE(seams.size(), 96u);
  const auto worst = std::max_element(seams.begin(), seams.end(),
                                      [](const auto& a, const auto& b) { return a.mean < b.mean; });
  ASSERT_NE(worst, seams.end());
  EXPECT_LT(worst->mean, 1.0) << "views " << worst->from << " to " << worst->to;
  EXPECT_NEAR(turn.solvedFocal, turn.focal, 0.002 * turn.focal);
  EXPECT_EQ(turn.outstanding, 0);
}

// A world of many photographs side by side in bands (ManyPhotographsInBands): where the photos of a
// column are soft (the overcast sky and the road of Storm.jpg in the middle band, the smooth water
// of Aqua.jpg above), neighbours there hold few corners that match, and the walk over the scored
// pairs places the views on either side through other neighbours without ever linking them. The
// turn is closed all the same, through the seven other steps around it, whose small errors then add
// up on that column's seams. Views of 512 x 384, 65 degrees wide, rows at tilts +28, 0 and -28 every
// 45 degrees around, 1.7 degrees of jitter in every angle, JPEG quality 92.
//
// The seams judged against the median are those of the panorama the stitch renders from its own
// lens (TransferSeamErrors): the turns-only measure carries the half pixel between the views' lens
// centre and the middle the stitch takes, which a rendered panorama does not show, so that its
// median says more about that half pixel than about the seams.
TEST(AutoStitchPhotoTurn, ManyPhotographsInBandsLinkEveryOverlappingPairOfTheTurn) {
  PhotoTurn turn;
  turn.views = testsupport::ThreeRowTurnViews(512, 65, 28, 1.7, 3);
  turn.focal = turn.views[0].focal;
  const std::unique_ptr<testsupport::PhotoTiles> world =
      testsupport::PhotoTiles::Load(testsupport::ManyPhotographsInBands(), int(2 * kPhotoTurnPi * turn.focal));
  ASSERT_TRUE(world) << "the mate-backgrounds package provides the photos";
  StitchViews([&](const testsupport::SceneCamera& view) { return world->RenderColour(view); }, turn);
  EXPECT_EQ(turn.result, 8);
  ASSERT_EQ(turn.mosaic.CountStitched(), 24);
  // Every two views that truly share a fifth of either are linked: no seam of the turn is left to
  // the long way round.
  int overlapping = 0;
  for (int a = 1; a <= 24; ++a)
    for (int b = a + 1; b <= 24; ++b) {
      const testsupport::SceneCamera& va = turn.views[size_t(a - 1)];
      const testsupport::SceneCamera& vb = turn.views[size_t(b - 1)];
      if (std::max(testsupport::SharedGridFraction(va, vb), testsupport::SharedGridFraction(vb, va)) < 0.2) continue;
      ++overlapping;
      EXPECT_TRUE(turn.mosaic.IsLinked(a, b)) << "views " << a << " and " << b;
    }
  // Neighbours in the rows and between them.
  EXPECT_GE(overlapping, 40);
  const std::vector<testsupport::PairSeam> seams = testsupport::RotationSeamErrors(turn.mosaic, turn.views);
  for (const testsupport::PairSeam& seam : seams)
    EXPECT_LT(seam.mean, 1.0) << "views " << seam.from << " to " << seam.to;
  // The seams of the panorama the stitch renders: none stands out of the rest, as a column whose
  // pairs were never linked would (the worst of them at most three and a half times the median: with
  // the lens fitted to the seams' own pixels the median is 0.143 pixel and the worst, views 22 and
  // 23 over the soft column, 0.433; fitted to the gaps between rays times the focal length they were
  // 0.148 and 0.410).
  std::vector<testsupport::PairSeam> shown = testsupport::TransferSeamErrors(turn.mosaic, turn.views);
  ASSERT_FALSE(shown.empty());
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.mean < b.mean; });
  const testsupport::PairSeam& worst = shown.back();
  const double median = shown[shown.size() / 2].mean;
  EXPECT_LT(worst.mean, 1.0) << "views " << worst.from << " to " << worst.to;
  EXPECT_LE(worst.mean, 3.5 * median) << "views " << worst.from << " to " << worst.to << ", median " << median;
  EXPECT_NEAR(turn.solvedFocal, turn.focal, 0.002 * turn.focal);
  EXPECT_EQ(turn.outstanding, 0);
}

struct RepeatingPatternCase {
  const char* name;    // the case's name
  const char* photo;   // the wallpaper photograph
  int width;           // of each view, pixels
  bool middleRowOnly;  // the 8 views of the middle row instead of the 24 of the turn
  int placed;          // views that the evidence of the case places
};

void PrintTo(const RepeatingPatternCase& c, std::ostream* os) { *os << c.name; }

class AutoStitchPhotoTurnRepeating : public ::testing::TestWithParam<RepeatingPatternCase> {};

// The angle (degrees) of the rotation between the solved and the true turn from view a to view b.
double TurnErrorDegrees(const PhotoTurn& turn, int32_t a, int32_t b) {
  testsupport::SceneMatrix ra, rb;
  for (int k = 0; k < 9; ++k) {
    ra.m[k] = turn.mosaic.GetCamera(a).rotation.m[k];
    rb.m[k] = turn.mosaic.GetCamera(b).rotation.m[k];
  }
  const testsupport::SceneMatrix solved = rb * ra.Transpose();
  const testsupport::SceneMatrix truth =
      turn.views[size_t(b - 1)].Rotation() * turn.views[size_t(a - 1)].Rotation().Transpose();
  const testsupport::SceneMatrix error = solved * truth.Transpose();
  const double cosine = std::clamp((error.m[0] + error.m[4] + error.m[8] - 1) / 2, -1.0, 1.0);
  return std::acos(cosine) * 180 / kPhotoTurnPi;
}

TEST_P(AutoStitchPhotoTurnRepeating, EveryPlacedViewLiesWhereItBelongs) {
  const RepeatingPatternCase& c = GetParam();
  PhotoTurn turn;
  ASSERT_TRUE(StitchPhotoTurn(c.photo, c.width, turn, c.middleRowOnly));
  // The views whose evidence places them: the others are left out rather than placed a period off.
  EXPECT_GE(turn.mosaic.CountStitched(), c.placed);
  // Placed views that overlap: within a pixel of each other.
  const std::vector<testsupport::PairSeam> seams = testsupport::RotationSeamErrors(turn.mosaic, turn.views);
  for (const testsupport::PairSeam& seam : seams)
    EXPECT_LT(seam.mean, 1.0) << "views " << seam.from << " to " << seam.to;
  // Every two placed views, neighbours or not, turned from each other as they truly are (a view
  // placed elsewhere than among its neighbours has no seam with them).
  for (const auto& [a, shotA] : turn.mosaic)
    for (const auto& [b, shotB] : turn.mosaic) {
      if (a < b && turn.mosaic.IsStitched(a) && turn.mosaic.IsStitched(b)) {
        EXPECT_LT(TurnErrorDegrees(turn, a, b), 0.25) << "views " << a << " and " << b;
      }
    }
  EXPECT_NEAR(turn.solvedFocal, turn.focal, 0.002 * turn.focal);
  EXPECT_EQ(turn.outstanding, 0);
}

// Each at the smallest of the sizes tried (512, 640, 768 wide) at which it placed a view wrongly;
// every view is placed, the garden's leaves in the rows above and below by the turns their pixels
// give. Under the thread checks the whole turn takes longer than their time limit on a slow
// machine: there each case is the middle row at the same size.
//
// The garden's middle row closes into a ring only when views 6 and 7 are placed, by the turns
// their pixels give. Searched on pyramids whose smoothing had darkened a frame, the correlations
// fell and the turns found were drawn up to three pixels off: those two were left out (eight of
// the whole turn). The open chain of the other six fitted its lens 0.09 % short, the views' lens
// centre lying half a pixel from the middle where the stitch takes it (with the lens held at the
// true one, views 5 and 8 came out 0.05 degree apart), and each of its five links turned about
// 0.055 degree the same way: 0.27 degree. With the views' centre put where the stitch takes it,
// view 2 was the one placed by its pixels, 0.18 degree off, and views 5 and 8 came out 0.25 apart.
// Closed, the ring holds the lens: the worst pair of the row is 0.06 degree off, of the blinds'
// row 0.16.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadChecked = true;
#else
constexpr bool kThreadChecked = false;
#endif
INSTANTIATE_TEST_SUITE_P(
    Photos, AutoStitchPhotoTurnRepeating,
    ::testing::Values(kThreadChecked ? RepeatingPatternCase{"GardenLeaves", "nature/Garden.jpg", 768, true, 8}
                                     : RepeatingPatternCase{"GardenLeaves", "nature/Garden.jpg", 768, false, 24},
                      kThreadChecked ? RepeatingPatternCase{"BlindsStripes", "nature/Blinds.jpg", 512, true, 8}
                                     : RepeatingPatternCase{"BlindsStripes", "nature/Blinds.jpg", 512, false, 24}),
    [](const ::testing::TestParamInfo<RepeatingPatternCase>& info) { return std::string(info.param.name); });

}  // namespace

