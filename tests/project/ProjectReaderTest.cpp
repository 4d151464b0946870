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
#include "scene/CsgRuler.h"
#include "scene/CsgTexture.h"
#include "scene/CsgWorldSpace.h"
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
  // The shot is recorded before its image is looked for, so `loaded` also counts shots whose photo
  // was not found. The lookup's result goes back to the reader as the return value.
  bool OnShotLoaded(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                    const CtbString& imageFile) override {
    loaded.push_back(shot);
    CtbShotCheckFileHandler handler(shot);
    return ResolveProjectPaths(handler, db_, loadedPath, savedPath, imageFile);
  }
  std::vector<CtbShot*> loaded;

 private:
  // Held by reference, so the database has to outlive this handler.
  CtbDatabase& db_;
};

// Handlers of a load; hand-written files name no photos, so their shots are taken as found.
struct Handlers {
  // The database is given the addresses of this object's own members, so a Handlers must stay
  // where it was built for as long as loads run. Of the two shot handlers it installs `accepting`;
  // a test that wants real photo lookups switches to `loaded` itself before it loads.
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
  // This database ends with the function, so a test that loads the project afterwards can only get
  // its content from the file and the photos on disk.
  CtbDatabase original(true);
  sample_project::FillProject(original, folder.Path());
  ASSERT_TRUE(sample_project::WritePhotos(folder.Path()));
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(original, CtbString(path), 2, -1, false));
}


// Shared fixture of the load tests: a temporary folder, an empty database and the handlers a load
// calls. The parameterised suites below derive from it as well.
class ProjectReader : public ::testing::Test {
 protected:
  // The -1 asks for the whole file. AStitchOfTheOpenProjectIsNeverTakenAway calls the reader
  // directly because it passes 1, which takes only the materials.
  bool Load(const std::string& path) { return CtbProjectReader::LoadProjectFile(db_, CtbString(path), -1, nullptr); }

  TempFolder folder_;
  // Must be declared before `handlers_`, whose initialiser already registers its members with this
  // database.
  CtbDatabase db_{true};
  Handlers handlers_{db_};
};

// The round trip is load then save, compared as raw bytes, so any change in number formatting,
// element order or id numbering between the two saves shows up here.
TEST_F(ProjectReader, ASavedProjectReadBackSavesToTheSameBytes) {
  const std::string path = folder_.File("trip.tbs");
  SaveSample(folder_, path);
  // Replaces the accepting handler that the fixture installed. It has to happen before the load,
  // since the handler is called for each shot while the file is read.
  db_.SetShotLoadedHandler(&handlers_.loaded);
  const std::string first = ReadFileBytes(path);
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(handlers_.loaded.loaded.size(), 3u);
  EXPECT_FALSE(db_.AreFilesRelocated());
  // Saved over the same path on purpose: the project file holds its own path, so a save under
  // another name would differ in its bytes even if everything else matched.
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(path), 2, -1, false));
  const std::string second = ReadFileBytes(path);
  EXPECT_EQ(second, first);
  // The mesh's face is written from the corner it was made from.
  EXPECT_NE(second.find("<F v=\"1 2 3\" n=\"1 1 1\"/>"), std::string::npos);
}

TEST_F(ProjectReader, EveryKindOfElementSurvivesASaveAndALoad) {
  const std::string path = folder_.File("trip.tbs");
  {
    // The inner scope closes the original database before the file is read back, so nothing but
    // the file links the two.
    CtbDatabase original(true);
    sample_project::FillEveryKind(original, folder_.Path());
    ASSERT_TRUE(sample_project::WriteEveryKindPhotos(folder_.Path()));
    ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(original, CtbString(path), 2, -1, false));
  }
  const std::string first = ReadFileBytes(path);
  // Every element the writer makes is in the file.
  for (const char* tag :
       {"<L ", "<RSYS i=\"1\" n=\"World\"", "<RAXIS", "<RDST", "<RSYS i=\"1\" n=\"calibration\"", "<CINF",
        "<SHOT", "<IPLN k=\"cube\"", "<IFRM rl=\"2\">", "<IFRM f=\"l\">", "<IFRM f=\"d\">", "t=\"p2d\"",
        "k=\"f\"", "k=\"m\"", "<EQLZ", "<EQPR", "<LUT", "<MOSAIC", "<STITCH", "<PAN", "<HZ>", "<HS",
        "<URL", "t=\"p3d\"", "<RDA", "<RECT", "gcu=\"0.5\"", "<MTL", "<C ", "<MAP img=", "sl=\"2 1\"",
        "<CFRM n=\"View\"", "<RULER n=\"tape\"", "<SOBJ", "<VBOOL", "<VINT", "<VREAL", "<VSTR", "<XF>", "<MESH>",
        "<TC ", "<N ", "<MG "}) {
    // The byte comparison below cannot notice an element that both saves leave out. Checking the
    // first file for each tag makes sure the round trip really covers that kind of element.
    EXPECT_NE(first.find(tag), std::string::npos) << tag;
  }
  db_.SetShotLoadedHandler(&handlers_.loaded);
  ASSERT_TRUE(Load(path));
  EXPECT_FALSE(db_.AreFilesRelocated());
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(path), 2, -1, false));
  EXPECT_EQ(ReadFileBytes(path), first);
}

// Complements the byte comparison by looking at the loaded objects themselves: an error that
// reading and writing make in opposite directions would cancel out in the bytes but not here.
TEST_F(ProjectReader, TheSampleComesBackWithItsObjects) {
  const std::string path = folder_.File("trip.tbs");
  SaveSample(folder_, path);
  db_.SetShotLoadedHandler(&handlers_.loaded);
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(db_.GetShotIterator().Count(), 3);
  // An ASSERT, because the next line asks for a stitch without naming an id, and only a count of
  // one makes clear which stitch that is.
  ASSERT_EQ(db_.GetStitchIterator().Count(), 1);  // the temporary stitch is gone
  const CtbStitch* stitch = db_.GetStitch(kNoElementId);
  EXPECT_EQ(stitch->GetName(), CtbString("Panorama"));
  EXPECT_EQ(stitch->GetShotCount(), 3);
  EXPECT_TRUE(stitch->IsLinked(MakeElementId(1, 1), MakeElementId(1, 2)));
  EXPECT_EQ(db_.GetMarkerDatabase().GetSize(), 2);
  int meshes = 0;
  // The comparison with nullptr yields 0 or 1, so the sum is the number of entities that are
  // meshes.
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
  // Only the version varies between the files made here. The marker's id 5 and the shot's id 1 are
  // the ones the test uses to look them up again.
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
         "<TBML v=\"" + version + "\" app=\"x\">\n"
         "<SHOT i=\"1\" w=\"800\" h=\"600\"><IPLN><IFRM><M i=\"5\" x=\"10\" y=\"100\"/></IFRM></IPLN>"
         "<CFRM fovx=\"60\" ppy=\"0.25\"/></SHOT>\n"
         "</TBML>\n";
}

// One version text and whether a file carrying it has its rows counted from the bottom.
struct VersionCase {
  const char* name;
  const char* version;
  bool flipped;
};

// Lets GoogleTest print a case by its name in messages instead of dumping the bytes of the struct.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test,
// which TestWithParam could not do without a second Test base.
class ProjectVersions : public ProjectReader, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ProjectVersions, OldFilesCountRowsFromTheBottom) {
  const std::string path = folder_.Write("v.tbs", VersionFile(GetParam().version));
  ASSERT_TRUE(Load(path));
  // IsOldFile is called without a database or a file, so it has to be asked after the load whose
  // version is meant.
  EXPECT_EQ(CtbProjectReader::IsOldFile(), GetParam().flipped);
  const CtbShot* shot = db_.GetShot(MakeElementId(1, 1));
  ASSERT_NE(shot, nullptr);
  double x = 0, y = 0;
  ASSERT_TRUE(shot->GetCamera().GetPrincipalPoint(x, y, 0));
  // The frame's ppy of 0.25 on 600 rows is 150 from the top. Counted from the bottom the same
  // value means 600 - 150 = 450.
  EXPECT_DOUBLE_EQ(y, GetParam().flipped ? 450 : 150);
  const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, shot->id, MakeElementId(5, 5)};
  // A lower bound gives the first marker at or after the key. The file has a single marker, so a
  // result that is not null is that one.
  const CtbMarker* marker = db_.GetMarkerDatabase().GetLowerBound(keys);
  ASSERT_NE(marker, nullptr);
  // The marker's y of 100 becomes 600 - 100 = 500 in an old file: the flip subtracts from the full
  // height, not from the last row's index 599.
  EXPECT_DOUBLE_EQ(marker->y, GetParam().flipped ? 500 : 100);
}

// The cases pin the edge between old and new: "1.1.0" is old while "1.1" and "1.10" are not, and
// an empty version is old too. Comparing the parts as numbers, with absent parts as zero, would
// treat "1.1.0" and "1.1" alike and fail here. The case names use underscores because GoogleTest
// allows no dots in test names.
INSTANTIATE_TEST_SUITE_P(Versions, ProjectVersions,
                         ::testing::Values(VersionCase{"V1_0", "1.0", true}, VersionCase{"Empty", "", true},
                                           VersionCase{"V1_1_0", "1.1.0", true}, VersionCase{"V1_1", "1.1", false},
                                           VersionCase{"V1_10", "1.10", false},
                                           VersionCase{"Current", "1.2.1", false}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// The shot with id 0 comes first in the file, yet it ends up with 4, above the 3 that follows it.
// Numbering it as soon as it is met, without regard to the later ids, could take a number the file
// itself uses.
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

// The ends are compared in world coordinates, because recentring may change a ruler's local points
// and its transform while the ruler stays in place. One ruler is plain and the other is turned, so
// that the rotation takes part in the round trip.
TEST_F(ProjectReader, ARulerComesBackEndingWhereItWas) {
  const std::string path = folder_.File("ruler.tbs");
  using V3 = CtbVect3<double>;
  V3 turnedStart, turnedEnd;
  {
    CtbDatabase original(true);
    auto* ruler = new CsgRuler();
    ruler->SetName("tape");
    ruler->SetPoints(0, 0, 0, 10, 0, 0);
    original.AddEntity(ruler, false);
    auto* turned = new CsgRuler();
    turned->SetPoints(1, 2, 3, 4, 5, 6);
    turned->GetTransform().SetRotation({0, 0.4, 0.3});
    turned->Recenter();
    // Taken after Recenter and before the save, so these points describe the ruler in the state
    // that is written.
    turnedStart = turned->LocalToWorldPoint(turned->GetStart());
    turnedEnd = turned->LocalToWorldPoint(turned->GetEnd());
    original.AddEntity(turned, false);
    ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(original, CtbString(path), 2, -1, false));
  }
  const std::string first = ReadFileBytes(path);
  ASSERT_TRUE(Load(path));
  std::vector<CsgRuler*> rulers;
  // The checks below rely on the iterator giving the rulers in the order they were added: "tape"
  // first, then the turned one.
  for (auto e = db_.GetEntityIterator(); !e.IsDone(); e.Next())
    if (auto* ruler = dynamic_cast<CsgRuler*>(e.Current())) rulers.push_back(ruler);
  ASSERT_EQ(rulers.size(), 2u);
  EXPECT_EQ(rulers[0]->GetName(), CtbString("tape"));
  // Compares the squared distance, so the limit of 1e-8 allows the points to lie up to 1e-4 apart.
  const auto near = [](const V3& a, const V3& b) { return (a - b).Dot(a - b) < 1e-8; };
  EXPECT_TRUE(near(rulers[0]->LocalToWorldPoint(rulers[0]->GetStart()), V3(0, 0, 0)));
  EXPECT_TRUE(near(rulers[0]->LocalToWorldPoint(rulers[0]->GetEnd()), V3(10, 0, 0)));
  EXPECT_NEAR(rulers[0]->GetLength(), 10, 1e-9);
  // The turned one is where it was, within the six digits the file keeps of its angles.
  EXPECT_TRUE(near(rulers[1]->LocalToWorldPoint(rulers[1]->GetStart()), turnedStart));
  EXPECT_TRUE(near(rulers[1]->LocalToWorldPoint(rulers[1]->GetEnd()), turnedEnd));
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(path), 2, -1, false));
  EXPECT_EQ(ReadFileBytes(path), first);
}

TEST_F(ProjectReader, ARulerWrittenAroundAnotherCentreEndsWhereTheFileSays) {
  // Ends in the node's coordinates that are not centred on it, under a moved node: both come back
  // where the file puts them, and the node is centred between them.
  const std::string path = folder_.Write(
      "tape.tbs",
      "<?xml version=\"1.0\"?><TBML v=\"1.2.1\"><RULER n=\"tape\"><XF><T x=\"1\"/></XF>"
      "<V x=\"-1\" y=\"0\" z=\"0\"/><V x=\"9\" y=\"0\" z=\"0\"/></RULER></TBML>");
  // The node is moved by x = 1 and the ends are at -1 and 9 in its coordinates, so in the world
  // they lie at 0 and 10. Centring moves the node to their middle, 5, and the start becomes 0 - 5
  // = -5 locally.
  ASSERT_TRUE(Load(path));
  CsgRuler* ruler = nullptr;
  for (auto e = db_.GetEntityIterator(); !e.IsDone(); e.Next())
    if (auto* r = dynamic_cast<CsgRuler*>(e.Current())) ruler = r;
  ASSERT_NE(ruler, nullptr);
  // Compared exactly, unlike in the test above: the file has no rotation, and the small whole
  // numbers used here and their halves are exact in a double.
  EXPECT_EQ(ruler->LocalToWorldPoint(ruler->GetStart()), CtbVect3<double>(0, 0, 0));
  EXPECT_EQ(ruler->LocalToWorldPoint(ruler->GetEnd()), CtbVect3<double>(10, 0, 0));
  EXPECT_EQ(ruler->GetTransform().GetTranslation(), CtbVect3<double>(5, 0, 0));
  EXPECT_EQ(ruler->GetStart(), CtbVect3<double>(-5, 0, 0));
}

// World spaces and materials share one numbering of entities, as the two lookups by
// kElementKindEntity show. Reading the material with id 1 must neither displace the world space
// with id 2 nor take its id.
TEST_F(ProjectReader, AWorldSpaceKeepsItsIdAndTakesNoneOfAMaterial) {
  // The world space comes before the material in the file but names the higher id.
  const std::string path = folder_.Write(
      "world.tbs",
      "<?xml version=\"1.0\"?><TBML v=\"1.2.1\"><RSYS i=\"2\" n=\"w\" l0=\"1\"><RAXIS a=\"x\" l1=\"2\"/>"
      "<RAXIS a=\"z\" l1=\"3\"/><RDST d=\"2\" l1=\"4\" l2=\"5\"/></RSYS><MTL i=\"1\" n=\"m\"/></TBML>");
  ASSERT_TRUE(Load(path));
  const auto* space = dynamic_cast<const CsgWorldSpace*>(db_.GetEntity(MakeElementId(kElementKindEntity, 2)));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->GetName(), CtbString("w"));
  // The second axis is the second RAXIS element, whose l1 is 3. The scale checked next comes from
  // the d="2" of the RDST element.
  EXPECT_EQ(space->secondAxisLocatorId, MakeElementId(kElementKindLocator, 3));
  EXPECT_DOUBLE_EQ(space->GetScale(), 2);
  const auto* material = dynamic_cast<const CsgTexturableColorMaterial*>(db_.GetEntity(MakeElementId(kElementKindEntity, 1)));
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetName(), CtbString("m"));
  // Saved again, the world space names its locators as it read them.
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(folder_.File("again.tbs")), 2, -1, false));
  // The expected text has a line break after each element, unlike the input, because the writer
  // lays out the file in its own way. Ids, axis letters and the order of the elements must match
  // what was read.
  EXPECT_NE(ReadFileBytes(folder_.File("again.tbs"))
                .find("<RSYS i=\"2\" n=\"w\" l0=\"1\">\n<RAXIS a=\"x\" l1=\"2\"/>\n<RAXIS a=\"z\" l1=\"3\"/>\n"
                      "<RDST d=\"2\" l1=\"4\" l2=\"5\"/>\n</RSYS>"),
            std::string::npos);
}

// The first shot has three IFRM elements and gets three levels. The second has one frame and gets
// one level, so its rl="0" does not lower the count.
TEST_F(ProjectReader, TheFrameCountIsTheShotsPyramidLevelCount) {
  const std::string path = folder_.Write(
      "levels.tbs",
      "<?xml version=\"1.0\"?><TBML v=\"1.2.1\"><SHOT i=\"1\"><IPLN><IFRM rl=\"2\"><M i=\"5\"/></IFRM>"
      "<IFRM rl=\"1\"><M i=\"6\"/></IFRM><IFRM><M i=\"7\"/></IFRM></IPLN></SHOT>"
      "<SHOT i=\"2\"><IPLN><IFRM rl=\"0\"><M i=\"8\"/></IFRM></IPLN></SHOT></TBML>");
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(db_.GetShot(MakeElementId(kElementKindShot, 1))->GetLevelCount(), 3);
  EXPECT_EQ(db_.GetShot(MakeElementId(kElementKindShot, 2))->GetLevelCount(), 1);
  // Frames with a frame count hold the reduced level's markers; the others the full image's.
  CtbMarkerDatabase& markers = db_.GetMarkerDatabase();
  const int shot1 = MakeElementId(kElementKindShot, 1);
  const int shot2 = MakeElementId(kElementKindShot, 2);
  // Marker 5 comes from the frame with rl="2" and belongs to the reduced set. Marker 7, whose
  // frame has no rl, and marker 8, whose frame has rl="0", belong to the full set.
  const int reduced[4] = {CtbMarkerDatabase::kSetReduced, 0, shot1, MakeElementId(kElementKindLocator, 5)};
  const int full[4] = {CtbMarkerDatabase::kSetFull, 0, shot1, MakeElementId(kElementKindLocator, 7)};
  const int single[4] = {CtbMarkerDatabase::kSetFull, 0, shot2, MakeElementId(kElementKindLocator, 8)};
  for (const int* keys : {reduced, full, single}) EXPECT_TRUE(markers.Contains(keys)) << keys[0] << " " << keys[3];
  // The file has markers 5, 6, 7 and 8. The total covers marker 6, which is not looked up above,
  // and shows that no marker was stored twice.
  EXPECT_EQ(markers.GetSize(), 4);
}

TEST_F(ProjectReader, AStitchOfTheOpenProjectIsNeverTakenAway) {
  // A stitch of the project the file is read into: neither taking the file's materials nor reading
  // the whole file into the project deletes it in place of the load's own collecting stitch.
  const std::string path = folder_.Write(
      "more.tbs",
      "<?xml version=\"1.0\"?><TBML v=\"1.2.1\"><CINF i=\"1\" sw=\"10\"/><SHOT i=\"1\"/>"
      "<MOSAIC n=\"theirs\" sl=\"1\"><CFRM/></MOSAIC><MTL i=\"1\" n=\"m\"/></TBML>");
  auto* mine = new CtbStitch();
  mine->SetName("mine");
  // The id is kept so that both loads can be checked by identity: the same id must still lead to
  // this very object, not to another stitch that took its place.
  const int mineId = db_.AddStitch(mine, false);
  ASSERT_TRUE(CtbProjectReader::LoadProjectFile(db_, CtbString(path), 1, nullptr));
  EXPECT_EQ(db_.GetStitch(mineId), mine);
  // Taking the materials brings in no stitch: neither the file's "theirs" nor the one the load
  // collects shots in stays behind.
  EXPECT_EQ(db_.GetStitchIterator().Count(), 1);

  ASSERT_TRUE(Load(path));
  EXPECT_EQ(db_.GetStitch(mineId), mine);
  // Exactly two remain, "mine" and the file's "theirs". A third would be the collecting stitch
  // left over from the load.
  ASSERT_EQ(db_.GetStitchIterator().Count(), 2);
  // With no stitch selected the shot was collected by the load's own stitch, which is gone again.
  int theirs = 0;
  for (auto st = db_.GetStitchIterator(); !st.IsDone(); st.Next())
    if (st.Current()->GetName() == CtbString("theirs")) theirs = st.Current()->GetShotCount();
  EXPECT_EQ(theirs, 1);
  // The shot read from the file must not slip into the stitch that was already open.
  EXPECT_EQ(mine->GetShotCount(), 0);
}

// A file the reader has to refuse, with the name its test case gets.
struct BadFile {
  const char* name;
  const char* text;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class DamagedProject : public ProjectReader, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DamagedProject, FailsTheLoadCleanly) {
  EXPECT_FALSE(Load(folder_.Write("bad.tbs", GetParam().text)));
}

// The first two texts are not well-formed XML. The other three parse, so it is their content that
// must fail the load: a foreign root element, a mosaic that lists shot 9 when only shot 1 exists,
// and a ruler with a single end point.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedProject,
    ::testing::Values(BadFile{"NotXml", "\x89PNG garbage"}, BadFile{"Truncated", "<?xml version=\"1.0\"?><TBML v=\"1.2.1\"><SHOT"},
                      BadFile{"OtherRoot", "<?xml version=\"1.0\"?><PREFS/>"},
                      BadFile{"MosaicNamesAMissingShot",
                              "<?xml version=\"1.0\"?><TBML><CINF i=\"1\" sw=\"10\"/><SHOT i=\"1\"/>"
                              "<MOSAIC sl=\"1 9\"/></TBML>"},
                      BadFile{"RulerWithOneEnd", "<?xml version=\"1.0\"?><TBML><RULER><V/></RULER></TBML>"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// The counterpart of the damaged files: these gaps must not fail the load. The file also has no
// version, which is accepted.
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
  // Without a rectangle in the file the field stays zero, not undefined.
  EXPECT_EQ(stitch->renderAreaRect[2], 0.0f);
  const CtbShot* shot = db_.GetShot(MakeElementId(1, 1));
  ASSERT_NE(shot->GetPairEqualizations(), nullptr);
  ASSERT_NE(shot->GetPairEqualizations()->Find(7), nullptr);
  // The entry for id 7 has to exist although it has no table. Zero elements is the expected
  // result, not an entry that was dropped.
  EXPECT_EQ(shot->GetPairEqualizations()->Find(7)->GetCount(), 0u);
}

// Answers every not-found notice of a domain with a file.
class Answerer : public CtbSubscriber {
 public:
  // Subscribes on construction, so it answers from that moment on; a test creates it before it
  // starts the lookup.
  Answerer(int domain, std::string file) : file_(std::move(file)) { Subscribe(domain); }
  // The answer travels back in the notifier itself: the new name goes into `fileName`, and
  // `replaced` says that there is one. Notices of another type are counted but left unanswered.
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

// Fixture for looking up images without reading a project: the tests build a shot and call the
// handler or ResolveProjectPaths directly.
class MissingFiles : public ::testing::Test {
 protected:
  // Writes a real PNG of the given size. The size matters to the tests of replacements, which are
  // told apart by their proportions.
  std::string WritePicture(const std::string& name, int width, int height) {
    CtbImageT<CtbColor> image(width, height, true);
    const std::string path = folder_.File(name);
    EXPECT_TRUE(CtbPNGSaver().Save(&image, path));
    return path;
  }
  // The shot is added to the database so that the lookup and the relocation flag concern the same
  // project. The tests then use the returned pointer without deleting it.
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
  // The image was in a subfolder "pictures" of the saved project and now lies directly beside the
  // loaded one. It is therefore found by its bare file name in the project's folder, not by its
  // old relative path.
  EXPECT_TRUE(ResolveProjectPaths(handler, db_, loaded, CtbString("/gone/trip.tbs"), CtbString("/gone/pictures/a.png")));
  EXPECT_EQ(shot->GetImageFile().ToStdString(), folder_.File("a.png"));
  // Found elsewhere than the project says: the project has changed.
  EXPECT_TRUE(db_.AreFilesRelocated());
}

TEST_F(MissingFiles, AnAbsolutePathThatStillHoldsTheFileIsFoundFirst) {
  const std::string picture = WritePicture("a.png", 8, 4);
  CtbShot* shot = NewShot(CtbShot::kPlaneToo);
  CtbShotCheckFileHandler handler(shot);
  // The project's folder does not hold the picture and the saved path is empty, so only the
  // absolute image path can lead to it. As the file is where the project says, nothing counts as
  // relocated.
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
  // One missing image leads to one question, however many places were tried before.
  EXPECT_EQ(answerer.calls, 1);
  EXPECT_TRUE(db_.AreFilesRelocated());
}

TEST_F(MissingFiles, UnansweredTheFileStaysMissing) {
  CtbShot* shot = NewShot(CtbShot::kPlaneToo);
  CtbShotCheckFileHandler handler(shot);
  EXPECT_FALSE(ResolveProjectPaths(handler, db_, CtbString(folder_.File("trip.tbs")), CtbString(),
                                   CtbString("missing.png")));
  EXPECT_FALSE(db_.AreFilesRelocated());
  // Called on the handler directly with no subscriber present, so the true result cannot come from
  // an answer.
  EXPECT_TRUE(handler.CheckFiles(CtbString()));  // an empty name asks nobody
}

// AnalyseReplacement returns the kind of image plane and may rewrite the name it is given: one
// face of a cube becomes a pattern in brackets that stands for all six.
TEST_F(MissingFiles, ReplacementsAreAnalysedForWhatTheyShow) {
  CtbString letters("/x/room_F.jpg");
  EXPECT_EQ(CtbShotCheckFileHandler::AnalyseReplacement(letters), CtbShot::kCubeFaces);
  EXPECT_EQ(letters.ToStdString(), "/x/room_[flbrud].jpg");
  // The files contain only the letter x, so the numbered set must be recognised from the names
  // alone, without reading a picture. The pattern expected below lists the numbers in the order of
  // the faces, not ascending.
  for (int i = 1; i <= 6; ++i) folder_.Write("cube " + std::to_string(i) + ".png", "x");
  CtbString numbers(folder_.File("cube 3.png"));
  EXPECT_EQ(CtbShotCheckFileHandler::AnalyseReplacement(numbers), CtbShot::kCubeFaces);
  EXPECT_EQ(numbers.ToStdString(), folder_.File("cube [143256].png"));
  // A picture exactly twice as wide as high, 40 x 20, is taken for a full sphere. One more row, 40
  // x 21, already makes it a cylinder.
  CtbString sphere(WritePicture("sphere.png", 40, 20));
  EXPECT_EQ(CtbShotCheckFileHandler::AnalyseReplacement(sphere), CtbShot::kSphere);
  CtbString cylinder(WritePicture("cylinder.png", 40, 21));
  EXPECT_EQ(CtbShotCheckFileHandler::AnalyseReplacement(cylinder), CtbShot::kCylinder);
}

// The shot holds cube faces, while the offered file is a single 8 x 4 picture whose name has no
// face letter or number. CheckFiles still returns true, and the project does not count as
// relocated.
TEST_F(MissingFiles, AReplacementOfAnotherKindIsRefused) {
  const std::string picture = WritePicture("single.png", 8, 4);
  CtbShot* shot = NewShot(CtbShot::kCubeFaces);
  Answerer answerer(CtbShotNotFoundNotifier::kDomain, picture);
  CtbShotCheckFileHandler handler(shot);
  EXPECT_TRUE(handler.CheckFiles(CtbString("room_f.jpg")));
  EXPECT_FALSE(db_.AreFilesRelocated());
}

}  // namespace
