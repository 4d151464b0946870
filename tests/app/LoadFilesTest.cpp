// The load pages' adding and turning of photographs without their windows.
#include <list>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevLoadFiles.h"
#include "app/CbrevLoadGrid.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::AppTest;

// Runs AddWizardFiles, NextRotationCode and RotateWizardShots straight on a document, with no page
// behind them. Photos are written to the test's folder, added to the document, then read back from
// its database by ShotNames and ViewUps, which both walk the same shot iterator, so their entries
// line up. Each test has a document of its own.
class LoadFilesTest : public AppTest {
 protected:
  LoadFilesTest() : doc(preferences) {}
  // The file names of the shots, in id order.
  std::vector<std::string> ShotNames() {
    std::vector<std::string> names;
    for (CtbMapIterator<CtbShot*> it = doc.GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) {
      const std::string file = it.Current()->GetImageFile().ToStdString();
      // A path without a slash is kept whole: rfind then gives npos, and adding 1 wraps it to 0.
      names.push_back(file.substr(file.rfind('/') + 1));
    }
    return names;
  }
  std::vector<int> ViewUps() {
    std::vector<int> codes;
    for (CtbMapIterator<CtbShot*> it = doc.GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
      codes.push_back(it.Current()->GetViewUp());
    return codes;
  }

  CbrevDoc doc;
};

TEST_F(LoadFilesTest, PathsAreLoadedInCodeOrderAndTheirFolderRemembered) {
  std::list<CtbString> paths;
  for (const char* name : {"DSC_9.ppm", "dsc_1.ppm", "DSC_10.ppm", "DSC_2.ppm"}) paths.push_back(CtbString(Photo(name, 32, 24)));
  AddWizardFiles(doc, paths);
  // Names compare character by character: "DSC_10" comes before "DSC_2" because '1' is below '2',
  // and capitals come before small letters.
  EXPECT_EQ(ShotNames(), (std::vector<std::string>{"DSC_10.ppm", "DSC_2.ppm", "DSC_9.ppm", "dsc_1.ppm"}));
  const std::string remembered = RegReadString(kPreviousImagePathValue, CtbString()).ToStdString();
  EXPECT_EQ(remembered.rfind(folder.File(""), 0), 0u) << remembered;
}

TEST_F(LoadFilesTest, NoFilesChangeNothing) {
  AddWizardFiles(doc, {});
  EXPECT_TRUE(ShotNames().empty());
  EXPECT_TRUE(RegReadString(kPreviousImagePathValue, CtbString()).IsEmpty());
}

TEST(RotationCycle, FourTurnsComeBackAndOtherCodesStartAgain) {
  EXPECT_EQ(NextRotationCode(0), 1);
  EXPECT_EQ(NextRotationCode(1), 3);
  EXPECT_EQ(NextRotationCode(3), 2);
  EXPECT_EQ(NextRotationCode(2), 0);
  // 5 lies outside the cycle 0, 1, 3, 2, so it goes to 0.
  EXPECT_EQ(NextRotationCode(5), 0);
}

TEST_F(LoadFilesTest, RotateTurnsEveryUnplacedShotWhenNoneIsSelected) {
  AddWizardFiles(doc, {CtbString(Photo("a.ppm", 32, 24)), CtbString(Photo("b.ppm", 32, 24))});
  CtbDatabase* database = doc.GetKernel().GetDatabase();
  database->ClearSelection(kElementKindShot);
  CbrevLoadGrid grid;
  // The first shot now has a cell, so only the second is turned, from 0 to 1.
  grid.SetShot(0, 0, database->GetShotIterator().GetKey());
  RotateWizardShots(doc, &grid);
  EXPECT_EQ(ViewUps(), (std::vector<int>{0, 1}));
  // Without a grid no shot counts as placed: both step on, 0 to 1 and 1 to 3.
  RotateWizardShots(doc, nullptr);
  EXPECT_EQ(ViewUps(), (std::vector<int>{1, 3}));
}

}  // namespace
