// The progress page as the user meets it while a stitch runs: its layout, the sample picture that
// changes at each showing, the status line through the stages of an automatic stitch, Cancel, the
// quarter-turn decision of a two-photo panorama, the stop of a panorama that cannot be assembled,
// and the grey preview that sharpens and takes its colours from left to right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <list>
#include <memory>
#include <vector>

#include "app/CbrevRenderReceiver.h"
#include "app/CbrevResources.h"
#include "app/pages/CbrevModalWidget.h"
#include "app/pages/CbrevPageProgress.h"
#include "app/pages/CbrevPagePublish.h"
#include "app/views/CbrevImage2DView.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/Rotations.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "platform/PlatCursor.h"
#include "tests/app/WizardTestSupport.h"
#include "widgets/CtwStatic.h"

namespace {

constexpr double kDegree = 3.141592653589793 / 180.0;

class ProgressPageTest : public wizardtest::WizardDialogTest {
 protected:
  void SetUp() override {
    RegisterWizardResources();
    WizardDialogTest::SetUp();
  }
  void TearDown() override {
    g_renderDestination = CbrevRenderReceiver::kNoDestination;
    WizardDialogTest::TearDown();
  }

  CbrevPageProgress& Progress() { return dynamic_cast<CbrevPageProgress&>(Page(CbrevPage::kProgressPage)); }
  void Show(int page) {
    PageSet().GetPageSet()->SelectChild(page);
    ui.Pump();
  }
  std::string Status() { return Progress().GetStatusLine()->GetName().ToStdString(); }
  CtwButton& Cancel() { return Child<CtwButton>(Progress(), CbrevPageProgress::kCancelButton); }
  // What a progress notice carries back to the computation.
  static bool Continues() {
    CtbProgressNotifier notice;
    CtbPublisher::Publish(&notice);
    return notice.m_continue;
  }
  // The sample picture of a resource, read the way any picture file is read.
  std::unique_ptr<CtbImage> SampleOf(int index) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(plat::LoadBinaryResource(CbrevPageProgress::kFirstSample + index, bytes));
    const std::string path = folder.File("sample.bmp");
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return std::unique_ptr<CtbImage>(CtbImageLoaderRegistry::Shared().Load(path.c_str()));
  }
  static bool SamePixels(const CtbImage& a, const CtbImageT<CtbColor>& b) {
    const auto* colour = dynamic_cast<const CtbImageT<CtbColor>*>(&a);
    if (!colour || colour->GetWidth() != b.GetWidth() || colour->GetHeight() != b.GetHeight()) return false;
    for (int y = 0; y < b.GetHeight(); ++y)
      for (int x = 0; x < b.GetWidth(); ++x) {
        const CtbColor& p = colour->Row(y)[x];
        const CtbColor& q = b.Row(y)[x];
        if (p.red != q.red || p.green != q.green || p.blue != q.blue) return false;
      }
    return true;
  }
  // Photos loaded as the load page loads them and placed in the selected stitch; their cameras
  // turned as given.
  std::vector<CtbShot*> PlaceShots(const std::vector<CtbMatrix33>& rotations) {
    CqlkKernel& kernel = doc->GetKernel();
    std::list<CtbString> paths;
    for (size_t i = 0; i < rotations.size(); ++i)
      paths.push_back(CtbString(Photo("p" + std::to_string(i) + ".ppm", 160, 120)));
    kernel.LoadImages(paths, 0, false);
    std::vector<CtbShot*> shots;
    size_t i = 0;
    for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next(), ++i) {
      CtbShot& shot = *it.Current();
      shot.SetGroup(1);
      kernel.AddShotToStitch(kernel.GetSelectedStitch(), &shot, it.GetKey());
      EXPECT_TRUE(shot.GetCamera().SetRotation(rotations[i], 0));
      shots.push_back(&shot);
    }
    return shots;
  }
  // A rendered panorama: dark and light bands eight columns wide, so that smoothing shows.
  static std::unique_ptr<CtbImageT<CtbColor>> Banded(int width, int height) {
    auto image = std::make_unique<CtbImageT<CtbColor>>(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t v = (x / 8) % 2 ? 230 : 20;
        image->Row(y)[x] = CtbColor(v, static_cast<uint8_t>(v / 2), static_cast<uint8_t>(255 - v));
      }
    return image;
  }
  static uint8_t Luma(const CtbColor& c) {
    return static_cast<uint8_t>((9798 * c.red + 19235 * c.green + 3736 * c.blue + 16384) >> 15);
  }
  void Rendered(CtbImage* image) {
    CmosImageRenderedNotifier notice(1, image, nullptr);
    CtbPublisher::Publish(&notice);
  }
};

// ---- Layout ----

TEST_F(ProgressPageTest, TheStatusPreviewSampleAndCancelStandWhereTheUserExpects) {
  Show(CbrevPage::kProgressPage);
  CbrevPageProgress& page = Progress();
  EXPECT_EQ(CbrevPageProgress::PreviewHeight(), 142);
  EXPECT_EQ(page.GetStatusLine()->GetPosition(), CtbPoint(4, 114));
  EXPECT_EQ(page.GetStatusLine()->GetClientSize().cx, 197);
  EXPECT_EQ(page.GetPreviewView()->GetPosition(), CtbPoint(4, 134));
  // An 800 x 320 sample is shown 296 x 118, from a quarter of the content width.
  EXPECT_EQ(page.GetSampleView()->GetClientSize(), CtbSize(296, 118));
  const int centre = (480 - 23 + 114 + 142 + 16) / 2;
  EXPECT_EQ(page.GetSampleView()->GetPosition(), CtbPoint(148, centre - 118 / 2 - 11));
  // Fitted exactly, not to the nearest zoom step below it.
  EXPECT_GT(page.GetSampleView()->GetZoom(), 0.368);
  EXPECT_LT(page.GetSampleView()->GetZoom(), 0.3701);
  EXPECT_EQ(page.GetCreditLine()->GetPosition(), CtbPoint(148, centre + 118 / 2 + 4 - 13));
  EXPECT_EQ(page.GetCreditLine()->GetName().ToStdString(), Text(CbrevPageProgress::kFirstCredit));
  EXPECT_EQ(Cancel().GetName().ToStdString(), "Cancel");
  EXPECT_TRUE(Cancel().IsWindowEnabled());
  EXPECT_FALSE(Child<CtwButton>(page, page.GetQuitButtonId()).IsWindowEnabled());
  EXPECT_FALSE(Child<CtwButton>(page, page.GetHelpButtonId()).IsWindowEnabled());
}

TEST_F(ProgressPageTest, ThePreviewsSunkenFrameHugsItsEdgesAndOnlyThePanoramaShowsInside) {
  Show(CbrevPage::kProgressPage);
  CbrevImage2DView& view = *Progress().GetPreviewView();
  const CtbSize size = view.GetClientSize();
  ASSERT_EQ(size, CtbSize(592, 142));
  // The frame as it stands around the empty preview: two rings of the look's frame colours.
  ui.Pump();
  const auto ring = [&] {
    std::vector<CtbColor> pixels;
    for (int x = 0; x < size.cx; ++x)
      for (int y : {0, 1, size.cy - 2, size.cy - 1}) pixels.push_back(ui.Pixel(view, x, y));
    for (int y = 0; y < size.cy; ++y)
      for (int x : {0, 1, size.cx - 2, size.cx - 1}) pixels.push_back(ui.Pixel(view, x, y));
    return pixels;
  };
  const std::vector<CtbColor> empty = ring();
  const CtbColor inside = ui.Pixel(view, size.cx / 2, size.cy / 2);
  ASSERT_NE(empty.front(), inside);

  // A first rendering of a narrow strip stands in the middle across: the frame stays.
  std::unique_ptr<CtbImageT<CtbColor>> strip = Banded(100, 125);
  Rendered(strip.get());
  ui.Pump();
  ASSERT_LT(view.GetZoomedSize().cx, 200);
  EXPECT_EQ(ring(), empty);

  // A rendered panorama much wider than high: fitted across, it stands in the middle with bands of
  // the preview's background above and below it.
  std::unique_ptr<CtbImageT<CtbColor>> image = Banded(700, 125);
  Rendered(image.get());
  ui.Pump();
  EXPECT_EQ(ring(), empty);
  const int shown = view.GetZoomedSize().cy;
  ASSERT_EQ(view.GetZoomedSize().cx, 588);
  ASSERT_LT(shown, 120);
  const int top = 2 + (138 - shown) / 2;
  // Nothing but the background between the frame and the picture: no line, no dot.
  EXPECT_EQ(ui.CountPixels(view, CtbRect(2, 2, size.cx - 2, top), inside), (size.cx - 4) * (top - 2));
  const int below = top + shown;
  EXPECT_EQ(ui.CountPixels(view, CtbRect(2, below, size.cx - 2, size.cy - 2), inside),
            (size.cx - 4) * (size.cy - 2 - below));
  // The picture fills the rows between.
  EXPECT_EQ(ui.CountPixels(view, CtbRect(2, top, size.cx - 2, below), inside), 0);
}

TEST_F(ProgressPageTest, ASamplePictureTakesHalfTheContentWidthAndKeepsItsShape) {
  std::vector<uint8_t> own;
  ASSERT_TRUE(plat::LoadBinaryResource(CbrevPageProgress::kFirstSample, own));
  const std::string file = testsupport::ReadFileBytes(Photo("large.ppm", 1200, 800));
  const std::vector<uint8_t> photo(file.begin(), file.end());
  ASSERT_GT(photo.size(), 1200u * 800u);
  plat::RegisterBinaryResource(CbrevPageProgress::kFirstSample, [photo] { return photo; });
  RegWriteDword("Sample Id", 0);
  Show(CbrevPage::kProgressPage);
  plat::RegisterBinaryResource(CbrevPageProgress::kFirstSample, [own] { return own; });
  EXPECT_EQ(Progress().GetSampleView()->GetClientSize(), CtbSize(296, 197));
  const int centre = (480 - 23 + 114 + 142 + 16) / 2;
  EXPECT_EQ(Progress().GetSampleView()->GetPosition(), CtbPoint(148, centre - 197 / 2 - 11));
  EXPECT_EQ(Progress().GetCreditLine()->GetPosition(), CtbPoint(148, centre + 197 / 2 + 4 - 13));
}

// Whichever of the pictures shows, the preview, the picture and its credit line stand apart, one
// below the other, and above the separator over the buttons; the credit line shows its whole text.
TEST_F(ProgressPageTest, ThePreviewTheSampleAndItsCreditNeverOverlap) {
  const auto rectOf = [](CtwWidget& w) {
    const CtbPoint p = w.GetPosition();
    const CtbSize s = w.GetClientSize();
    return CtbRect(p.x, p.y, p.x + s.cx, p.y + s.cy);
  };
  const auto apart = [](const CtbRect& a, const CtbRect& b) {
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
  };
  const CbrevPage::Geometry& g = CbrevPage::GetGeometry();
  const int separatorTop = g.height - g.buttonHeight - 12;
  for (int index = 0; index < CbrevPageProgress::kSampleCount; ++index) {
    SCOPED_TRACE(index);
    RegWriteDword("Sample Id", static_cast<uint32_t>(index));
    Show(CbrevPage::kProgressPage);
    CbrevPageProgress& page = Progress();
    ASSERT_NE(page.GetSampleImage(), nullptr);
    const CtbRect preview = rectOf(*page.GetPreviewView());
    const CtbRect sample = rectOf(*page.GetSampleView());
    const CtbRect credit = rectOf(*page.GetCreditLine());
    EXPECT_TRUE(apart(preview, sample));
    EXPECT_TRUE(apart(preview, credit));
    EXPECT_TRUE(apart(sample, credit));
    EXPECT_GT(sample.top, preview.bottom);
    EXPECT_GE(credit.top, sample.bottom);
    EXPECT_LE(credit.bottom, separatorTop);
    EXPECT_GE(sample.left, 0);
    EXPECT_LE(sample.right, g.width);
    // The credit line is fitted to its text: as wide as the text, and a line high.
    EXPECT_GT(credit.Width(), 40);
    EXPECT_GT(credit.Height(), 10);
    Show(CbrevPage::kWelcomePage);
  }
}

// ---- Sample pictures ----

TEST_F(ProgressPageTest, EachShowingTakesTheNextSamplePictureAndTheNinthStartsAgain) {
  struct Case {
    uint32_t stored;
    int shown;
    uint32_t next;
  };
  for (const Case& c : {Case{7, 7, 8}, Case{8, 0, 1}, Case{static_cast<uint32_t>(-3), 0, 1}, Case{2, 2, 3}}) {
    RegWriteDword("Sample Id", c.stored);
    Show(CbrevPage::kProgressPage);
    EXPECT_EQ(RegReadDword("Sample Id", 99), c.next) << c.stored;
    ASSERT_NE(Progress().GetSampleImage(), nullptr);
    EXPECT_TRUE(SamePixels(*SampleOf(c.shown), *Progress().GetSampleImage())) << c.stored;
    Show(CbrevPage::kWelcomePage);
  }
  // The pictures differ, so the comparison above tells them apart.
  EXPECT_FALSE(SamePixels(*SampleOf(0), dynamic_cast<const CtbImageT<CtbColor>&>(*SampleOf(7))));
}

TEST_F(ProgressPageTest, ASampleThatCannotBeHadLeavesThePreviousPictureAndStillAdvances) {
  RegWriteDword("Sample Id", 3);
  Show(CbrevPage::kProgressPage);
  const CtbImageT<CtbColor>* before = Progress().GetSampleImage();
  ASSERT_NE(before, nullptr);
  Show(CbrevPage::kWelcomePage);
  std::vector<uint8_t> own;
  ASSERT_TRUE(plat::LoadBinaryResource(CbrevPageProgress::kFirstSample + 4, own));
  plat::RegisterBinaryResource(CbrevPageProgress::kFirstSample + 4, [] { return std::vector<uint8_t>{'x', 'y'}; });
  Show(CbrevPage::kProgressPage);
  EXPECT_EQ(RegReadDword("Sample Id", 99), 5u);
  // An unreadable picture: none is shown.
  EXPECT_EQ(Progress().GetSampleImage(), nullptr);
  EXPECT_EQ(Progress().GetSampleView()->GetImage(), nullptr);
  plat::RegisterBinaryResource(CbrevPageProgress::kFirstSample + 4, nullptr);
  Show(CbrevPage::kWelcomePage);
  RegWriteDword("Sample Id", 4);
  Show(CbrevPage::kProgressPage);
  EXPECT_EQ(RegReadDword("Sample Id", 99), 5u);
  EXPECT_EQ(Progress().GetSampleImage(), nullptr);
  plat::RegisterBinaryResource(CbrevPageProgress::kFirstSample + 4, [own] { return own; });
}

// ---- The status line ----

TEST_F(ProgressPageTest, TheStatusFollowsPreparationStitchingWithDotsAndFineTuning) {
  Show(CbrevPage::kProgressPage);
  CmosAutoEngineStartNotifier start(5);
  CtbPublisher::Publish(&start);
  std::vector<std::string> seen{Status()};
  for (int shot = 0; shot < 5; ++shot) {
    CmosAutoShotPreparedNotifier prepared(shot);
    CtbPublisher::Publish(&prepared);
    seen.push_back(Status());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Preparing shots (1/5)", "Preparing shots (2/5)", "Preparing shots (3/5)",
                                            "Preparing shots (4/5)", "Preparing shots (5/5)", "Stitching shots"}));
  EXPECT_EQ(Progress().GetDotCount(), 0);

  // One more full stop at each notice after a beat of 500 ms, none before it; after five, none.
  ui.Clock().Advance(300);
  Continues();
  EXPECT_EQ(Status(), "Stitching shots");
  std::vector<std::string> dots;
  for (int beat = 0; beat < 7; ++beat) {
    ui.Clock().Advance(501);
    Continues();
    dots.push_back(Status());
  }
  EXPECT_EQ(dots, (std::vector<std::string>{"Stitching shots.", "Stitching shots..", "Stitching shots...",
                                            "Stitching shots....", "Stitching shots.....", "Stitching shots",
                                            "Stitching shots."}));

  CmosAutoCompleteStitchNotifier complete(4);
  CtbPublisher::Publish(&complete);
  EXPECT_EQ(Status(), "Fine tuning");
  ui.Clock().Advance(1000);
  Continues();
  EXPECT_EQ(Status(), "Fine tuning");
  EXPECT_EQ(Progress().stepTotal, 4);
  EXPECT_EQ(Progress().stepIndex, 0);
}

TEST_F(ProgressPageTest, KernelStatusTextsShowOnlyWhenGivenAndCleanUpLocksCancel) {
  Show(CbrevPage::kProgressPage);
  CtbStatusNotifier rendering;
  rendering.SetText(CtbString("Rendering"));
  CtbPublisher::Publish(&rendering);
  EXPECT_EQ(Status(), "Rendering");
  CtbStatusNotifier other;
  other.SetText2(CtbString("second line"));
  CtbPublisher::Publish(&other);
  EXPECT_EQ(Status(), "Rendering");
  CtbStatusNotifier emptied;
  emptied.ClearText();
  CtbPublisher::Publish(&emptied);
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(Cancel().IsWindowEnabled());
  CtbStatusNotifier cleaning;
  cleaning.SetText(CtbString("Cleaning up"));
  cleaning.SetNoCancel(true);
  CtbPublisher::Publish(&cleaning);
  EXPECT_FALSE(Cancel().IsWindowEnabled());
  // The next showing enables it again.
  Show(CbrevPage::kWelcomePage);
  Show(CbrevPage::kProgressPage);
  EXPECT_TRUE(Cancel().IsWindowEnabled());
}

TEST_F(ProgressPageTest, NoticesWhileThePageIsHiddenAreIgnored) {
  CmosAutoEngineStartNotifier start(3);
  CtbPublisher::Publish(&start);
  EXPECT_EQ(Progress().stepTotal, 0);
  EXPECT_EQ(Status(), "");
}

// ---- Cancel ----

TEST_F(ProgressPageTest, CancelAsksAtTheNextProgressCheckAndOnlyYesStops) {
  Show(CbrevPage::kProgressPage);
  EXPECT_TRUE(Continues());
  ui.Click(Cancel());
  EXPECT_FALSE(Cancel().IsWindowEnabled());
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  EXPECT_TRUE(Continues());
  EXPECT_TRUE(Cancel().IsWindowEnabled());
  EXPECT_TRUE(Continues());
  ui.Click(Cancel());
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  EXPECT_FALSE(Continues());
  EXPECT_EQ(PromptTexts(), std::vector<std::string>(2, "Are you sure you want to cancel the current process?"));
  // Still on the progress page: the load page decides where to go after a stopped stitch.
  EXPECT_EQ(ShownPage(), CbrevPage::kProgressPage);
}

TEST_F(ProgressPageTest, AForcedClosingIsAskedAndTheAnswerWrittenBack) {
  Show(CbrevPage::kProgressPage);
  for (int answer : {plat::kPromptAnswerNo, plat::kPromptAnswerYes}) {
    prompter.QueueAnswer(answer);
    CmosAutoPromptForceCloseNotifier question;
    CtbPublisher::Publish(&question);
    EXPECT_EQ(question.answer, answer == plat::kPromptAnswerYes);
  }
  ASSERT_EQ(prompter.Prompts().size(), 2u);
  EXPECT_EQ(prompter.Prompts()[0].text, Text(CbrevPageProgress::kForceCloseQuestion));
  EXPECT_EQ(prompter.Prompts()[0].buttons, plat::kPromptButtonsYesNo);
  EXPECT_EQ(prompter.Prompts()[0].icon, plat::kPromptIconInformation);
}

// ---- The two-photo quarter turn and the assembly check ----

TEST_F(ProgressPageTest, TheRelativeTurnOfTwoPhotosDecidesTheQuarterTurn) {
  struct Case {
    double aboutX, aboutY;
    bool rotate;
  };
  for (const Case& c : {Case{30, 5, true}, Case{5, 30, false}, Case{20, 20, false}, Case{-30, 5, true},
                        Case{5, -30, false}}) {
    const CtbMatrix33 first = EulerToMatrixZYX(3 * kDegree, -7 * kDegree, 0);
    const CtbMatrix33 second = first * EulerToMatrixZYX(c.aboutX * kDegree, c.aboutY * kDegree, 0);
    EXPECT_EQ(CbrevPageProgress::NeedsRotation(first, second), c.rotate) << c.aboutX << " " << c.aboutY;
  }
}

TEST_F(ProgressPageTest, APlacedSecondPhotoSetsTheRotateSwitchAndDropsTheFlipWithIt) {
  doc->projectType = CbrevDoc::kPanorama;
  std::vector<CtbShot*> shots = PlaceShots({CtbMatrix33(), EulerToMatrixZYX(30 * kDegree, 5 * kDegree, 0)});
  Show(CbrevPage::kProgressPage);
  CmosAutoShotPlacedNotifier placed(1, CtbCameraParameters());
  CtbPublisher::Publish(&placed);
  EXPECT_TRUE(doc->rotate);
  // The preview render followed: its image is the grey preview.
  EXPECT_NE(Progress().GetLastRenderedImage(), nullptr);
  EXPECT_NE(Progress().GetPreviewImage(), nullptr);

  doc->flip = true;
  ASSERT_TRUE(shots[1]->GetCamera().SetRotation(EulerToMatrixZYX(5 * kDegree, 30 * kDegree, 0), 0));
  CtbPublisher::Publish(&placed);
  EXPECT_FALSE(doc->rotate);
  EXPECT_FALSE(doc->flip);

  // A flip chosen while the switch stays off is kept.
  doc->flip = true;
  CtbPublisher::Publish(&placed);
  EXPECT_TRUE(doc->flip);
  EXPECT_TRUE(prompter.Prompts().empty());
}

TEST_F(ProgressPageTest, APanoramaThatCannotBeAssembledIsStoppedWithoutTheCancelQuestion) {
  doc->projectType = CbrevDoc::kPanorama;
  // The second photo lies beside the first along one axis, the third along the other.
  PlaceShots({CtbMatrix33(), EulerToMatrixZYX(12 * kDegree, 0, 0), EulerToMatrixZYX(0, 12 * kDegree, 0)});
  ASSERT_FALSE(doc->GetKernel().CheckStitch(doc->GetKernel().GetSelectedStitch()));
  Show(CbrevPage::kProgressPage);
  CmosAutoShotPlacedNotifier placed(2, CtbCameraParameters());
  CtbPublisher::Publish(&placed);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(CbrevPageProgress::kNotAssembledMessage)});
  EXPECT_EQ(prompter.Prompts()[0].icon, plat::kPromptIconExclamation);
  EXPECT_EQ(prompter.Prompts()[0].buttons, plat::kPromptButtonsOk);
  // No render followed, and the stitch ends at its next check without a question.
  EXPECT_EQ(Progress().GetLastRenderedImage(), nullptr);
  EXPECT_FALSE(Continues());
  EXPECT_EQ(prompter.Prompts().size(), 1u);
}

TEST_F(ProgressPageTest, PhotosInALineAreAssembledAndRendered) {
  doc->projectType = CbrevDoc::kPanorama;
  PlaceShots({CtbMatrix33(), EulerToMatrixZYX(0, 12 * kDegree, 0), EulerToMatrixZYX(0, 24 * kDegree, 0)});
  Show(CbrevPage::kProgressPage);
  CmosAutoShotPlacedNotifier placed(2, CtbCameraParameters());
  CtbPublisher::Publish(&placed);
  EXPECT_TRUE(prompter.Prompts().empty());
  EXPECT_NE(Progress().GetLastRenderedImage(), nullptr);
  EXPECT_TRUE(Continues());
}

// ---- The preview ----

TEST_F(ProgressPageTest, ARenderWithoutAnImageKeepsThePreviewAndTheFineTuningSkipsTheCopy) {
  Show(CbrevPage::kProgressPage);
  Rendered(nullptr);
  EXPECT_EQ(Progress().GetLastRenderedImage(), nullptr);
  EXPECT_EQ(Progress().GetPreviewImage(), nullptr);
  // Nothing in the stitch: the render makes nothing and there is nothing to copy.
  CmosCompleteAdjustStitchNotifier adjusted;
  CtbPublisher::Publish(&adjusted);
  EXPECT_EQ(Progress().GetPreviewImage(), nullptr);
  CmosHarrisExtractedNotifier corners;
  CtbPublisher::Publish(&corners);
  EXPECT_EQ(Progress().GetPreviewImage(), nullptr);
}

TEST_F(ProgressPageTest, TheGreyPreviewSharpensFromTheLeftAsTheFineTuningAdvances) {
  Show(CbrevPage::kProgressPage);
  std::unique_ptr<CtbImageT<CtbColor>> image = Banded(40, 20);
  Rendered(image.get());
  const CtbImageT<CtbColor>* preview = Progress().GetPreviewImage();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->GetWidth(), 40);
  EXPECT_EQ(Progress().GetPreviewView()->GetImage(), preview);
  // Grey, and smoothed: the band edge at column 8 is no longer sharp.
  const CtbColor edge = preview->Row(5)[7];
  EXPECT_EQ(edge.red, edge.green);
  EXPECT_EQ(edge.green, edge.blue);
  EXPECT_NE(edge.red, Luma(image->Row(5)[7]));

  CmosAutoCompleteStitchNotifier complete(4);
  CtbPublisher::Publish(&complete);
  CmosHarrisExtractedNotifier corners;
  CtbPublisher::Publish(&corners);
  // The left quarter (10 columns) is the sharp grey image; the rest stays smoothed, and so does the
  // last row.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(preview->Row(5)[x].red, Luma(image->Row(5)[x])) << x;
  EXPECT_NE(preview->Row(5)[15].red, Luma(image->Row(5)[15]));
  EXPECT_NE(preview->Row(19)[7].red, Luma(image->Row(19)[7]));
  CmosAutoLinksClosedNotifier links(2);
  CtbPublisher::Publish(&links);
  EXPECT_EQ(preview->Row(5)[15].red, Luma(image->Row(5)[15]));
  // More steps than counted: the whole width but the last column, never past it.
  CmosAutoLinksClosedNotifier more(5);
  CtbPublisher::Publish(&more);
  EXPECT_EQ(preview->Row(5)[38].red, Luma(image->Row(5)[38]));
}

// The page set of the wizard whose publish page tells the test when it is being made, before it
// is painted: on an X server that takes a while (its OpenGL view), and what the screen shows of
// the progress page meanwhile is what the user sees under "Rendering".
class WatchedPublishPage : public CbrevPagePublish {
 public:
  WatchedPublishPage(int width, int height, std::function<void()>& watch)
      : CbrevPagePublish(width, height), watch_(watch) {}
  void OnActivate() override {
    if (watch_) watch_();
    CbrevPagePublish::OnActivate();
  }

 private:
  std::function<void()>& watch_;
};

class WatchedPageSet : public CbrevModalWidget {
 public:
  std::function<void()> onPublish;

 protected:
  CbrevPage* MakePage(int page, int width, int height) override {
    if (page == CbrevPage::kPublishPage) return new WatchedPublishPage(width, height, onPublish);
    return CbrevModalWidget::MakePage(page, width, height);
  }
};

TEST_F(ProgressPageTest, ThePreviewStaysOnTheScreenWhileRenderingAndUntilThePublishPageIsPainted) {
  dialog.reset();
  ui.Pump();
  auto* set = new WatchedPageSet();
  MakeDialog(set);
  Show(CbrevPage::kProgressPage);
  CbrevImage2DView& view = *Progress().GetPreviewView();
  const CtbSize size = view.GetClientSize();
  const CtbColor ground = ui.Pixel(view, size.cx / 2, size.cy / 2);
  // What the screen shows where the preview is: samples of its rows, read from the top-level image
  // as they stand, without a message pumped first.
  const auto screen = [&] {
    std::vector<CtbColor> pixels;
    for (int y = 2; y < size.cy - 2; y += 3)
      for (int x = 2; x < size.cx - 2; x += 5) pixels.push_back(ui.Pixel(view, x, y));
    return pixels;
  };
  const auto picture = [&](const std::vector<CtbColor>& pixels) {
    return std::count_if(pixels.begin(), pixels.end(), [&](const CtbColor& c) { return !(c == ground); });
  };
  // The stitch's last preview, sharp at the end of the fine tuning, then "Rendering": the preview
  // as it was.
  std::unique_ptr<CtbImageT<CtbColor>> image = Banded(700, 125);
  Rendered(image.get());
  CmosCompleteAdjustStitchNotifier complete;
  CtbPublisher::Publish(&complete);
  ui.Pump();
  const std::vector<CtbColor> sharp = screen();
  ASSERT_GT(picture(sharp), static_cast<long>(sharp.size() / 2));
  CtbStatusNotifier rendering;
  rendering.SetText(CtbString(Text(20000505).c_str()));
  CtbPublisher::Publish(&rendering);
  ASSERT_EQ(Status(), Text(20000505));
  EXPECT_EQ(screen(), sharp);

  // The render done, the wizard goes on to the publish page: while that page is being made, the
  // progress page's preview is still the picture, never an empty preview.
  std::vector<CtbColor> meanwhile;
  set->onPublish = [&] { meanwhile = screen(); };
  Show(CbrevPage::kPublishPage);
  ASSERT_FALSE(meanwhile.empty());
  EXPECT_EQ(meanwhile, sharp);
  // Left, the page holds no picture; shown again, an empty preview until the next rendering.
  EXPECT_EQ(Progress().GetPreviewImage(), nullptr);
  EXPECT_EQ(view.GetImage(), nullptr);
  set->onPublish = nullptr;
  Show(CbrevPage::kProgressPage);
  EXPECT_TRUE(view.IsWindowVisible());
  const std::vector<CtbColor> empty = screen();
  EXPECT_EQ(picture(empty), 0);
}

TEST_F(ProgressPageTest, RendersForAnotherPageAreLeftToItAndLeavingDropsThePreview) {
  Show(CbrevPage::kProgressPage);
  std::unique_ptr<CtbImageT<CtbColor>> image = Banded(40, 20);
  g_renderDestination = CbrevRenderReceiver::kPreview;
  Rendered(image.get());
  EXPECT_EQ(Progress().GetLastRenderedImage(), nullptr);
  g_renderDestination = CbrevRenderReceiver::kNoDestination;
  Rendered(image.get());
  EXPECT_NE(Progress().GetPreviewImage(), nullptr);
  Show(CbrevPage::kWelcomePage);
  EXPECT_EQ(Progress().GetPreviewImage(), nullptr);
  EXPECT_EQ(Progress().GetLastRenderedImage(), nullptr);
  EXPECT_EQ(Progress().GetPreviewView()->GetImage(), nullptr);
}

}  // namespace

namespace {

TEST_F(ProgressPageTest, ThePreviewTakesItsColoursFromTheLeftWhileThePublishPreviewRenders) {
  Show(CbrevPage::kProgressPage);
  std::unique_ptr<CtbImageT<CtbColor>> image = Banded(40, 20);
  Rendered(image.get());
  const CtbImageT<CtbColor>* preview = Progress().GetPreviewImage();
  ASSERT_NE(preview, nullptr);
  const auto coloured = [&](int x) {
    const CtbColor& p = preview->Row(5)[x];
    const CtbColor& q = image->Row(5)[x];
    return p.red == q.red && p.green == q.green && p.blue == q.blue;
  };
  // The stitch's own progress leaves the grey preview alone.
  ui.Data().AnswerInt(CbrevPageProgress::kOverallPercentId, 50);
  ui.Data().Announce(CbrevPageProgress::kOverallPercentId);
  EXPECT_FALSE(coloured(0));
  g_renderDestination = CbrevRenderReceiver::kPreview;
  ui.Data().Announce(CbrevPageProgress::kOverallPercentId);
  EXPECT_TRUE(coloured(0));
  EXPECT_TRUE(coloured(19));
  EXPECT_FALSE(coloured(20));
  EXPECT_TRUE(Progress().IsWindowEnabled());
}

}  // namespace
