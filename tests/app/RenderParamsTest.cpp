// The render parameters the document computes for an output height.
#include <cmath>
#include <memory>

#include "app/CbrevDoc.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/Rotations.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::AppTest;

// Checks how the output size, reference focal, projection and reference rotation follow from the
// shots of the selected stitch and the document's settings. A test adds shots, sets fields of the
// document and calls Compute, then reads the returned copy or the rotation left in the document.
// That document keeps its state between calls within a test, so their order matters; gtest builds
// a new fixture for each test.
class RenderParamsTest : public AppTest {
 protected:
  RenderParamsTest() : doc(preferences) {}

  // A 640 x 480 shot with the given focal and rotation, a member of the selected stitch.
  int AddShot(double focal, const CtbMatrix33& rotation) {
    CqlkKernel& kernel = doc.GetKernel();
    auto* shot = new CtbShot();
    shot->SetImageSize(640, 480);
    shot->GetCamera().SetFrame(0, CtbCameraParameters(320, 240, focal, 0, rotation));
    // The id the database returns is written back to the shot and is also its key in the stitch,
    // so the shot must enter the database first.
    const int id = kernel.GetDatabase()->AddShot(shot, false);
    shot->id = id;
    shot->SetGroup(1);
    kernel.AddShotToStitch(kernel.GetSelectedStitch(), shot, id);
    // Joining a stitch gives the shot the stitch's focal: it keeps its own here.
    shot->GetCamera().SetFocal(focal, 0);
    return id;
  }

  struct Result {
    bool ok;
    int width, height;
    double focal;
    int referenceWidth, referenceHeight, projection;
  };
  Result Compute(int height, int mode, bool reorient) {
    CtbQuiltorRenderParams request;
    // Zeroed first, so the sizes are defined even when the computation refuses.
    Result r{};
    r.ok = doc.ComputeRenderParams(height, mode, reorient, request, r.width, r.height);
    r.focal = request.referenceFocal;
    r.referenceWidth = request.referenceWidth;
    r.referenceHeight = request.referenceHeight;
    r.projection = request.projection;
    return r;
  }

  CbrevDoc doc;
};

TEST_F(RenderParamsTest, HeightFocalAndProjectionOfAPanorama) {
  AddShot(800, CtbMatrix33());
  const Result r = Compute(250, 1, false);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.height, 500);
  EXPECT_EQ(r.referenceWidth, 500);
  // The focal is scaled from the shot to the output: 800 * 0.75 / 640 * 500 / 1.1, about 426.1.
  EXPECT_NEAR(r.focal, 800 * 480.0 / 640 / 640 * 500 / 1.1, 1e-9);
  EXPECT_EQ(r.projection, CqlRenderingData::kCylinder);
  const double view = 2 * std::atan(500 * 0.5 / r.focal) * 180 / 3.141592653589793;
  // The 500 reference pixels span about 60.8 degrees, so a full turn takes about 2960, truncated
  // to a whole pixel.
  EXPECT_EQ(r.width, int(360 / view * 500));
  // A preview is smaller: 0.8 of the height.
  EXPECT_EQ(Compute(250, 0, false).height, 200);
}

TEST_F(RenderParamsTest, TiltedReferenceWidensTheOutput) {
  AddShot(800, CtbMatrix33());
  const Result level = Compute(250, 1, false);
  doc.GetKernel().GetSelectedStitch()->GetShotIterator().Current()->GetCamera().SetRotation(
      EulerToMatrixZYX(0.3, 0, 0), 0);
  const Result tilted = Compute(250, 1, false);
  EXPECT_EQ(tilted.height, 2 * level.height);
  EXPECT_EQ(tilted.referenceWidth, 2 * level.referenceWidth);
  EXPECT_NEAR(tilted.focal, level.focal / 2, 1e-9);
}

TEST_F(RenderParamsTest, ReferenceIsRecomputedForTwoShotsButNotThreeWithoutReorienting) {
  AddShot(800, CtbMatrix33());
  AddShot(800, EulerToMatrixZYX(0, 0.3, 0));
  const CtbMatrix33 marker = EulerToMatrixZYX(0, 0, 1.0);
  // An arbitrary rotation that shows whether Compute overwrites the reference; it is set again
  // before the three-shot case because the two-shot case replaces it.
  doc.referenceRotation = marker;
  ASSERT_TRUE(Compute(250, 1, false).ok);
  EXPECT_FALSE(doc.referenceRotation == marker);
  AddShot(800, EulerToMatrixZYX(0, 0.6, 0));
  doc.referenceRotation = marker;
  ASSERT_TRUE(Compute(250, 1, false).ok);
  EXPECT_TRUE(doc.referenceRotation == marker);
}

TEST_F(RenderParamsTest, FlipTurnsTheReferenceHalfWay) {
  AddShot(800, CtbMatrix33());
  doc.flip = true;
  ASSERT_TRUE(Compute(250, 1, false).ok);
  // Both leading diagonal terms at -1 mean a half turn about the third axis.
  EXPECT_NEAR(doc.referenceRotation(0, 0), -1, 1e-12);
  EXPECT_NEAR(doc.referenceRotation(1, 1), -1, 1e-12);
}

TEST_F(RenderParamsTest, ScannedDocumentRendersAPlaneWithItsFocalFromTheGridRows) {
  AddShot(800, CtbMatrix33());
  doc.projectType = CbrevDoc::kDocument;
  doc.gridColumns = 3;
  doc.gridRows = 1;
  const Result one = Compute(250, 1, false);
  // Both grids are 3 to 1, so the halved focal comes from the doubled rows, not from a change of
  // proportions.
  doc.gridColumns = 6;
  doc.gridRows = 2;
  const Result two = Compute(250, 1, false);
  EXPECT_EQ(one.projection, CqlRenderingData::kPlane);
  EXPECT_NEAR(two.focal, one.focal / 2, 1e-9);
  EXPECT_EQ(one.referenceWidth, 3 * 500);
}

TEST_F(RenderParamsTest, RefusesWhatCannotMakeARender) {
  EXPECT_FALSE(Compute(250, 1, false).ok);  // no shot in the stitch
  AddShot(800, CtbMatrix33());
  // With a valid shot in place, only the height can cause these refusals.
  EXPECT_FALSE(Compute(0, 1, false).ok);
  EXPECT_FALSE(Compute(-10, 1, false).ok);
  // Zeroing the focal comes last, since it spoils the shot for the height checks.
  doc.GetKernel().GetSelectedStitch()->GetShotIterator().Current()->GetCamera().SetFocal(0, 0);
  EXPECT_FALSE(Compute(250, 1, false).ok);
  EXPECT_FALSE(doc.RenderPreview(250, 1, false));
}

}  // namespace
