// The mosaic kernel's movie outputs through this library's movie services, end to end: a rendered
// stitch of two synthetic views written as a cubic and as a cylindrical movie, read back by the
// independent atom reader and by ffprobe.
#include "kernel/CtbKernel.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "publish/CmosQtMovieServices.h"
#include "tests/publish/PublishTestSupport.h"
#include "tests/stitch/ShotStitchingTestRig.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SceneCameraParameters.h"

namespace {

using namespace publishtest;
using testsupport::HaveProgram;
using testsupport::RunCommand;

// Says yes to every overwrite question.
class OverwriteAllowed : public CtbSubscriber {
 public:
  OverwriteAllowed() { Subscribe(kCtbPromptOverwriteFileDomain); }
  void Notify(CtbNotifier* notifier) override {
    if (auto* question = dynamic_cast<CtbPromptOverwriteFileNotifier*>(notifier)) question->answer = true;
  }
};

class MovieKernel : public CmosKernel, public testsupport::RecordingProgress, public testsupport::FakeImageSource {};

class MosaicMovies : public BoundSettings {
 protected:
  MosaicMovies() : kernel(false), movies(settings) {
    kernel.SetActionOwner(&mosaic);
    kernel.Bind(&kernel, &server, &preferences);
    mosaic.Bind(&kernel, &server, &preferences);
    mosaic.SetMovieServices(&movies);
    Live().SetMakePreview(false);
    CtbDatabase& database = *kernel.GetDatabase();
    auto* stitch = new CtbStitch();
    stitch->focal = 311.111;
    stitch->id = database.AddStitch(stitch, false);
    database.Select(stitch->id);
    for (double pan : {-12.0, 12.0}) {
      testsupport::SceneCamera view = stitchtest::View(pan, 0, 320, 240);
      view.focal = 311.111;
      auto* shot = new CtbShot();
      shot->SetImageSize(320, 240);
      shot->GetCamera().SetFrame(0, testsupport::CameraParametersOf(view));
      shot->id = database.AddShot(shot, false);
      shot->SetGroup(1);
      stitch->members[shot->id] = shot;
      mosaic.SetShotImage(shot->id, stitchtest::World().RenderColour(view));
    }
    CtbCameraParameters reference;
    reference.focal = 622.222;
    mosaic.SetStitchCamera(640, 480, reference);
  }

  bool Save(int format, int width, bool addExtension = true) {
    CtbQuiltorRenderParams& record = kernel.GetDatabase()->GetRenderParams();
    record.appendExtension = addExtension ? 1 : 0;
    record.outputFormat = format;
    record.outputFolder = CtbString(folder.Path() + "/");
    record.outputBaseName = CtbString("pano");
    record.width = width;
    mosaic.PrepareCommandRender(false);
    if (!mosaic.IsRendering()) return false;
    mosaic.RenderAndSave(false, false);
    return mosaic.IsRendering();
  }

  CtbKernel kernel;
  MovieKernel mosaic;
  CmosQtMovieServices movies;
};

TEST_F(MosaicMovies, ACubicRenderWritesOneCubicMovieAndNothingElse) {
  ASSERT_TRUE(Save(2, 96));
  EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"pano.mov"});
  const std::string report = AtomReport(folder.File("pano.mov"));
  EXPECT_NE(report.find("cufa"), std::string::npos) << report;
}

TEST_F(MosaicMovies, ACylindricalRenderWritesAMovieFfprobeReads) {
  ASSERT_TRUE(Save(1, 480));
  EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"pano.mov"});
  if (!HaveProgram("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  int status = -1;
  RunCommand("ffprobe -v error '" + folder.File("pano.mov") + "'", &status);
  EXPECT_EQ(status, 0);
}

// With the extension switched off the movie goes to exactly the name chosen, and only there.
TEST_F(MosaicMovies, WithoutTheExtensionTheMovieIsWrittenUnderTheNameAsItStands) {
  OverwriteAllowed yes;
  folder.Write("pano", "earlier file");
  ASSERT_TRUE(Save(2, 96, false));
  EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"pano"});
  std::string report = AtomReport(folder.File("pano"));
  EXPECT_TRUE(HasLine(report, "pdat panoType=cube")) << report;

  ASSERT_TRUE(Save(1, 480, false));
  EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"pano"});
  report = AtomReport(folder.File("pano"));
  EXPECT_TRUE(HasLine(report, "pdat panoType=vcyl")) << report;
}

}  // namespace
