// The project reader: a saved project read back and saved again gives the same bytes; old versions
// count image rows from the bottom; ids of the file are kept, and ids left 0 get fresh ones; damaged
// files and references to missing shots fail the load. The missing-file handlers find moved images.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/CtbNotifier.h"
#include "database/CtbDatabase.h"
#include "database/CtbMarkerDatabase.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "image/io/CtbPngSaver.h"
#include "project/CtbCheckFileHandler.h"
#include "project/CtbProjectReader.h"
#include "project/CtbProjectWriter.h"
#include "scene/CsgCamera.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgMesh.h"
#include "scene/CsgTexture.h"
#include "tests/project/SampleProject.h"
#include "tests/support/FakeDatabaseHandlers.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;

// The kernel's side of a load: each shot's image is looked for as the kernel does.
class FindingShotLoadedHandler : public CtbShotLoadedHandler {
 public:
  explicit FindingShotLoadedHandler(CtbDatabase& db) : db_(db) {}
  bool OnShotLoaded(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                    const CtbString& imageFile) override {
    loaded.push_back(shot);
    CtbShotCheckFileHandler handler(shot);
    return ResolveProjectPaths(handler, db_, loadedPath, savedPath, imageFile);
  }
  std::vector<CtbShot*> loaded;

 private:
  CtbDatabase& db_;
};

// Handlers of a load; hand-written files name no photos, so their shots are taken as found.
struct Handlers {
  explicit Handlers(CtbDatabase& db) : loaded(db) {
    db.SetCreateShotHandler(&create);
    db.SetShotLoadedHandler(&accepting);
    db.SetDisplayMessageHandler(&messages);
    db.SetMeshFactory(&CtbProjectReader::CreateMeshNode);
  }
  testsupport::FakeCreateShotHandler create;
  testsupport::FakeShotLoadedHandler accepting;
  FindingShotLoadedHandler loaded;
  testsupport::FakeDisplayMessageHandler messages;
};

// The sample project saved into the folder, with its three 800 x 600 photos.
void SaveSample(const TempFolder& folder, const std::string& path) {
  CtbDatabase original(true);
  sample_project::FillProject(original, folder.Path());
  ASSERT_TRUE(sample_project::WritePhotos(folder.Path()));
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(original, CtbString(path), 2, -1, false));
}


class ProjectReader : public ::testing::Test {
 protected:
  bool Load(const std::string& path) { return CtbProjectReader::LoadProjectFile(db_, CtbString(path), -1, nullptr); }

  TempFolder folder_;
  CtbDatabase db_{true};
  Handlers handlers_{db_};
};

TEST_F(ProjectReader, ASavedProjectReadBackSavesToTheSameBytes) {
  const std::string path = folder_.File("trip.tbs");
  SaveSample(folder_, path);
  db_.SetShotLoadedHandler(&handlers_.loaded);
  const std::string first = ReadFileBytes(path);
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(handlers_.loaded.loaded.size(), 3u);
  EXPECT_FALSE(db_.AreFilesRelocated());
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(path), 2, -1, false));
  const std::string second = ReadFileBytes(path);
  EXPECT_EQ(sample_project::WithoutMeshes(second), sample_project::WithoutMeshes(first));
  EXPECT_NE(second.find("<F v=\"2 3 1\" n=\"1 1 1\"/>"), std::string::npos);
}

TEST_F(ProjectReader, EveryKindOfElementSurvivesASaveAndALoad) {
  const std::string path = folder_.File("trip.tbs");
  {
    CtbDatabase original(true);
    // A scene camera first, so that it stays before the scene objects in entity order (the reader
    // files scene cameras before scene objects).
    auto* camera = new CsgCamera();
    camera->SetName("View");
    camera->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
    camera->SetFieldOfView(45);
    camera->GetTransform().SetTranslation({1, 2, 3});
    camera->GetTransform().SetRotation({0.5, 0, 0});
    original.AddEntity(camera, false);
    sample_project::FillProject(original, folder_.Path());
    const CtbElementId ids[6] = {MakeElementId(5, 1), MakeElementId(5, 2), MakeElementId(5, 3),
                                 MakeElementId(5, 4), MakeElementId(5, 5), MakeElementId(5, 6)};
    auto* manip = new CtbMonoCalibrationManip(ids);
    manip->SetName("calibration");
    original.AddMonoCalibrationManip(manip, false);
    auto* colour = new CsgTexturableColorMaterial();
    colour->SetName("red");
    colour->SetColor(0xC08040);
    colour->SetTransparency(0.25);
    original.AddEntity(colour, false);
    auto* texture = new CsgFileTexture();
    texture->SetImage(new CtbImageT<CtbColor>(4, 2, true));
    original.AddEntity(texture, false);
    auto* textured = new CsgTexturableColorMaterial();
    textured->SetName("wood");
    textured->SetTexture(texture);
    original.AddEntity(textured, false);
    ASSERT_TRUE(sample_project::WritePhotos(folder_.Path()));
    ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(original, CtbString(path), 2, -1, false));
  }
  const std::string first = ReadFileBytes(path);
  for (const char* tag : {"<RSYS", "<MTL", "<MAP img=", "<C r=", "<CFRM n=\"View\"", "<SOBJ", "<MOSAIC", "<L "})
    EXPECT_NE(first.find(tag), std::string::npos) << tag;
  db_.SetShotLoadedHandler(&handlers_.loaded);
  ASSERT_TRUE(Load(path));
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(path), 2, -1, false));
  EXPECT_EQ(sample_project::WithoutMeshes(ReadFileBytes(path)), sample_project::WithoutMeshes(first));
}

TEST_F(ProjectReader, TheSampleComesBackWithItsObjects) {
  const std::string path = folder_.File("trip.tbs");
  SaveSample(folder_, path);
  db_.SetShotLoadedHandler(&handlers_.loaded);
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(db_.GetShotIterator().Count(), 3);
  ASSERT_EQ(db_.GetStitchIterator().Count(), 1);  // the temporary stitch is gone
  const CtbStitch* stitch = db_.GetStitch(kNoElementId);
  EXPECT_EQ(stitch->GetName(), CtbString("Panorama"));
  EXPECT_EQ(stitch->GetShotCount(), 3);
  EXPECT_TRUE(stitch->IsLinked(MakeElementId(1, 1), MakeElementId(1, 2)));
  EXPECT_EQ(db_.GetMarkerDatabase().GetSize(), 2);
  int meshes = 0;
  for (auto e = db_.GetEntityIterator(); !e.IsDone(); e.Next()) meshes += dynamic_cast<CsgMesh*>(e.Current()) != nullptr;
  EXPECT_EQ(meshes, 1);
  const CtbShot* shot = db_.GetShot(MakeElementId(1, 1));
  ASSERT_NE(shot, nullptr);
  double focal = 0;
  ASSERT_TRUE(shot->GetCamera().GetFocal(focal, 0));
  EXPECT_NEAR(focal, 700, 1e-2);  // through the field of view written with six digits
  ASSERT_NE(shot->GetPairEqualizations(), nullptr);
  EXPECT_FLOAT_EQ(shot->GetEqualizationFactor(), 1.25f);
}

// A one-shot file of the given version: a 600-pixel-high shot with one marker at y 100 and a camera
// frame whose principal point lies at a quarter of the height.
std::string VersionFile(const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
         "<TBML v=\"" + version + "\" app=\"x\">\n"
         "<SHOT i=\"1\" w=\"800\" h=\"600\"><IPLN><IFRM><M i=\"5\" x=\"10\" y=\"100\"/></IFRM></IPLN>"
         "<CFRM fovx=\"60\" ppy=\"0.25\"/></SHOT>\n"
         "</TBML>\n";
}

struct VersionCase {
  const char* name;
  const char* version;
  bool flipped;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class ProjectVersions : public ProjectReader, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ProjectVersions, OldFilesCountRowsFromTheBottom) {
  const std::string path = folder_.Write("v.tbs", VersionFile(GetParam().version));
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(CtbProjectReader::IsOldFile(), GetParam().flipped);
  const CtbShot* shot = db_.GetShot(MakeElementId(1, 1));
  ASSERT_NE(shot, nullptr);
  double x = 0, y = 0;
  ASSERT_TRUE(shot->GetCamera().GetPrincipalPoint(x, y, 0));
  EXPECT_DOUBLE_EQ(y, GetParam().flipped ? 450 : 150);
  const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, shot->id, MakeElementId(5, 5)};
  const CtbMarker* marker = db_.GetMarkerDatabase().GetLowerBound(keys);
  ASSERT_NE(marker, nullptr);
  EXPECT_DOUBLE_EQ(marker->y, GetParam().flipped ? 500 : 100);
}

INSTANTIATE_TEST_SUITE_P(Versions, ProjectVersions,
                         ::testing::Values(VersionCase{"V1_0", "1.0", true}, VersionCase{"Empty", "", true},
                                           VersionCase{"V1_1_0", "1.1.0", true}, VersionCase{"V1_1", "1.1", false},
                                           VersionCase{"V1_10", "1.10", false},
                                           VersionCase{"Current", "1.2.1", false}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST_F(ProjectReader, IdsOfTheFileAreKeptAndZeroIdsGetFreshOnes) {
  const std::string path = folder_.Write(
      "ids.tbs",
      "<?xml version=\"1.0\"?><TBML v=\"1.2.1\"><SHOT i=\"0\" n=\"fresh\"/><SHOT i=\"3\" n=\"kept\"/></TBML>");
  ASSERT_TRUE(Load(path));
  ASSERT_NE(db_.GetShot(MakeElementId(1, 3)), nullptr);
  EXPECT_EQ(db_.GetShot(MakeElementId(1, 3))->GetName(), CtbString("kept"));
  ASSERT_NE(db_.GetShot(MakeElementId(1, 4)), nullptr);
  EXPECT_EQ(db_.GetShot(MakeElementId(1, 4))->GetName(), CtbString("fresh"));
}

struct BadFile {
  const char* name;
  const char* text;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class DamagedProject : public ProjectReader, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DamagedProject, FailsTheLoadCleanly) {
  EXPECT_FALSE(Load(folder_.Write("bad.tbs", GetParam().text)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedProject,
    ::testing::Values(BadFile{"NotXml", "\x89PNG garbage"}, BadFile{"Truncated", "<?xml version=\"1.0\"?><TBML v=\"1.2.1\"><SHOT"},
                      BadFile{"OtherRoot", "<?xml version=\"1.0\"?><PREFS/>"},
                      BadFile{"MosaicNamesAMissingShot",
                              "<?xml version=\"1.0\"?><TBML><CINF i=\"1\" sw=\"10\"/><SHOT i=\"1\"/>"
                              "<MOSAIC sl=\"1 9\"/></TBML>"},
                      BadFile{"MosaicWithoutDevice", "<?xml version=\"1.0\"?><TBML><SHOT i=\"1\"/><MOSAIC sl=\"1\"><CFRM/></MOSAIC></TBML>"},
                      BadFile{"RulerWithOneEnd", "<?xml version=\"1.0\"?><TBML><RULER><V/></RULER></TBML>"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(ProjectReader, MissingChildrenReadAsDefaults) {
  // A hot spot without address or outline, a render area without rectangle, a pair without table.
  const std::string path = folder_.Write(
      "holes.tbs",
      "<?xml version=\"1.0\"?><TBML><CINF i=\"1\" sw=\"10\"/>"
      "<SHOT i=\"1\"><IPLN><EQLZ b=\"1\"><EQPR i=\"7\" ml=\"1\"/></EQLZ></IPLN></SHOT>"
      "<MOSAIC sl=\"1\"><CFRM/><HS d=\"x\"/><RDA w=\"5\" h=\"6\" k=\"cyl\"/></MOSAIC></TBML>");
  ASSERT_TRUE(Load(path));
  const CtbStitch* stitch = db_.GetStitch(kNoElementId);
  ASSERT_NE(stitch, nullptr);
  EXPECT_EQ(stitch->extraValue, 2);
  EXPECT_EQ(stitch->renderAreaRect[2], 0.0f);
  const CtbShot* shot = db_.GetShot(MakeElementId(1, 1));
  ASSERT_NE(shot->GetPairEqualizations(), nullptr);
  ASSERT_NE(shot->GetPairEqualizations()->Find(7), nullptr);
  EXPECT_EQ(shot->GetPairEqualizations()->Find(7)->GetCount(), 0u);
}

// Answers every not-found notice of a domain with a file.
class Answerer : public CtbSubscriber {
 public:
  Answerer(int domain, std::string file) : file_(std::move(file)) { Subscribe(domain); }
  void Notify(CtbNotifier* notifier) override {
    ++calls;
    if (auto* n = dynamic_cast<CtbShotNotFoundNotifier*>(notifier)) {
      n->fileName = CtbString(file_);
      n->replaced = true;
    }
  }
  int calls = 0;

 private:
  std::string file_;
};

class MissingFiles : public ::testing::Test {
 protected:
  std::string WritePicture(const std::string& name, int width, int height) {
    CtbImageT<CtbColor> image(width, height, true);
    const std::string path = folder_.File(name);
    EXPECT_TRUE(CtbPNGSaver().Save(&image, path));
    return path;
  }
  CtbShot* NewShot(int kind) {
    auto* shot = new CtbShot();
    shot->SetImagePlaneKind(kind);
    shot->SetFrameRange(0, 0, 1);
    db_.AddShot(shot, false);
    return shot;
  }

  TempFolder folder_;
  CtbDatabase db_{true};
};

TEST_F(MissingFiles, AnImageBesideTheProjectIsFoundUnderItsOldName) {
  WritePicture("a.png", 8, 4);
  CtbShot* shot = NewShot(CtbShot::kPlaneToo);
  CtbShotCheckFileHandler handler(shot);
  const CtbString loaded = CtbString(folder_.File("trip.tbs"));
  EXPECT_TRUE(ResolveProjectPaths(handler, db_, loaded, CtbString("/gone/trip.tbs"), CtbString("/gone/pictures/a.png")));
  EXPECT_EQ(shot->GetImageFile().ToStdString(), folder_.File("a.png"));
  // Found elsewhere than the project says: the project has changed.
  EXPECT_TRUE(db_.AreFilesRelocated());
}

TEST_F(MissingFiles, AnAbsolutePathThatStillHoldsTheFileIsFoundFirst) {
  const std::string picture = WritePicture("a.png", 8, 4);
  CtbShot* shot = NewShot(CtbShot::kPlaneToo);
  CtbShotCheckFileHandler handler(shot);
  EXPECT_TRUE(ResolveProjectPaths(handler, db_, CtbString("/elsewhere/trip.tbs"), CtbString(), CtbString(picture)));
  EXPECT_EQ(shot->GetImageFile().ToStdString(), picture);
  EXPECT_FALSE(db_.AreFilesRelocated());
}

TEST_F(MissingFiles, AReplacementFromASubscriberMarksTheFilesRelocated) {
  const std::string picture = WritePicture("elsewhere.png", 8, 4);
  CtbShot* shot = NewShot(CtbShot::kPlaneToo);
  Answerer answerer(CtbShotNotFoundNotifier::kDomain, picture);
  CtbShotCheckFileHandler handler(shot);
  EXPECT_TRUE(ResolveProjectPaths(handler, db_, CtbString(folder_.File("trip.tbs")), CtbString(),
                                  CtbString("missing.png")));
  EXPECT_EQ(answerer.calls, 1);
  EXPECT_TRUE(db_.AreFilesRelocated());
}

TEST_F(MissingFiles, UnansweredTheFileStaysMissing) {
  CtbShot* shot = NewShot(CtbShot::kPlaneToo);
  CtbShotCheckFileHandler handler(shot);
  EXPECT_FALSE(ResolveProjectPaths(handler, db_, CtbString(folder_.File("trip.tbs")), CtbString(),
                                   CtbString("missing.png")));
  EXPECT_FALSE(db_.AreFilesRelocated());
  EXPECT_TRUE(handler.CheckFiles(CtbString()));  // an empty name asks nobody
}

TEST_F(MissingFiles, ReplacementsAreAnalysedForWhatTheyShow) {
  CtbString letters("/x/room_F.jpg");
  EXPECT_EQ(CtbShotCheckFileHandler::AnalyseReplacement(letters), CtbShot::kCubeFaces);
  EXPECT_EQ(letters.ToStdString(), "/x/room_[flbrud].jpg");
  for (int i = 1; i <= 6; ++i) folder_.Write("cube " + std::to_string(i) + ".png", "x");
  CtbString numbers(folder_.File("cube 3.png"));
  EXPECT_EQ(CtbShotCheckFileHandler::AnalyseReplacement(numbers), CtbShot::kCubeFaces);
  EXPECT_EQ(numbers.ToStdString(), folder_.File("cube [143256].png"));
  CtbString sphere(WritePicture("sphere.png", 40, 20));
  EXPECT_EQ(CtbShotCheckFileHandler::AnalyseReplacement(sphere), CtbShot::kSphere);
  CtbString cylinder(WritePicture("cylinder.png", 40, 21));
  EXPECT_EQ(CtbShotCheckFileHandler::AnalyseReplacement(cylinder), CtbShot::kCylinder);
}

TEST_F(MissingFiles, AReplacementOfAnotherKindIsRefused) {
  const std::string picture = WritePicture("single.png", 8, 4);
  CtbShot* shot = NewShot(CtbShot::kCubeFaces);
  Answerer answerer(CtbShotNotFoundNotifier::kDomain, picture);
  CtbShotCheckFileHandler handler(shot);
  EXPECT_TRUE(handler.CheckFiles(CtbString("room_f.jpg")));
  EXPECT_FALSE(db_.AreFilesRelocated());
}

}  // namespace
