// The document's renders run through the mosaic kernel: the rendered panorama is announced, the
// project's render record holds the output camera, the progress runs over the render's work, and
// a final render keeps the photographs' own resolution.
#include <cmath>
#include <memory>

#include "app/CbrevDoc.h"
#include "database/CtbDatabase.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::AppTest;

constexpr double kPi = 3.141592653589793;

// What the image-rendered notices carried.
class RenderedListener : public CtbSubscriber {
 public:
  RenderedListener() { Subscribe(kCmosRenderedDomain); }
  void Notify(CtbNotifier* notifier) override {
    auto* rendered = dynamic_cast<CmosImageRenderedNotifier*>(notifier);
    if (!rendered) return;
    ++count;
    type = rendered->type;
    width = rendered->image ? rendered->image->GetWidth() : 0;
    height = rendered->image ? rendered->image->GetHeight() : 0;
    withMask = rendered->maskImage != nullptr;
  }
  int count = 0, type = -1, width = 0, height = 0;
  bool withMask = false;
};

class DocumentRenderTest : public AppTest {
 protected:
  DocumentRenderTest() : doc(preferences) {}

  // One photograph loaded as the load page loads it (at the working size, 640 x 480), placed in the
  // selected stitch looking straight ahead.
  CtbShot& LoadPlacedShot() {
    CqlkKernel& kernel = doc.GetKernel();
    kernel.LoadImages({CtbString(Photo("p.ppm", 160, 120))}, 0, false);
    CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator();
    CtbShot& shot = *it.Current();
    shot.SetGroup(1);
    kernel.AddShotToStitch(kernel.GetSelectedStitch(), &shot, it.GetKey());
    return shot;
  }

  CbrevDoc doc;
  RenderedListener rendered;
};

TEST_F(DocumentRenderTest, RenderAnnouncesTheImageWithItsCoverage) {
  LoadPlacedShot();
  ASSERT_TRUE(doc.RenderPreview(50, 1, false));
  ASSERT_EQ(rendered.count, 1);
  EXPECT_EQ(rendered.type, 1);
  EXPECT_TRUE(rendered.withMask);
  // Twice the requested height, the full circle across.
  EXPECT_NEAR(rendered.height, 100, 2);
  const CtbQuiltorRenderParams& record = doc.GetKernel().GetDatabase()->GetRenderParams();
  EXPECT_EQ(record.referenceHeight, 100);
  const double view = 2 * std::atan(50 / record.referenceFocal) * 180 / kPi;
  EXPECT_NEAR(rendered.width, 360 / view * 100, 2);
  // The record holds the output camera the document computed.
  EXPECT_DOUBLE_EQ(record.camera.focal, record.referenceFocal);
  EXPECT_TRUE(record.camera.rotation == doc.referenceRotation);
  // The progress ran over the render's work.
  EXPECT_GT(static_cast<CtbProgressKernel&>(doc.GetKernel()).GetTotal(), 0);
}

TEST_F(DocumentRenderTest, PreviewIsSmallerAndHasNoCoverage) {
  LoadPlacedShot();
  ASSERT_TRUE(doc.RenderPreview(50, 0, false));
  ASSERT_EQ(rendered.count, 1);
  EXPECT_FALSE(rendered.withMask);
  EXPECT_NEAR(rendered.height, 40, 2);
}

TEST_F(DocumentRenderTest, RenderLeavesTheShotCamerasAsTheyWere) {
  CtbShot& shot = LoadPlacedShot();
  const double focal = shot.GetCamera().GetFirstFocal();
  const int width = shot.GetWidth();
  ASSERT_TRUE(doc.RenderPreview(50, 1, true));
  EXPECT_DOUBLE_EQ(shot.GetCamera().GetFirstFocal(), focal);
  EXPECT_EQ(shot.GetWidth(), width);
}

TEST_F(DocumentRenderTest, EmptyStitchRendersNothing) {
  EXPECT_FALSE(doc.RenderPreview(50, 1, false));
  EXPECT_EQ(rendered.count, 0);
}

// A cylinder at the photographs' own resolution is as wide as the circle the lens sees: 2 pi
// times the focal in pixels; the output scale shrinks it.
TEST_F(DocumentRenderTest, FinalSizeKeepsThePhotographsResolutionAtTheOutputScale) {
  CtbShot& shot = LoadPlacedShot();
  const double focal = shot.GetCamera().GetFirstFocal();
  CtbQuiltorRenderParams request;
  int w = 0, h = 0;
  ASSERT_TRUE(doc.ComputeRenderParams(250, 2, false, request, w, h));
  EXPECT_NEAR(w, 2 * kPi * focal, 0.02 * 2 * kPi * focal);
  doc.outputScaleIndex = 2;  // 50%
  int halfW = 0, halfH = 0;
  ASSERT_TRUE(doc.ComputeRenderParams(250, 2, false, request, halfW, halfH));
  EXPECT_NEAR(halfW, w / 2, 1);
  EXPECT_NEAR(halfH, h / 2, 1);
  // Without the warp (a render, mode 1) the size follows the requested height alone.
  int plainW = 0, plainH = 0;
  ASSERT_TRUE(doc.ComputeRenderParams(250, 1, false, request, plainW, plainH));
  EXPECT_EQ(plainH, 500);
}

// A render for the screen or the web asked taller than the photographs' own resolution (high
// definition's height, times a mosaic's rows, with small photographs) is made at that resolution:
// never larger than the print at 100%, whatever the output scale.
TEST_F(DocumentRenderTest, ARenderIsNeverLargerThanThePhotographsResolution) {
  LoadPlacedShot();
  CtbQuiltorRenderParams request;
  int printW = 0, printH = 0;
  ASSERT_TRUE(doc.ComputeRenderParams(250, 2, false, request, printW, printH));
  ASSERT_GT(printH, 500);
  doc.outputScaleIndex = 3;  // 25%: the print's scale, which a render for the web does not take
  for (const int height : {printH / 2 + 1, printH, 4 * printH}) {
    SCOPED_TRACE(height);
    int w = 0, h = 0;
    ASSERT_TRUE(doc.ComputeRenderParams(height, 1, false, request, w, h));
    EXPECT_EQ(w, printW);
    EXPECT_EQ(h, printH);
  }
  // Below it, the size follows the height asked for.
  int w = 0, h = 0;
  ASSERT_TRUE(doc.ComputeRenderParams(printH / 2 - 1, 1, false, request, w, h));
  EXPECT_EQ(h, 2 * (printH / 2 - 1));
  EXPECT_LT(w, printW);
  // The rendered picture is the size computed.
  ASSERT_TRUE(doc.RenderPreview(4 * printH, 1, false));
  EXPECT_LE(rendered.height, printH);
  EXPECT_GE(rendered.height, printH - 2);
}

}  // namespace
