// The wizard kernel's patterns: crop borders written into shot masks and read back by the crop
// settings group, and the capture settings written as a project file.
#include <cmath>
#include <string>
#include <vector>

#include "app/kernel/CqlkKernel.h"
#include "database/CtbDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbShot.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/DataServerRequests.h"

namespace {

using apptest::AppTest;

// Checks what the kernel writes from its settings groups, namely crop borders as mask contours and
// capture settings as a project file, by reading the result back. The fixture loads two photos of
// 80 by 60 pixels and selects the first shot. Values sent to the data server are only a working
// copy until ApplyGroup commits them, so a test sends, applies and only then calls the kernel's
// write method. The template tests go one step further: they write a pattern, bind numbered photos
// to it and load the bound project.
class WizardPatternsTest : public AppTest {
 protected:
  WizardPatternsTest() : kernel(preferences) {
    kernel.NewProject();
    kernel.SetReduceWorkingSize(false);
    kernel.LoadImages({CtbString(Photo("a.ppm", 80, 60)), CtbString(Photo("b.ppm", 80, 60))}, 0, false);
    first = kernel.GetDatabase()->GetShotIterator().GetKey();
    kernel.GetDatabase()->Select(first);
  }

  // Sends the four borders and both flags before it applies the group, so one call replaces the
  // whole crop record and nothing is left over from an earlier call.
  void ApplyCrop(int top, int left, int right, int bottom, bool same = false, bool every = false) {
    CtbDataServer& server = kernel.Server();
    testsupport::SendInt(server, 6000048, top);
    testsupport::SendInt(server, 6000049, left);
    testsupport::SendInt(server, 6000050, right);
    testsupport::SendInt(server, 6000051, bottom);
    testsupport::SendChar(server, 6000052, same);
    testsupport::SendChar(server, 6000053, every);
    server.ApplyGroup(6000003);
  }
  // The crop contours of a shot's mask.
  int CropContours(int shotId) {
    // The cast gives null when the shot has no mask or one of another kind; both count as no crop
    // contours.
    auto* mask = dynamic_cast<CtbMaskContour*>(kernel.GetDatabase()->GetShot(shotId)->GetMask());
    int count = 0;
    if (mask)
      for (const auto& [id, contour] : mask->GetContours(0))
        count += contour->GetName().ToStdString().rfind("_cropborder", 0) == 0 ? 1 : 0;
    return count;
  }
  int Read(CtbDataId id) { return kernel.Server().QueryData(id).GetInt(); }

  CqlkKernel kernel;
  int first = 0;
};

TEST_F(WizardPatternsTest, CropBordersWrittenAreReadBackByTheSettingsGroup) {
  ApplyCrop(10, 0, 5, 7);
  kernel.WriteCropBorders();
  // One contour for each border above 0: top, right and bottom. The left border is 0 and gets
  // none.
  EXPECT_EQ(CropContours(first), 3);
  // Clears the settings, so that the 10, 5 and 7 read after LoadGroup can only have come from the
  // mask.
  ApplyCrop(0, 0, 0, 0);
  kernel.Server().LoadGroup(6000003);
  EXPECT_EQ(Read(6000048), 10);
  EXPECT_EQ(Read(6000049), 0);
  EXPECT_EQ(Read(6000050), 5);
  EXPECT_EQ(Read(6000051), 7);
}

TEST_F(WizardPatternsTest, WritingAgainReplacesTheEarlierBorders) {
  ApplyCrop(10, 3, 5, 7);
  kernel.WriteCropBorders();
  ApplyCrop(4, 0, 0, 0);
  kernel.WriteCropBorders();
  // The first write left four contours. Had the second added to them there would be five; only the
  // new top border may remain.
  EXPECT_EQ(CropContours(first), 1);
  kernel.Server().LoadGroup(6000003);
  EXPECT_EQ(Read(6000048), 4);
  EXPECT_EQ(Read(6000049), 0);
}

TEST_F(WizardPatternsTest, SameBorderOnEverySideOfEveryShot) {
  // With the same-border flag set, the top's 6 stands for all sides, and the 1, 2 and 3 must have
  // no effect.
  ApplyCrop(6, 1, 2, 3, true, true);
  kernel.WriteCropBorders();
  int shots = 0;
  for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next(), ++shots)
    EXPECT_EQ(CropContours(it.GetKey()), 4);
  EXPECT_EQ(shots, 2);
  // The flag is cleared because, while it is set, the other borders answer with the top's value
  // whatever they hold. Without it, the 6s below are the ones read from the mask.
  testsupport::SendChar(kernel.Server(), 6000052, false);
  kernel.Server().ApplyGroup(6000003);
  kernel.Server().LoadGroup(6000003);
  EXPECT_EQ(Read(6000049), 6);
  EXPECT_EQ(Read(6000050), 6);
  EXPECT_EQ(Read(6000051), 6);
}

TEST_F(WizardPatternsTest, CapturePatternNamesEveryShotOfEveryRow) {
  CtbDataServer& server = kernel.Server();
  testsupport::SendUInt(server, 6000018, 2);
  testsupport::SendInt(server, 6000024, 6);
  testsupport::SendInt(server, 6000025, 4);
  testsupport::SendDouble(server, 6000032, 30.0);
  server.ApplyGroup(6000001);
  const std::string path = folder.File("pattern.tbs");
  ASSERT_TRUE(kernel.WriteCapturePattern(CtbString(path)));
  // Starts at a failing value, so a command that never sets the status can't pass. xmllint with
  // --noout prints no document and answers 0 for well-formed XML.
  int status = -1;
  testsupport::RunCommand("xmllint --noout '" + path + "'", &status);
  EXPECT_EQ(status, 0);
  const std::string text = testsupport::ReadFileBytes(path);
  // The numbers run on from row to row: 6 + 4 shots give image_001 to image_010, and image_011
  // must not occur.
  EXPECT_NE(text.find("image_001"), std::string::npos);
  EXPECT_NE(text.find("image_010"), std::string::npos);
  EXPECT_EQ(text.find("image_011"), std::string::npos);
}

class TemplateExportTest : public WizardPatternsTest {
 protected:
  // A pattern of one row of three shots.
  std::string Pattern() {
    CtbDataServer& server = kernel.Server();
    testsupport::SendInt(server, 6000024, 3);
    server.ApplyGroup(6000001);
    const std::string path = folder.File("pattern.tbs");
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a method
    // that returns a string.
    EXPECT_TRUE(kernel.WriteCapturePattern(CtbString(path)));
    return path;
  }
  std::vector<std::string> Prompts() { return listener.Texts(kCtbMessagePromptDomain); }
};

TEST_F(TemplateExportTest, NumberedPhotographsAreBoundInOrderPassingOverMissingNumbers) {
  const std::string pattern = Pattern();
  // A path, which hides the fixture's shot id of the same name within this test.
  const std::string first = Photo("p_001.ppm", 80, 60);
  Photo("p_003.ppm", 80, 60);
  Photo("p_004.ppm", 80, 60);
  const std::string out = folder.File("bound.tbs");
  ASSERT_TRUE(kernel.ExportProject(CtbString(pattern), CtbString(first), CtbString(out)));
  const std::string text = testsupport::ReadFileBytes(out);
  EXPECT_NE(text.find("p_001.ppm"), std::string::npos);
  EXPECT_EQ(text.find("p_002.ppm"), std::string::npos);
  EXPECT_NE(text.find("p_003.ppm"), std::string::npos);
  EXPECT_NE(text.find("p_004.ppm"), std::string::npos);
  // The bound project loads with its photographs.
  kernel.SetReduceWorkingSize(false);
  ASSERT_TRUE(kernel.LoadProject(CtbString(out)));
  CtbMapIterator<CtbShot*> shots = kernel.GetDatabase()->GetShotIterator();
  // Must hold before the iterator is moved on to the second shot.
  ASSERT_EQ(shots.Count(), 3);
  // Three shots round the circle: each turned a third of it from the one before.
  const CtbMatrix33 r1 = shots.Current()->GetCamera().GetFirstRotation();
  shots.Next();
  const CtbMatrix33 r2 = shots.Current()->GetCamera().GetFirstRotation();
  // The turn from the first camera to the second. The trace of a rotation is 1 + 2 cos(angle),
  // which the next line solves for the angle: a third of a circle has trace 0, and acos(-0.5) is
  // 120 degrees.
  const CtbMatrix33 turn = r1.Transpose() * r2;
  const double angle = std::acos((turn(0, 0) + turn(1, 1) + turn(2, 2) - 1) / 2) * 180 / 3.141592653589793;
  EXPECT_NEAR(angle, 120.0, 1e-3);
}

TEST_F(TemplateExportTest, TooFewPhotographsWriteNothingAndSaySo) {
  const std::string pattern = Pattern();
  const std::string first = Photo("p_001.ppm", 80, 60);
  Photo("p_008.ppm", 80, 60);  // six numbers on: beyond what one shot may pass over
  const std::string out = folder.File("bound.tbs");
  // Drops earlier prompts, so that the last one checked belongs to this export.
  listener.Clear();
  EXPECT_FALSE(kernel.ExportProject(CtbString(pattern), CtbString(first), CtbString(out)));
  EXPECT_TRUE(testsupport::ReadFileBytes(out).empty());
  ASSERT_FALSE(Prompts().empty());
  EXPECT_EQ(Prompts().back(), "Image missing or not enough images to use template.");
}

TEST_F(TemplateExportTest, UnreadableTemplateIsTold) {
  // Cut off inside a tag, so it can't be parsed. The photo passed with it does exist, which leaves
  // the template as the cause of the failure.
  const std::string bad = folder.Write("bad.tbs", "<TBML><SHOT");
  listener.Clear();
  EXPECT_FALSE(kernel.ExportProject(CtbString(bad), CtbString(Photo("p_001.ppm", 80, 60)),
                                    CtbString(folder.File("bound.tbs"))));
  ASSERT_FALSE(Prompts().empty());
  EXPECT_EQ(Prompts().back(), "Error when applying template.");
}

}  // namespace
