// Photos and folders named in any script, through the wizard: the folder of the last photos and the
// output folder it remembers in its settings, the project it saves (which joins the desktop's
// recent documents) and that project opened again with every photo found and saved again the same.
#include <sys/stat.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevLoadFiles.h"
#include "app/kernel/CqlkKernel.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "tests/app/AppTestSupport.h"

namespace wizard_names_test {
namespace {

using apptest::AppTest;
using testsupport::ReadFileBytes;

// 照片 Ωμέγα Żółw
const std::string kFolder = "\xE7\x85\xA7\xE7\x89\x87 \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xC5\xBB\xC3\xB3\xC5\x82w";

// Greek, Cyrillic, Polish, Chinese, and a character beyond the Basic Multilingual Plane.
const std::vector<std::string> kPhotos = {
    "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 1.ppm",          // Ωμέγα 1
    "\xD0\x96\xD1\x83\xD0\xBA 2.ppm",                          // Жук 2
    "\xC5\xBB\xC3\xB3\xC5\x82w 3.ppm",                         // Żółw 3
    "\xE7\x85\xA7\xE7\x89\x87 4.ppm",                          // 照片 4
    "\xE6\x97\xA5\xE5\x87\xBA \xF0\x9F\x8C\x84 5.ppm",         // 日出 🌄 5
};

class WizardNamesInAnyScript : public AppTest {
 protected:
  WizardNamesInAnyScript() : photos(folder.File(kFolder)) { mkdir(photos.c_str(), 0755); }

  std::list<CtbString> WritePhotos() {
    std::list<CtbString> paths;
    for (const std::string& name : kPhotos) paths.push_back(CtbString(Photo(kFolder + "/" + name, 64, 48)));
    return paths;
  }

  // The file names of the shots that have their photo, in id order.
  static std::vector<std::string> PhotosFound(CtbDatabase& db) {
    std::vector<std::string> names;
    for (auto shots = db.GetShotIterator(); !shots.IsDone(); shots.Next()) {
      if (shots.Current()->GetImage(CtbShot::kFirstFrame) == nullptr) continue;
      const std::string file = shots.Current()->GetImageFile().ToStdString();
      names.push_back(file.substr(file.rfind('/') + 1));
    }
    return names;
  }

  std::string photos;
};

TEST_F(WizardNamesInAnyScript, TheFoldersRememberedComeBackAsTheyWere) {
  const std::string output = photos + "/\xD0\x92\xD1\x8B\xD1\x85\xD0\xBE\xD0\xB4 \xF0\x9F\x8C\x84";  // Выход 🌄
  {
    auto doc = std::make_unique<CbrevDoc>(preferences);
    doc->GetKernel().SetReduceWorkingSize(false);
    AddWizardFiles(*doc, WritePhotos());
    doc->outputDirectory = CtbString(output);
  }
  EXPECT_EQ(RegReadString(kPreviousImagePathValue, CtbString()).ToStdString(), photos + "/");
  auto doc = std::make_unique<CbrevDoc>(preferences);
  EXPECT_EQ(doc->outputDirectory.ToStdString(), output);
}

TEST_F(WizardNamesInAnyScript, TheSavedProjectOpensWithEveryPhotoAndSavesAgainTheSame) {
  const std::string path = photos + "/\xE5\x85\xA8\xE6\x99\xAF \xF0\x9F\x8C\x84.tbs";  // 全景 🌄.tbs
  {
    auto doc = std::make_unique<CbrevDoc>(preferences);
    doc->GetKernel().SetReduceWorkingSize(false);
    AddWizardFiles(*doc, WritePhotos());
    ASSERT_EQ(PhotosFound(*doc->GetKernel().GetDatabase()).size(), kPhotos.size());
    // The wizard publishes a project it opens as a cylindrical movie: so was this one.
    doc->GetKernel().GetDatabase()->GetRenderParams().outputFormat = CmosKernel::kFormatCylindricalQtvr;
    ASSERT_TRUE(doc->SaveProjectAsRecent(CtbString(path)));
  }
  const std::string saved = ReadFileBytes(path);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.find("img=\"?"), std::string::npos) << saved;
  const plat::RecentDocuments recent(plat::RecentDocuments::DefaultPath());
  EXPECT_EQ(recent.Files(), std::vector<std::string>{path});

  auto doc = std::make_unique<CbrevDoc>(preferences);
  CqlkKernel& kernel = doc->GetKernel();
  ASSERT_TRUE(kernel.LoadProject(CtbString(path)));
  std::vector<std::string> found = PhotosFound(*kernel.GetDatabase());
  std::vector<std::string> expected = kPhotos;
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  ASSERT_TRUE(doc->SaveProjectAsRecent(CtbString(path)));
  EXPECT_EQ(ReadFileBytes(path), saved);
}

}  // namespace
}  // namespace wizard_names_test
