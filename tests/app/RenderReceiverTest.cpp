// What the pages keep of a rendered panorama: cropped to the rectangle its coverage fills while
// automatic cropping is on, the crop remembered for the output size (preview) or the movie (final).
#include <memory>

#include "app/CbrevDoc.h"
#include "app/CbrevRenderReceiver.h"
#include "database/CtbDatabase.h"
#include "database/CtbQuiltorRenderParams.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::AppTest;
using Mask = CtbImageT<CtbGrayT<unsigned char>>;

class RenderReceiverTest : public AppTest {
 protected:
  RenderReceiverTest() : doc(preferences), image(400, 100, true), mask(400, 100, true) {
    // Covered everywhere except 20 columns on the left, 30 on the right and 10 rows at the top.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 400; ++x) {
        image.Row(y)[x] = CtbColor{uint8_t(x), uint8_t(y), 7};
        mask.Row(y)[x].value = (x >= 20 && x < 370 && y >= 10) ? 255 : 0;
      }
    // As a render leaves it: no sharpening, so that pixels can be compared.
    doc.GetKernel().GetDatabase()->GetRenderParams().sharpenLevel = 0;
  }
  ~RenderReceiverTest() override { g_renderDestination = CbrevRenderReceiver::kNoDestination; }

  void Announce(int destination, int type = 1) {
    g_renderDestination = destination;
    CmosImageRenderedNotifier notice(type, &image, &mask);
    CtbPublisher::Publish(&notice);
    g_renderDestination = CbrevRenderReceiver::kNoDestination;
  }

  CbrevDoc doc;
  CtbImageT<CtbColor> image;
  Mask mask;
};

TEST_F(RenderReceiverTest, FinalRenderIsCroppedToItsCoverageAndLeavesTheMovieMargin) {
  CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kFinal);
  Announce(CbrevRenderReceiver::kFinal);
  ASSERT_TRUE(receiver.HasImage());
  EXPECT_EQ(receiver.GetImage()->GetWidth(), 350);
  EXPECT_EQ(receiver.GetImage()->GetHeight(), 90);
  EXPECT_EQ(receiver.GetImage()->Row(0)[0].red, 20);  // the first covered column (red holds x, green y)
  EXPECT_EQ(receiver.GetImage()->Row(0)[0].green, 10);
  EXPECT_EQ(receiver.GetMissingWidth(), 50);
  EXPECT_EQ(doc.movieMargin, 50);
}

// Counts the progress checks made while it lives, and answers "stop" from the given one on (none: 0).
class ProgressChecks : public CtbSubscriber {
 public:
  explicit ProgressChecks(int stopFrom = 0) : m_stopFrom(stopFrom) { Subscribe(kCtbProgressDomain, 0); }
  ~ProgressChecks() override { UnsubscribeAll(); }
  void Notify(CtbNotifier* notice) override {
    ++count;
    if (m_stopFrom > 0 && count >= m_stopFrom) static_cast<CtbProgressNotifier*>(notice)->m_continue = false;
  }
  int count = 0;

 private:
  int m_stopFrom;
};

// A print's crop takes seconds to copy: the page showing the render is served meanwhile, and a stop
// asked for then ends the render without an image.
TEST_F(RenderReceiverTest, AFinalRendersCropIsCopiedWithAProgressCheckEvery64RowsAndAStopThereKeepsNothing) {
  {
    ProgressChecks checks;
    CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kFinal);
    Announce(CbrevRenderReceiver::kFinal);
    ASSERT_TRUE(receiver.HasImage());
    EXPECT_EQ(checks.count, 2);  // 90 rows
    EXPECT_EQ(receiver.GetImage()->Row(89)[349].red, uint8_t(369));  // the last covered pixel
    EXPECT_EQ(receiver.GetImage()->Row(89)[349].green, 99);
  }
  ProgressChecks stop(1);
  CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kFinal);
  Announce(CbrevRenderReceiver::kFinal);
  EXPECT_FALSE(receiver.HasImage());
  EXPECT_EQ(stop.count, 1);
  doc.GetKernel().ResetContinue();
}

TEST_F(RenderReceiverTest, PrintRenderKeepsTheMovieMargin) {
  doc.renderResolution = CbrevDoc::kPrintResolution;
  doc.movieMargin = 8;
  CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kFinal);
  Announce(CbrevRenderReceiver::kFinal);
  ASSERT_TRUE(receiver.HasImage());
  EXPECT_EQ(doc.movieMargin, 8);
}

TEST_F(RenderReceiverTest, WithoutAutomaticCropTheWholeRenderIsKept) {
  doc.autoCrop = false;
  CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kFinal);
  Announce(CbrevRenderReceiver::kFinal);
  ASSERT_TRUE(receiver.HasImage());
  EXPECT_EQ(receiver.GetImage()->GetWidth(), 400);
  EXPECT_EQ(receiver.GetMissingWidth(), 0);
  EXPECT_EQ(doc.movieMargin, 0);
}

TEST_F(RenderReceiverTest, PreviewRemembersTheCropAndIsBroughtToTheRenderHeight) {
  doc.renderHeight = 45;  // half the cropped height
  CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kPreview);
  Announce(CbrevRenderReceiver::kPreview);
  ASSERT_TRUE(receiver.HasImage());
  EXPECT_DOUBLE_EQ(doc.cropFractionX, 350.0 / 400);
  EXPECT_DOUBLE_EQ(doc.cropFractionY, 90.0 / 100);
  EXPECT_EQ(receiver.GetImage()->GetHeight(), 45);
  EXPECT_EQ(receiver.GetImage()->GetWidth(), 175);
  EXPECT_EQ(receiver.GetMissingWidth(), 25);
}

TEST_F(RenderReceiverTest, AnUncroppedPreviewClearsTheCropOfTheOneBefore) {
  struct Case {
    const char* name;
    bool autoCrop;
    bool nothingCovered;
    int width, height;  // the preview kept
  };
  doc.renderHeight = 50;
  for (const Case c : {Case{"automatic crop off", false, false, 200, 50},
                       Case{"nothing covered: neither cropped nor scaled", true, true, 400, 100}}) {
    SCOPED_TRACE(c.name);
    doc.autoCrop = c.autoCrop;
    doc.cropFractionX = doc.cropFractionY = 0.5;
    if (c.nothingCovered)
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) mask.Row(y)[x].value = 0;
    CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kPreview);
    Announce(CbrevRenderReceiver::kPreview);
    ASSERT_TRUE(receiver.HasImage());
    EXPECT_EQ(receiver.GetImage()->GetWidth(), c.width);
    EXPECT_EQ(receiver.GetImage()->GetHeight(), c.height);
    EXPECT_EQ(receiver.GetMissingWidth(), 0);
    EXPECT_DOUBLE_EQ(doc.cropFractionX, 1.0);
    EXPECT_DOUBLE_EQ(doc.cropFractionY, 1.0);
  }
}

TEST_F(RenderReceiverTest, AReceiverWithoutASubscriptionTakesOnlyWhatItIsHanded) {
  CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kFinal, false);
  Announce(CbrevRenderReceiver::kFinal);
  EXPECT_FALSE(receiver.HasImage());
  g_renderDestination = CbrevRenderReceiver::kFinal;
  CmosImageRenderedNotifier notice(1, &image, &mask);
  receiver.Notify(&notice);
  ASSERT_TRUE(receiver.HasImage());
  EXPECT_EQ(receiver.GetImage()->GetWidth(), 350);
}

TEST_F(RenderReceiverTest, OtherDestinationsAndNoticesAreIgnored) {
  CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kFinal);
  Announce(CbrevRenderReceiver::kPreview);
  Announce(CbrevRenderReceiver::kFinal, 3);
  EXPECT_FALSE(receiver.HasImage());
}

}  // namespace
