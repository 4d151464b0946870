#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "image/io/CtbImageSequence.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/mosaic/ShotKernelFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using shottest::ShotKernelTest;

// Shots whose image files go missing after they were opened.
class MissingFiles : public ShotKernelTest {
 protected:
  std::string Photo(const std::string& name, int width, int height) {
    const std::string path = folder.File(name);
    CtbImageT<CtbColor> image(width, height, true);
    CtbJPGSaver saver(90);
    EXPECT_TRUE(saver.Save(&image, path));
    return path;
  }

  int FilePhoto(const std::string& path) {
    auto* shot = new CtbShot();
    EXPECT_TRUE(shot->SetImageFile(CtbString(path), CtbShot::kPlane));
    const int id = Database().AddShot(shot, false);
    shot->id = id;
    return id;
  }

  // Removes the file and every frame of the shot the cache holds, as a move on disk does.
  void Lose(int shotId, const std::string& path) {
    std::filesystem::remove(path);
    Shot(shotId)->GetImageSequence()->Flush();
  }

  testsupport::TempFolder folder;
};

TEST_F(MissingFiles, ReloadingAShotWhoseFileMovedAsksForItAndReopensTheReplacement) {
  // Conversions in the name are plain characters of the name.
  const std::string path = Photo("pano %s %n %d.jpg", 32, 24);
  const int id = FilePhoto(path);
  Lose(id, path);
  recorder.replacement = Photo("found.jpg", 40, 30);
  SelectShots({id});
  server.ExecuteCommand(CshotKernel::kReloadShotsCommand);

  const auto asked = recorder.Of(kCtbShotNotFoundDomain, 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, path);
  EXPECT_EQ(Shot(id)->GetImageFile().ToStdString(), recorder.replacement);
  EXPECT_EQ(Shot(id)->GetWidth(), 40);
  EXPECT_TRUE(Database().IsModified());
  const auto changed = recorder.Of(kCtbShotDomain, kCtbShotSequenceChanged);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].ids, std::set<int>{id});
}

TEST_F(MissingFiles, WithoutAReplacementTheShotKeepsItsPath) {
  const std::string path = Photo("gone.jpg", 32, 24);
  const int id = FilePhoto(path);
  Lose(id, path);
  EXPECT_FALSE(shots.CheckShotFile(Shot(id)));
  EXPECT_EQ(Shot(id)->GetImageFile().ToStdString(), path);
  EXPECT_EQ(recorder.Count(kCtbShotDomain, kCtbShotSequenceChanged), 0);
}

TEST_F(MissingFiles, AShotWhoseFileIsThereIsNotAskedFor) {
  const int id = FilePhoto(Photo("here.jpg", 32, 24));
  EXPECT_TRUE(shots.CheckShotFile(Shot(id)));
  EXPECT_EQ(recorder.Count(kCtbShotNotFoundDomain, 0), 0);
}

TEST_F(MissingFiles, CheckingAllFilesDropsTheShotsThatStayMissingAndTheirStitchEntries) {
  const std::string lost = Photo("lost.jpg", 32, 24);
  const int missing = FilePhoto(lost);
  const int present = FilePhoto(Photo("kept.jpg", 32, 24));
  auto* stitch = new CtbStitch();
  stitch->members[missing] = Shot(missing);
  stitch->members[present] = Shot(present);
  stitch->links[missing][present] = true;
  stitch->links[present][missing] = true;
  Database().AddStitch(stitch, false);
  Lose(missing, lost);

  shots.CheckAllShotFiles();
  EXPECT_EQ(Shot(missing), nullptr);
  EXPECT_NE(Shot(present), nullptr);
  EXPECT_EQ(stitch->members.count(missing), 0u);
  EXPECT_EQ(stitch->links.count(missing), 0u);
  EXPECT_EQ(stitch->links[present].count(missing), 0u);
  EXPECT_EQ(kernel.CanUndo(), 0);
  EXPECT_EQ(recorder.Count(kCtbShotDomain, kCtbShotReleased), 0);
}

}  // namespace
