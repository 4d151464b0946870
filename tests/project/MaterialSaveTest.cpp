// Materials in a saved project: colours, texture images written into the folder named after the
// project file, their names made safe and unique, and the textures switched over to the new files
// only when the save is not a copy and has succeeded.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/CtbDatabase.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "markup/CtbmlColor.h"
#include "markup/CtbmlDocument.h"
#include "markup/CtbmlMaterial.h"
#include "markup/CtbmlMesh.h"
#include "markup/CtbmlProject.h"
#include "markup/CtbmlSceneObject.h"
#include "markup/CtbmlVertex.h"
#include "project/CtbProjectWriter.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgMesh.h"
#include "scene/CsgTexture.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The default material type draws nothing itself; the project writer only needs its type.
class TestDefaultMaterial : public CsgDefaultMaterial {
 public:
  void Begin(CsgDrawContext&) override {}
  void End(CsgDrawContext&) override {}
  void Apply(CsgDrawContext&) override {}
};

class MaterialSave : public ::testing::Test {
 protected:
  // A material filed in the database, its colour carrying a file texture with a 4 x 2 picture held
  // in memory and an old file name.
  CsgFileTexture* AddTexturedMaterial(const std::string& name) {
    auto* texture = new CsgFileTexture();
    texture->SetImage(new CtbImageT<CtbColor>(4, 2, true));
    texture->SetFileName(CtbString(folder_.File("old/" + name + ".png")));
    db_.AddEntity(texture, false);
    auto* material = new CsgTexturableColorMaterial();
    material->SetName(CtbString(name));
    material->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
    material->SetTexture(texture);
    db_.AddEntity(material, false);
    return texture;
  }

  const CtbmlProject& Build(CtbmlDocument& document) {
    EXPECT_TRUE(CtbProjectWriter::BuildDocument(db_, CtbString(folder_.File("trip.tbs")), CtbProjectWriter::kPng,
                                                -1, document, switches_));
    return *document.GetProject();
  }

  TempFolder folder_;
  CtbDatabase db_{true};
  std::vector<CtbProjectWriter::TextureSwitch> switches_;
};

TEST_F(MaterialSave, AColourMaterialWritesItsColourAndOpacity) {
  auto* material = new CsgTexturableColorMaterial();
  material->SetName("red");
  material->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
  material->SetColor(0xC08040);  // red C0, green 80, blue 40
  material->SetTransparency(0.25);
  const int id = db_.AddEntity(material, false);
  auto* unsaved = new CsgTexturableColorMaterial();
  unsaved->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, false);
  db_.AddEntity(unsaved, false);
  CtbmlDocument document;
  const CtbmlProject& project = Build(document);
  ASSERT_EQ(project.GetMaterialCount(), 1);
  const CtbmlMaterial* element = project.GetMaterial(0);
  EXPECT_EQ(element->GetId(), ElementSerialOf(id));
  EXPECT_EQ(element->GetName(), "red");
  EXPECT_DOUBLE_EQ(element->GetA(), 0.75);
  ASSERT_NE(element->GetColor(), nullptr);
  EXPECT_EQ(element->GetColor()->GetRed(), 0xC0);
  EXPECT_EQ(element->GetColor()->GetGreen(), 0x80);
  EXPECT_EQ(element->GetColor()->GetBlue(), 0x40);
  EXPECT_EQ(element->GetTextureMap(), nullptr);
}

TEST_F(MaterialSave, TexturesGoIntoTheFolderOfTheProjectTitleAndFollowTheirNewFiles) {
  CsgFileTexture* texture = AddTexturedMaterial("wood");
  const std::string path = folder_.File("trip.tbs");
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(path), CtbProjectWriter::kPng, -1, false));
  const std::string written = folder_.File("trip_TX/wood.png");
  EXPECT_EQ(ReadFileBytes(written).substr(0, 4), "\x89PNG");
  EXPECT_NE(ReadFileBytes(path).find("<MAP img=\"trip_TX/wood.png\"/>"), std::string::npos);
  EXPECT_EQ(texture->GetFileName().ToStdString(), written);
}

TEST_F(MaterialSave, ACopyLeavesEveryTextureOnItsFile) {
  CsgFileTexture* texture = AddTexturedMaterial("wood");
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(folder_.File("copy.tbs")), CtbProjectWriter::kPng,
                                                -1, true));
  EXPECT_EQ(FolderEntries(folder_.File("copy_TX")), std::vector<std::string>{"wood.png"});
  EXPECT_EQ(texture->GetFileName().ToStdString(), folder_.File("old/wood.png"));
}

TEST_F(MaterialSave, AFailedSaveLeavesTheTexturesOnTheirFiles) {
  CsgFileTexture* texture = AddTexturedMaterial("wood");
  auto* shot = new CtbShot();  // no camera frame 0: the save fails after the materials
  db_.AddShot(shot, false);
  ASSERT_FALSE(CtbProjectWriter::SaveProjectFile(db_, CtbString(folder_.File("trip.tbs")), CtbProjectWriter::kPng,
                                                 -1, false));
  EXPECT_EQ(texture->GetFileName().ToStdString(), folder_.File("old/wood.png"));
}

TEST_F(MaterialSave, MaterialNamesBecomeSafeUniqueFileNamesInsideTheTextureFolder) {
  AddTexturedMaterial("wood");
  AddTexturedMaterial("Wood");
  AddTexturedMaterial("../../wood");
  AddTexturedMaterial("/etc/passwd");
  CtbmlDocument document;
  Build(document);
  EXPECT_EQ(FolderEntries(folder_.File("trip_TX")),
            (std::vector<std::string>{"Wood_2.png", "_._.._wood.png", "_etc_passwd.png", "wood.png"}));
  EXPECT_EQ(FolderEntries(folder_.Path()), (std::vector<std::string>{"trip_TX"}));
}

// Its picture missing, the texture keeps the file it names: a save must not lose it for good.
TEST_F(MaterialSave, ATextureWithoutPictureKeepsTheFileItNames) {
  CsgFileTexture* texture = AddTexturedMaterial("wood");
  texture->SetImage(nullptr);
  texture->SetFileName(CtbString(folder_.File("missing.png")));
  CtbmlDocument document;
  const CtbmlMaterial* element = Build(document).GetMaterial(0);
  ASSERT_NE(element->GetTextureMap(), nullptr);
  EXPECT_EQ(element->GetTextureMap()->GetImageFile(), "missing.png");
  EXPECT_TRUE(switches_.empty());
}

// A texture is named from the project by its plain path: the ".." of its name climbed as the file
// system climbs them, not written through the folders on the way.
TEST_F(MaterialSave, ATexturesFileIsNamedByItsPlainPathFromTheProject) {
  ASSERT_EQ(mkdir(folder_.File("run").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(folder_.File("tex").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(folder_.File("deep").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(folder_.File("deep/inner").c_str(), 0700), 0);
  ASSERT_EQ(symlink(folder_.File("deep/inner").c_str(), folder_.File("link").c_str()), 0);
  const struct {
    const char* material;
    const char* file;
    const char* named;
  } cases[] = {
      {"oak", "run/../tex/missing.png", "tex/missing.png"},
      // link/.. is the folder the link leads into, deep, not the project's own folder.
      {"pine", "link/../missing.png", "deep/missing.png"},
  };
  for (const auto& c : cases) {
    CsgFileTexture* texture = AddTexturedMaterial(c.material);
    texture->SetImage(nullptr);
    texture->SetFileName(CtbString(folder_.File(c.file)));
  }
  CtbmlDocument document;
  const CtbmlProject& project = Build(document);
  ASSERT_EQ(project.GetMaterialCount(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].file);
    const CtbmlMaterial* element = project.GetMaterial(i);
    ASSERT_NE(element->GetTextureMap(), nullptr);
    EXPECT_EQ(element->GetName(), cases[i].material);
    EXPECT_EQ(element->GetTextureMap()->GetImageFile(), cases[i].named);
  }
}

TEST_F(MaterialSave, ExtractedTexturesListTheirShots) {
  auto* texture = new CsgFileTextureExtracted();
  texture->SetImage(new CtbImageT<CtbColor>(2, 2, true));
  auto* shot = new CtbShot();
  shot->GetCamera().SetFrame(0, CtbCameraParameters());
  db_.AddShot(shot, false);
  CtbCollection<CtbShot*> shots;
  shots.Append(shot);
  texture->SetShots(shots);
  db_.AddEntity(texture, false);
  auto* material = new CsgTexturableColorMaterial();
  material->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
  material->SetTexture(texture);
  db_.AddEntity(material, false);
  CtbmlDocument document;
  const CtbmlMaterial* element = Build(document).GetMaterial(0);
  ASSERT_NE(element->GetTextureMap(), nullptr);
  ASSERT_EQ(element->GetTextureMap()->GetSlCount(), 1);
  EXPECT_EQ(element->GetTextureMap()->GetSl(0), 1);
}

TEST_F(MaterialSave, ATexturedColourWithoutFileTextureFailsTheSave) {
  auto* material = new CsgTexturableColorMaterial();
  material->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
  material->GetTexturableColor().SetTexture(nullptr);  // textured, no texture
  db_.AddEntity(material, false);
  CtbmlDocument document;
  EXPECT_FALSE(CtbProjectWriter::BuildDocument(db_, CtbString(folder_.File("trip.tbs")), CtbProjectWriter::kPng, -1,
                                               document, switches_));
}

TEST_F(MaterialSave, TheDefaultMaterialIsGreyAndMeshesNameIt) {
  auto* fallback = new TestDefaultMaterial();
  fallback->SetName("Default Material");
  fallback->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
  const int materialId = db_.AddEntity(fallback, false);
  CtbmlMesh markup;
  for (int i = 0; i < 3; ++i) {
    CtbmlVertex* v = markup.AddVertex();
    v->SetX(i == 1);
    v->SetY(i == 2);
  }
  CtbmlFace* face = markup.AddFace();
  for (int i = 1; i <= 3; ++i) face->AddVertexIndex(i);
  auto* mesh = new CsgMesh();
  ASSERT_TRUE(mesh->BuildFromMarkup(&markup, 0));
  mesh->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
  db_.AddEntity(mesh, false);
  CtbmlDocument document;
  const CtbmlProject& project = Build(document);
  ASSERT_EQ(project.GetMaterialCount(), 1);
  const CtbmlColor* grey = project.GetMaterial(0)->GetColor();
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->GetRed(), 128);
  EXPECT_EQ(grey->GetGreen(), 128);
  EXPECT_EQ(grey->GetBlue(), 128);
  ASSERT_EQ(project.GetSceneObjectCount(), 1);
  const CtbmlMesh* written = project.GetSceneObject(0)->GetMesh();
  ASSERT_NE(written, nullptr);
  ASSERT_EQ(written->GetMaterialGroupCount(), 1);
  EXPECT_EQ(written->GetMaterialGroup(0)->GetMaterialId(), static_cast<uint32_t>(ElementSerialOf(materialId)));
}

}  // namespace
