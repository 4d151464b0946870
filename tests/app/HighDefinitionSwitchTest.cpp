// High definition and the working size of loaded photos: the setting switched in the preferences
// dialog (its check box clicked, then OK) while photos are loaded stitches them as if it had been
// chosen before they were loaded, and the previews rendered while a high-definition stitch runs give
// the shots back their exact sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevPrefsDlg.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevStitchRun.h"
#include "app/kernel/CqlkQuiltorKernel.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "image/io/CtbPnmSaver.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/SyntheticScene.h"
#include "tests/support/WidgetDriver.h"
#include "widgets/CtwCheckBox.h"

namespace {

// Three photos of one row, 20 degrees apart, taken with the lens the wizard assumes (40 mm on a
// 36 mm film back across), larger than the working size by a factor that does not divide them.
constexpr int kHdPhotoWidth = 1500;
constexpr int kHdPhotoHeight = 1000;
constexpr int kHdPhotoCount = 3;

class HighDefinitionTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    const double focal = kHdPhotoWidth * 40.0 / 36.0;
    const testsupport::SyntheticWorld world(5, int(2 * 3.141592653589793 * focal));
    for (int i = 0; i < kHdPhotoCount; ++i) {
      testsupport::SceneCamera view;
      view.WithSize(kHdPhotoWidth, kHdPhotoHeight).WithTurn(20.0 * i, 0.0, 0.0);
      view.focal = focal;
      std::unique_ptr<CtbImageT<CtbColor>> image = world.RenderColour(view);
      const std::string path = folder.File("view-" + std::to_string(i + 1) + ".ppm");
      ASSERT_TRUE(CtbPNMSaver().Save(image.get(), path));
      photos.push_back(CtbString(path));
    }
  }

  // A document as the wizard makes it, with small render heights so that the renders stay quick.
  std::unique_ptr<CbrevDoc> NewDocument(bool highDefinition) {
    auto doc = std::make_unique<CbrevDoc>(preferences);
    doc->SetHighDefinition(highDefinition);
    doc->renderHeight = 120;
    doc->highDefinitionHeight = 120;
    // No view follows the stitch: it need not wait to turn the view towards each placed photo.
    doc->GetKernel().SetAnimationFrameMilliseconds(0);
    return doc;
  }
  static void Load(CbrevDoc& doc, const std::list<CtbString>& paths) { doc.GetKernel().LoadImages(paths, 0, false); }

  // The preferences dialog as a user meets it: opened on the document, the high definition box
  // clicked when it does not show the setting wanted, then OK.
  void ChooseInPreferences(CbrevDoc& doc, bool highDefinition) {
    CbrevPrefsDlg dialog;
    ASSERT_TRUE(dialog.Begin(doc));
    auto* box = dynamic_cast<CtwCheckBox*>(dialog.GetPanel()->GetChild(CbrevPrefsDlg::kHighDefinitionCheck));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetState(), doc.highDefinition ? 1 : 0);
    if (box->GetState() != (highDefinition ? 1 : 0)) ui.Click(*box);
    EXPECT_EQ(box->GetState(), highDefinition ? 1 : 0);
    ui.Click(*dialog.GetPanel()->GetChild(CbrevPrefsDlg::kOkButton));
    EXPECT_EQ(dialog.End(), CbrevPrefsDlg::kResultOk);
    EXPECT_EQ(doc.highDefinition, highDefinition);
  }
  // The size the wizard records a photo at with the setting: its own, or the working size.
  static std::pair<int, int> RecordedSize(bool highDefinition) {
    if (highDefinition) return {kHdPhotoWidth, kHdPhotoHeight};
    int width = 0, height = 0;
    CqlkQuiltorKernel::WorkingSize(kHdPhotoWidth, kHdPhotoHeight, width, height);
    return {width, height};
  }

  // The load page's stitch run; the publish page's preview it renders, or null.
  static std::unique_ptr<CtbImageT<CtbColor>> Stitch(CbrevDoc& doc) {
    CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kPreview);
    CbrevStitchRun run(doc);
    run.Prepare();
    EXPECT_EQ(run.Stitch(CqlShotPairList()), CbrevStitchRun::kDone);
    run.Equalize();
    EXPECT_TRUE(run.RenderPreview());
    return receiver.TakeImage();
  }

  struct RecordedShot {
    int width, height;
    double focal, x, y;
  };
  static std::vector<RecordedShot> Recorded(CbrevDoc& doc) {
    std::vector<RecordedShot> shots;
    for (CtbMapIterator<CtbShot*> it = doc.GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) {
      const CtbShot& shot = *it.Current();
      const CtbVect2<double> point = shot.GetCamera().GetFirstPrincipalPoint();
      shots.push_back({shot.GetWidth(), shot.GetHeight(), shot.GetCamera().GetFirstFocal(), point.x, point.y});
    }
    return shots;
  }


  std::list<CtbString> photos;
  // The window the dialog opens over.
  testsupport::WidgetDriver ui;
};

// Each way of switching, against the setting chosen before the photos were loaded.
struct SwitchCase {
  const char* name;
  bool before, after;
};

class HighDefinitionSwitch : public HighDefinitionTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(HighDefinitionSwitch, WithPhotosLoadedGivesThePanoramaOfTheSettingChosenBeforeLoading) {
  const SwitchCase& c = GetParam();
  auto chosen = NewDocument(c.after);
  Load(*chosen, photos);
  const std::vector<RecordedShot> expected = Recorded(*chosen);
  const double expectedFocal = chosen->GetKernel().GetSelectedStitch()->focal;
  std::unique_ptr<CtbImageT<CtbColor>> reference = Stitch(*chosen);
  ASSERT_NE(reference, nullptr);

  auto switched = NewDocument(c.before);
  Load(*switched, photos);
  ChooseInPreferences(*switched, c.after);
  // The loaded photos are recorded as photos loaded with the new setting are.
  const std::vector<RecordedShot> recorded = Recorded(*switched);
  ASSERT_EQ(recorded.size(), expected.size());
  const auto [width, height] = RecordedSize(c.after);
  // The working size is smaller than the photos: the switch has sizes to change.
  EXPECT_NE(RecordedSize(false), RecordedSize(true));
  for (size_t i = 0; i < recorded.size(); ++i) {
    EXPECT_EQ(recorded[i].width, width) << i;
    EXPECT_EQ(recorded[i].height, height) << i;
    EXPECT_NEAR(recorded[i].focal, expected[i].focal, 1e-6 * expected[i].focal) << i;
    EXPECT_NEAR(recorded[i].x, expected[i].x, 1e-6 * expected[i].x) << i;
    EXPECT_NEAR(recorded[i].y, expected[i].y, 1e-6 * expected[i].y) << i;
  }
  EXPECT_NEAR(switched->GetKernel().GetSelectedStitch()->focal, expectedFocal, 1e-6 * expectedFocal);

  std::unique_ptr<CtbImageT<CtbColor>> panorama = Stitch(*switched);
  ASSERT_NE(panorama, nullptr);
  ASSERT_EQ(panorama->GetWidth(), reference->GetWidth());
  ASSERT_EQ(panorama->GetHeight(), reference->GetHeight());
  EXPECT_GT(apptest::GreyCorrelation(*panorama, *reference), 0.95);
}

INSTANTIATE_TEST_SUITE_P(Table, HighDefinitionSwitch,
                         testing::Values(SwitchCase{"OnAfterLoading", false, true},
                                         SwitchCase{"OffAfterLoading", true, false}),
                         [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(HighDefinitionTest, OkWithTheSettingUnchangedLeavesTheLoadedPhotosAlone) {
  auto doc = NewDocument(false);
  Load(*doc, photos);
  const std::vector<RecordedShot> before = Recorded(*doc);
  ChooseInPreferences(*doc, false);
  const std::vector<RecordedShot> after = Recorded(*doc);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].width, RecordedSize(false).first);
    EXPECT_EQ(after[i].width, before[i].width);
    EXPECT_EQ(after[i].height, before[i].height);
    EXPECT_EQ(after[i].focal, before[i].focal);
  }
}

// What the progress page does while the stitch runs: a small preview at every photo placed, at every
// adjustment of the cameras and at the end of the fine tuning. After each, the shots' sizes,
// focal lengths and principal points are what they were before it.
class PreviewsDuringTheStitch : public CtbSubscriber {
 public:
  explicit PreviewsDuringTheStitch(CbrevDoc& doc) : m_doc(doc) { Subscribe(kCmosAutoStitchDomain); }
  void Notify(CtbNotifier* notice) override {
    if (notice->type != 2 && notice->type != 3 && notice->type != 8) return;
    const std::vector<RecordedShotState> before = State();
    m_doc.RenderPreview(125, 0, notice->type != 2);
    ++renders;
    if (State() != before) ++changed;
    for (const RecordedShotState& shot : State())
      if (shot.width != kHdPhotoWidth || shot.height != kHdPhotoHeight) ++resized;
  }
  int renders = 0, changed = 0, resized = 0;

 private:
  struct RecordedShotState {
    int width, height;
    double focal, x, y;
    bool operator==(const RecordedShotState&) const = default;
  };
  std::vector<RecordedShotState> State() {
    std::vector<RecordedShotState> shots;
    for (CtbMapIterator<CtbShot*> it = m_doc.GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) {
      const CtbShot& shot = *it.Current();
      const CtbVect2<double> point = shot.GetCamera().GetFirstPrincipalPoint();
      shots.push_back({shot.GetWidth(), shot.GetHeight(), shot.GetCamera().GetFirstFocal(), point.x, point.y});
    }
    return shots;
  }

  CbrevDoc& m_doc;
};

TEST_F(HighDefinitionTest, PreviewsDuringAHighDefinitionStitchGiveTheShotsBackTheirExactSizes) {
  auto doc = NewDocument(true);
  Load(*doc, photos);
  PreviewsDuringTheStitch previews(*doc);
  ASSERT_NE(Stitch(*doc), nullptr);
  EXPECT_GT(previews.renders, 2);
  EXPECT_EQ(previews.changed, 0);
  EXPECT_EQ(previews.resized, 0);
  for (const RecordedShot& shot : Recorded(*doc)) {
    EXPECT_EQ(shot.width, kHdPhotoWidth);
    EXPECT_EQ(shot.height, kHdPhotoHeight);
  }
}

}  // namespace
