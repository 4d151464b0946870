// What the progress page decides from the automatic stitch's notices: the closed flag, the quarter
// turn of two photographs one above the other, and the stop of a row that cannot be assembled.
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevStitchWatcher.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/Rotations.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::AppTest;

constexpr double kDegree = 3.141592653589793 / 180;

// The tests drive the watcher by publishing notices through CtbPublisher and read the outcome from
// `doc`, from HasStopped() or from the answer left in a progress notice. `doc` is declared before
// `watcher`, so it is built first and outlives the watcher that was given it.
class StitchWatcherTest : public AppTest {
 protected:
  StitchWatcherTest() : doc(preferences), watcher(doc) {}

  // A 640 x 480 shot of focal 800 turned by `rotation`, placed in the selected stitch.
  void Place(const CtbMatrix33& rotation) {
    CqlkKernel& kernel = doc.GetKernel();
    auto* shot = new CtbShot();
    shot->SetImageSize(640, 480);
    // The principal point is the middle of the frame. Focal 800 gives a view about 43.6 degrees
    // wide and 33.4 high, so shots turned by 25 degrees overlap whether side by side or stacked.
    shot->GetCamera().SetFrame(0, CtbCameraParameters(320, 240, 800, 0, rotation));
    const int id = kernel.GetDatabase()->AddShot(shot, false);
    shot->id = id;
    kernel.AddShotToStitch(kernel.GetSelectedStitch(), shot, id);
    shot->GetCamera().SetFocal(800, 0);
    // The notice carries default camera parameters, so the turn under test is found only in the
    // shot, which must be in the stitch before publishing.
    CmosAutoShotPlacedNotifier placed(id, CtbCameraParameters());
    CtbPublisher::Publish(&placed);
  }
  bool AskToContinue() {
    CtbProgressNotifier progress;
    CtbPublisher::Publish(&progress);
    return progress.m_continue;
  }

  CbrevDoc doc;
  CbrevStitchWatcher watcher;
};

TEST_F(StitchWatcherTest, AdjustmentTellsWhetherThePanoramaClosed) {
  CmosAutoAdjustStitchNotifier closing(1);
  CtbPublisher::Publish(&closing);
  EXPECT_TRUE(doc.closed);
  CmosAutoAdjustStitchNotifier notClosing(0);
  CtbPublisher::Publish(&notClosing);
  EXPECT_FALSE(doc.closed);
}

TEST_F(StitchWatcherTest, TwoPhotosOneAboveTheOtherTurnTheResult) {
  Place(CtbMatrix33());
  Place(EulerToMatrixZYX(25 * kDegree, 0, 0));
  EXPECT_TRUE(doc.rotate);
}

TEST_F(StitchWatcherTest, TwoPhotosSideBySideDropTheTurnAndTheFlip) {
  // Both flags start set, so finding them false proves that the second placement cleared them.
  doc.rotate = true;
  doc.flip = true;
  Place(CtbMatrix33());
  Place(EulerToMatrixZYX(0, 25 * kDegree, 0));
  EXPECT_FALSE(doc.rotate);
  EXPECT_FALSE(doc.flip);
}

TEST_F(StitchWatcherTest, PhotosOffOneLineStopTheStitchWithAMessage) {
  Place(CtbMatrix33());
  Place(EulerToMatrixZYX(0, 25 * kDegree, 0));
  // Checked before the third shot, to show that two shots in line do not stop the stitch by
  // themselves.
  EXPECT_TRUE(AskToContinue());
  Place(EulerToMatrixZYX(25 * kDegree, 0, 0));  // above the first: a second direction
  EXPECT_TRUE(watcher.HasStopped());
  EXPECT_FALSE(AskToContinue());
  // Read after the progress notice, so a message repeated by that notice would break the count of
  // one.
  const std::vector<std::string> prompts = listener.Texts(kCtbMessagePromptDomain);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].rfind("This panorama could not be assembled.", 0), 0u);
}

TEST_F(StitchWatcherTest, PhotosAlongOneLineGoOn) {
  for (int i = 0; i < 4; ++i) Place(EulerToMatrixZYX(0, i * 25 * kDegree, 0));
  EXPECT_FALSE(watcher.HasStopped());
  EXPECT_TRUE(AskToContinue());
}

TEST_F(StitchWatcherTest, OnlyAPanoramaOfOneRowIsChecked) {
  // The same pair of turns sets `rotate` in a panorama; here the project type alone makes the
  // difference.
  doc.projectType = CbrevDoc::kMosaic;
  Place(CtbMatrix33());
  Place(EulerToMatrixZYX(25 * kDegree, 0, 0));
  EXPECT_FALSE(doc.rotate);
}

}  // namespace
