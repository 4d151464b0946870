// The document's renders run through the mosaic kernel: the rendered panorama is announced, the
// project's render record holds the output camera, the progress runs over the render's work, and
// a final render keeps the photographs' own resolution.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevSaveJob.h"
#include "database/CtbDatabase.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/Rotations.h"
#include "image/CtbImageLimits.h"
#include "image/io/CtbImageSequence.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "platform/PlatBitmap.h"
#include "stitch/CqlWarper.h"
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

  // Photographs of width x height placed in the selected stitch as a row, each turned `yaws`
  // (degrees) about the vertical, all with the focal length `focal` (in pixels of the photographs;
  // the shots are recorded at the working size).
  void PlaceRow(int width, int height, double focal, const std::vector<double>& yaws) {
    CqlkKernel& kernel = doc.GetKernel();
    std::list<CtbString> photos;
    for (size_t k = 0; k < yaws.size(); ++k)
      photos.push_back(CtbString(Photo("v" + std::to_string(k + 1) + ".ppm", width, height)));
    kernel.LoadImages(photos, 0, false);
    size_t k = 0;
    for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next(), ++k) {
      CtbShot& shot = *it.Current();
      const double w = shot.GetWidth(), h = shot.GetHeight(), f = focal * w / width;
      shot.SetGroup(1);
      kernel.AddShotToStitch(kernel.GetSelectedStitch(), &shot, it.GetKey());
      shot.GetCamera().SetFrame(0, CtbCameraParameters(w / 2, h / 2, f, 0, EulerToMatrixZYX(0, yaws[k] * kPi / 180, 0)));
      kernel.GetSelectedStitch()->focal = f;
    }
  }

  // The save page's final render at web or print resolution, as it is written.
  std::unique_ptr<CtbImageT<CtbColor>> RenderFinal(bool print) {
    doc.renderResolution = print ? CbrevDoc::kPrintResolution : CbrevDoc::kWebResolution;
    CbrevSaveJob job(doc);
    if (!job.RenderFinal()) return nullptr;
    return std::make_unique<CtbImageT<CtbColor>>(*job.GetImage());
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

// Eight photos 50 degrees across, 35 degrees apart: a row of 295 degrees, whose middle lies more
// than a quarter turn from its first photo. The panorama faces that middle, so the row lies whole
// within the full turn the output spans; a print shows it whole, as the web render frames it (the
// automatic crop chosen on the web render gives a few degrees of the end photos, whose edges stand
// lowest, for a little height).
TEST_F(DocumentRenderTest, ARowOverMostOfATurnPrintsWhole) {
  const double focal = 160 / std::tan(25 * kPi / 180);
  PlaceRow(320, 214, focal, {0, 35, 70, 105, 140, 175, 210, 245});
  const std::unique_ptr<CtbImageT<CtbColor>> web = RenderFinal(false);
  const std::unique_ptr<CtbImageT<CtbColor>> print = RenderFinal(true);
  ASSERT_TRUE(web && print);
  // The full turn at the print's scale.
  CtbQuiltorRenderParams request;
  int turn = 0, height = 0;
  ASSERT_TRUE(doc.ComputeRenderParams(doc.GetRenderHeight(), 2, true, request, turn, height));
  EXPECT_GE(print->GetWidth(), 0.95 * 295.0 / 360 * turn);
  EXPECT_LE(print->GetWidth(), 1.02 * 295.0 / 360 * turn);
  // The web render's share of its own full turn, at the web render's aspect.
  int webTurn = 0;
  ASSERT_TRUE(doc.ComputeRenderParams(doc.GetRenderHeight(), 1, true, request, webTurn, height));
  EXPECT_GE(double(print->GetWidth()) / turn, double(web->GetWidth()) / webTurn - 0.005);
  const double webAspect = double(web->GetWidth()) / web->GetHeight();
  EXPECT_NEAR(double(print->GetWidth()) / print->GetHeight(), webAspect, 0.01 * webAspect);
  EXPECT_DOUBLE_EQ(doc.printScaleDown, 1.0);
}

// Each save job keeps its own render: the command holds one for the web and one for the print. A
// job whose render fails hands out nothing, not the other job's picture.
TEST_F(DocumentRenderTest, ASaveJobKeepsOnlyItsOwnRender) {
  PlaceRow(320, 214, 160 / std::tan(25 * kPi / 180), {0, 35});
  CbrevSaveJob print(doc), web(doc);
  doc.renderResolution = CbrevDoc::kPrintResolution;
  ASSERT_TRUE(print.RenderFinal());
  doc.renderResolution = CbrevDoc::kWebResolution;
  (doc.highDefinition ? doc.highDefinitionHeight : doc.renderHeight) = 0;
  EXPECT_FALSE(web.RenderFinal());
  EXPECT_EQ(web.GetImage(), nullptr);
  EXPECT_NE(print.GetImage(), nullptr);
}

// The last render of a run lets the photos go before its crop is copied, and makes the same picture;
// a render that may be followed by others keeps them. A print keeps no freed pixel memory beside it.
TEST_F(DocumentRenderTest, ALastRenderLetsThePhotosGoBeforeItsCropWithTheSamePicture) {
  PlaceRow(320, 214, 160 / std::tan(25 * kPi / 180), {0, 35, 70, 105, 140, 175, 210, 245});
  const auto cachedPhotos = [this] {
    int cached = 0;
    for (CtbMapIterator<CtbShot*> it = doc.GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) {
      CtbImageSequence* sequence = it.Current()->GetImageSequence();
      cached += sequence && sequence->IsImageCached(sequence->GetFirstFrame()) ? 1 : 0;
    }
    return cached;
  };
  ASSERT_TRUE(RenderFinal(false));
  doc.renderResolution = CbrevDoc::kPrintResolution;
  CbrevSaveJob kept(doc), last(doc);
  ASSERT_TRUE(kept.RenderFinal());
  EXPECT_EQ(cachedPhotos(), 8);
  EXPECT_EQ(plat::KeptPixelMemoryBytes(), 0u);
  last.SetReleasePhotosBeforeCrop(true);
  ASSERT_TRUE(last.RenderFinal());
  EXPECT_EQ(cachedPhotos(), 0);
  const CtbImageT<CtbColor>& a = *kept.GetImage();
  const CtbImageT<CtbColor>& b = *last.GetImage();
  ASSERT_EQ(a.GetWidth(), b.GetWidth());
  ASSERT_EQ(a.GetHeight(), b.GetHeight());
  ASSERT_GT(int64_t(a.GetWidth()) * a.GetHeight() * 3, int64_t(1) << 20) << "a print of mapped memory";
  for (int y = 0; y < a.GetHeight(); ++y)
    ASSERT_EQ(std::memcmp(a.Row(y), b.Row(y), sizeof(CtbColor) * size_t(a.GetWidth())), 0) << "row " << y;
}

// Two photos of a long lens (a quarter of a degree across): the full turn at their own resolution would make
// an image beyond the largest one there may be, as two 45-megapixel photos do; the print holds what
// they cover, at their resolution.
TEST_F(DocumentRenderTest, APrintOfTwoPhotosWhoseFullTurnPassesTheImageLimitIsMade) {
  const double focal = 150000;
  PlaceRow(640, 480, focal, {0, 0.15});
  ASSERT_EQ(doc.GetKernel().GetDatabase()->GetShotIterator().Current()->GetWidth(), 640);
  CtbQuiltorRenderParams request;
  int turn = 0, height = 0;
  ASSERT_TRUE(doc.ComputeRenderParams(doc.GetRenderHeight(), 2, true, request, turn, height));
  ASSERT_FALSE(ImageBufferFits(kPixelColor, turn, height)) << "the full turn must pass the image limit";
  const std::unique_ptr<CtbImageT<CtbColor>> print = RenderFinal(true);
  ASSERT_TRUE(print);
  const double across = 640 + 0.15 * kPi / 180 * focal;
  EXPECT_GE(print->GetWidth(), 0.95 * across);
  EXPECT_LE(print->GetWidth(), 1.05 * across);
  EXPECT_GE(print->GetHeight(), 0.9 * 480);
  EXPECT_LE(print->GetHeight(), 480 * 1.05);
  EXPECT_DOUBLE_EQ(doc.printScaleDown, 1.0);
}

// A covered render that would pass the longest side allowed is scaled down whole, the part the
// photos cover still all there, and says by how much.
TEST_F(DocumentRenderTest, ACoveredRenderPastTheLongestSideIsScaledDownWhole) {
  PlaceRow(320, 214, 160 / std::tan(25 * kPi / 180), {0, 35, 70, 105, 140, 175, 210, 245});
  CtbQuiltorRenderParams request;
  int turn = 0, height = 0;
  ASSERT_TRUE(doc.ComputeRenderParams(doc.GetRenderHeight(), 2, true, request, turn, height));
  CmosKernel& mosaic = doc.GetKernel();
  constexpr int kSide = 1000;
  mosaic.PrepareCoveredRender(CbrevDoc::RendererCode(doc.projectType), turn, kSide);
  ASSERT_TRUE(mosaic.IsRendering());
  const double scale = mosaic.GetRenderScaleDown();
  EXPECT_LT(scale, 0.5);
  const CtbQuiltorRenderParams& record = mosaic.GetRenderRecord();
  EXPECT_NEAR(record.width, scale * turn, 2);
  ASSERT_TRUE(record.cropFlag);
  EXPECT_LE(std::max(record.cropWidth, record.cropHeight), kSide);
  // The record is cleared once the render ends.
  const int scaledTurn = record.width;
  mosaic.RenderAndSave(true, true);
  ASSERT_EQ(rendered.count, 1);
  EXPECT_LE(rendered.width, kSide);
  // The whole row, with its block of margin at either end.
  EXPECT_GE(rendered.width, 295.0 / 360 * scaledTurn);
  EXPECT_LE(rendered.width, 295.0 / 360 * scaledTurn + 4 * CqlWarper::kBlockSize);
}

}  // namespace
