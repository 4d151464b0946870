// Names in any script in a saved project: the file is ISO-8859-1 and holds each character that
// encoding lacks as one character reference, so photos, textures, outputs and the project's own
// texts named in Greek, Cyrillic, Polish, Chinese or beyond the Basic Multilingual Plane, in a
// folder so named, come back as they were: xmllint reads the same names, the project reopens with
// every photo found (through the reader and through project_tool), and a second save gives the
// same bytes. A project whose names are all Latin-1 is written byte for byte as it always was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "database/CtbDatabase.h"
#include "database/CtbHotSpot.h"
#include "project/CtbCheckFileHandler.h"
#include "project/CtbProjectReader.h"
#include "project/CtbProjectWriter.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgTexture.h"
#include "tests/project/SampleProject.h"
#include "tests/support/FakeDatabaseHandlers.h"
#include "tests/support/TempFolder.h"

// A namespace of its own: the folder's tests are compiled in batches, and its neighbours have helpers
// of the same names.
namespace project_names_test {
namespace {

using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

// The folder every project of these tests lies in (under a temporary folder).
const std::string kFolder = "\xE7\x85\xA7\xE7\x89\x87 \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 "
                            "\xC5\xBB\xC3\xB3\xC5\x82w";  // 照片 Ωμέγα Żółw

std::string Tool() {
  const char* dir = std::getenv("VELQUIN_TOOLS_DIR");
  return std::string(dir ? dir : VELQUIN_TOOLS_DIR) + "/project_tool";
}

std::string XPath(const std::string& file, const std::string& expression) {
  int status = -1;
  std::string out = RunCommand("xmllint --xpath '" + expression + "' '" + file + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << expression << ": " << out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The file with the test folder's path replaced by "@DIR@".
std::string WithPlaceholder(std::string text, const std::string& folder) {
  for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
    text.replace(at, folder.size(), "@DIR@");
  }
  return text;
}

// Handlers of a load that look for each shot's photo as the kernel does, and count those found.
class Handlers : public CtbShotLoadedHandler {
 public:
  explicit Handlers(CtbDatabase& db) : db_(db) {
    db.SetCreateShotHandler(&create_);
    db.SetShotLoadedHandler(this);
    db.SetDisplayMessageHandler(&messages_);
    db.SetMeshFactory(&CtbProjectReader::CreateMeshNode);
  }
  bool OnShotLoaded(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                    const CtbString& imageFile) override {
    CtbShotCheckFileHandler handler(shot);
    if (ResolveProjectPaths(handler, db_, loadedPath, savedPath, imageFile)) {
      ++found;
    } else {
      missing.push_back(imageFile.ToStdString());
    }
    return true;
  }
  int found = 0;
  std::vector<std::string> missing;

 private:
  CtbDatabase& db_;
  testsupport::FakeCreateShotHandler create_;
  testsupport::FakeDisplayMessageHandler messages_;
};

// The sample project of the reader's tests with one more photo named `name`, a stitch, a textured
// material, a hot spot and an output folder and file all named after it; its photos are written.
void FillNamed(CtbDatabase& db, const std::string& folder, const std::string& name) {
  sample_project::FillProject(db, folder);
  ASSERT_TRUE(sample_project::WritePhotos(folder));
  CtbShot* shot = sample_project::MakeShot(folder, name, 1.5);
  db.AddShot(shot, false);
  ASSERT_TRUE(sample_project::WritePicture(folder + "/images/" + name + ".jpg", 8, 6));
  db.GetStitch(kNoElementId)->SetName(CtbString(name + " pano"));

  auto* material = new CsgTexturableColorMaterial();
  material->SetName(CtbString(name + " tex"));
  material->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
  db.AddEntity(material, false);
  auto* texture = new CsgFileTexture();
  texture->SetImage(new CtbImageT<CtbColor>(4, 2, true));
  db.AddEntity(texture, false);
  material->SetTexture(texture);

  auto* hotSpot = new CtbHotSpot();
  hotSpot->SetDescription(CtbString(name + " <&>"));
  hotSpot->SetUrl(CtbString("http://example.org/" + name));
  hotSpot->SetTarget(CtbString(name));
  hotSpot->SetTargetKind(CtbHotSpot::kTargetName);
  hotSpot->AppendNode({0, 0, -1});
  hotSpot->AppendNode({0.5, 0, -1});
  hotSpot->AppendNode({0.5, 0.5, -1});
  db.AddContour(hotSpot, false);

  CtbQuiltorRenderParams& render = db.GetRenderParams();
  render.outputFolder = CtbString(folder + "/" + name + "/");
  render.outputBaseName = CtbString(name);
}

struct NameCase {
  const char* label;
  std::string name;        // UTF-8
  std::string written;     // how the file holds it
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class ProjectNames : public testing::TestWithParam<NameCase> {
 protected:
  ProjectNames() : folder_(temp_.File(kFolder)) { mkdir(folder_.c_str(), 0700); }

  // Saves the named project as `title`.tbs in the folder; its path.
  std::string SaveNamed(const std::string& name, const std::string& title) {
    CtbDatabase db(true);
    FillNamed(db, folder_, name);
    const std::string path = folder_ + "/" + title + ".tbs";
    EXPECT_TRUE(CtbProjectWriter::SaveProjectFile(db, CtbString(path), 2, -1, false));
    return path;
  }

  // Reads the project into a fresh database and saves it to `again`.
  bool Reload(const std::string& path, const std::string& again) {
    db_ = std::make_unique<CtbDatabase>(true);
    handlers_ = std::make_unique<Handlers>(*db_);
    if (!CtbProjectReader::LoadProjectFile(*db_, CtbString(path), -1, nullptr)) return false;
    return CtbProjectWriter::SaveProjectFile(*db_, CtbString(again), 2, -1, false);
  }

  TempFolder temp_;
  std::string folder_;
  std::unique_ptr<CtbDatabase> db_;
  std::unique_ptr<Handlers> handlers_;
};

TEST_P(ProjectNames, TheFileHoldsEveryCharacterAndReopensWithEveryPhoto) {
  const NameCase& c = GetParam();
  const std::string path = SaveNamed(c.name, c.name);
  const std::string saved = ReadFileBytes(path);
  ASSERT_FALSE(saved.empty());
  // Each character the encoding lacks is one reference; the rest keeps its bytes.
  EXPECT_NE(saved.find("<IPLN img=\"images/" + c.written + ".jpg\"/>"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("img=\"images/?"), std::string::npos) << saved;

  // An independent reader sees the names themselves.
  if (testsupport::HaveProgram("xmllint")) {
    int status = -1;
    const std::string lint = RunCommand("xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << lint;
    EXPECT_EQ(XPath(path, "string(/TBML/@path)"), path);
    EXPECT_EQ(XPath(path, "string(/TBML/SHOT[4]/@n)"), c.name);
    EXPECT_EQ(XPath(path, "string(/TBML/SHOT[4]/IPLN/@img)"), "images/" + c.name + ".jpg");
    EXPECT_EQ(XPath(path, "string(/TBML/MOSAIC/@n)"), c.name + " pano");
    EXPECT_EQ(XPath(path, "string(//MTL[@n=\"" + c.name + " tex\"]/MAP/@img)"), c.name + "_TX/" + c.name + " tex.png");
    EXPECT_EQ(XPath(path, "string((//HS)[2]/@d)"), c.name + " <&>");
    EXPECT_EQ(XPath(path, "string((//HS)[2]/URL/@a)"), "http://example.org/" + c.name);
    EXPECT_EQ(XPath(path, "string(//PAN/@path)"), c.name + "/" + c.name);
  }

  // Reopened: every photo is found, the names are the program's own again, and a second save
  // gives the same file.
  ASSERT_TRUE(Reload(path, path));
  EXPECT_EQ(handlers_->found, 4);
  EXPECT_TRUE(handlers_->missing.empty()) << handlers_->missing.front();
  const CtbShot* shot = db_->GetShot(MakeElementId(kElementKindShot, 4));
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->GetName().ToStdString(), c.name);
  EXPECT_EQ(shot->GetImageFile().ToStdString(), folder_ + "/images/" + c.name + ".jpg");
  EXPECT_EQ(ReadFileBytes(path), saved);

  // Through the main kernel as well.
  int status = -1;
  const std::string copy = folder_ + "/" + c.name + " copy.tbs";
  const std::string out = RunCommand("'" + Tool() + "' '" + path + "' '" + copy + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("missing image"), std::string::npos) << out;
  EXPECT_TRUE(testsupport::HasLineStarting(out, "project shots 4 ")) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ProjectNames,
    testing::Values(
        NameCase{"Greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 1",  // Ωμέγα 1
                 "&#x3A9;&#x3BC;&#x3AD;&#x3B3;&#x3B1; 1"},
        NameCase{"Cyrillic", "\xD0\x96\xD1\x83\xD0\xBA 3",  // Жук 3
                 "&#x416;&#x443;&#x43A; 3"},
        // ó is Latin-1: it keeps its byte between the references.
        NameCase{"Polish", "\xC5\xBB\xC3\xB3\xC5\x82w 2",  // Żółw 2
                 "&#x17B;\xF3&#x142;w 2"},
        NameCase{"Chinese", "\xE7\x85\xA7\xE7\x89\x87 2",  // 照片 2
                 "&#x7167;&#x7247; 2"},
        // One reference for the code point, never one for each half of its UTF-16 pair.
        NameCase{"BeyondTheBasicPlane", "\xE6\x97\xA5\xE5\x87\xBA \xF0\x9F\x8C\x84",  // 日出 🌄
                 "&#x65E5;&#x51FA; &#x1F304;"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// Names that are all Latin-1 are written byte for byte as before characters beyond it were kept:
// the reviewed file was written by that code.
TEST(ProjectLatinOneNames, AreWrittenAsTheyAlwaysWereAndSaveAgainTheSame) {
  TempFolder temp;
  const std::string folder = temp.File("Caf\xC3\xA9 No\xC3\xABl");  // Café Noël
  mkdir(folder.c_str(), 0700);
  CtbDatabase db(true);
  FillNamed(db, folder, "Stra\xC3\x9F" "e 3");  // Straße 3
  db.AddShot(sample_project::MakeShot(folder, "vue \xC3\xA9 1", 2.0), false);  // vue é 1
  ASSERT_TRUE(sample_project::WritePicture(folder + "/images/vue \xC3\xA9 1.jpg", 8, 6));
  const std::string path = folder + "/Vue d'\xC3\xA9t\xC3\xA9.tbs";
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db, CtbString(path), 2, -1, false));
  const std::string saved = ReadFileBytes(path);

  const std::string written = WithPlaceholder(saved, temp.Path());
  const std::string expectedPath = std::string(VELQUIN_SOURCE_DIR) + "/tests/project/data/latin1_names.expected.tbs";
  // Regenerating the reviewed file (review the difference before committing it).
  if (getenv("VELQUIN_REGENERATE_EXPECTED") != nullptr) std::ofstream(expectedPath, std::ios::binary) << written;
  EXPECT_EQ(written, ReadFileBytes(expectedPath));
  EXPECT_EQ(written.find("&#"), std::string::npos);

  CtbDatabase again(true);
  Handlers handlers(again);
  ASSERT_TRUE(CtbProjectReader::LoadProjectFile(again, CtbString(path), -1, nullptr));
  EXPECT_EQ(handlers.found, 5);
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(again, CtbString(path), 2, -1, false));
  EXPECT_EQ(ReadFileBytes(path), saved);
}

}  // namespace
}  // namespace project_names_test
