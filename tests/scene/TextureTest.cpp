#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "database/CtbShot.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "image/io/CtbPngSaver.h"
#include "scene/CsgCamera.h"
#include "scene/CsgDrawContext.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgTexture.h"
#include "scene/CtbTexturableColor.h"
#include "tests/scene/OffscreenGl.h"
#include "tests/scene/TestGlPort.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(TexturableColor, IntegerColoursAreStoredBlueGreenRedAndTheTopByteIsIgnored) {
  const CtbTexturableColor color(0x00FF8040u);
  uint8_t bytes[3] = {};
  color.GetRGB(bytes);
  EXPECT_EQ(bytes[0], 0x40);
  EXPECT_EQ(bytes[1], 0x80);
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_FALSE(color.IsTextured());
  EXPECT_EQ(color.GetTexture(), nullptr);

  CtbTexturableColor other;
  other.SetColor(0x7BFF0000u);
  EXPECT_EQ(other.GetRed(), 255);
  EXPECT_EQ(other.GetGreen(), 0);
  EXPECT_EQ(other.GetBlue(), 0);
}

TEST(TexturableColor, SetColorDropsTheTexturedFlagButKeepsTheTexture) {
  CsgFileTexture texture;
  CtbTexturableColor color;
  color.SetTexture(&texture);
  EXPECT_TRUE(color.IsTextured());
  color.SetColor(0x123456);
  EXPECT_FALSE(color.IsTextured());
  EXPECT_EQ(color.GetTexture(), &texture);

  color.SetTexture(nullptr);
  EXPECT_TRUE(color.IsTextured());
  EXPECT_EQ(color.GetTexture(), nullptr);
}

// Writes a w x h image of the pixel type as PNG.
template <class P>
std::string WritePng(const testsupport::TempFolder& folder, const std::string& name, int w, int h) {
  CtbImageT<P> image(w, h, true);
  const std::string path = folder.File(name);
  CtbPNGSaver saver;
  EXPECT_TRUE(saver.Save(&image, path));
  return path;
}

TEST(FileTextureFiles, OnlyColourImagesAreKeptAndAGreyFileIsTriedAgainAtEachCall) {
  testsupport::TempFolder folder;
  const std::string grey = WritePng<CtbGrayT<unsigned char>>(folder, "grey.png", 8, 4);
  CsgFileTexture texture;
  texture.SetFileName(CtbString(grey));
  EXPECT_EQ(texture.GetImage(), nullptr);
  EXPECT_FALSE(texture.Load());
  // The same name now holds a colour picture: the next request loads it.
  WritePng<CtbColor>(folder, "grey.png", 8, 4);
  CtbImage* image = texture.GetImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 8);
  EXPECT_EQ(image->GetChannelCount(), 3);
  EXPECT_EQ(texture.GetImage(), image);
  EXPECT_EQ(texture.GetFileTitle(), CtbString("grey.png"));
}

TEST(FileTextureFiles, MissingFilesAndEmptyNamesGiveNoImage) {
  CsgFileTexture texture;
  EXPECT_EQ(texture.GetImage(), nullptr);
  EXPECT_FALSE(texture.SaveImage());
  texture.SetFileName(CtbString("/nonexistent/folder/t.png"));
  EXPECT_EQ(texture.GetImage(), nullptr);
  EXPECT_FALSE(texture.SaveImage());
}

TEST(FileTextureFiles, SaveImageWritesAPngTheLoaderReadsBack) {
  testsupport::TempFolder folder;
  CsgFileTexture texture;
  auto* image = new CtbImageT<CtbColor>(5, 3, true);
  image->Row(1)[2] = CtbColor(10, 20, 30);
  texture.SetImage(image);
  EXPECT_FALSE(texture.SaveImage());  // no file name yet
  texture.SetFileName(CtbString(folder.File("out.png")));
  EXPECT_TRUE(texture.SaveImage());

  CsgFileTexture reader;
  reader.SetFileName(CtbString(folder.File("out.png")));
  auto* loaded = dynamic_cast<CtbImageT<CtbColor>*>(reader.GetImage());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetWidth(), 5);
  EXPECT_EQ(loaded->GetHeight(), 3);
  EXPECT_EQ(loaded->Row(1)[2], CtbColor(10, 20, 30));
}

TEST(ExtractedTexture, ShotIdsAreTheOrderedSetOfTheShotsIds) {
  CtbShot a, b, c;
  a.id = MakeElementId(kElementKindShot, 7);
  b.id = MakeElementId(kElementKindShot, 2);
  c.id = a.id;
  CtbCollection<CtbShot*> shots;
  shots.Append(&a);
  shots.Append(&b);
  shots.Append(&c);
  shots.SetCursor(1);
  CsgFileTextureExtracted texture;
  texture.SetShots(shots);
  EXPECT_EQ(texture.GetShots().GetCursor(), 1);
  EXPECT_EQ(texture.GetShotIds(), (std::set<int32_t>{b.id, a.id}));
  EXPECT_EQ(texture.GetShots().GetCursor(), 3);
  EXPECT_EQ(texture.GetShots().Count(), 3);
}

class FileTextureBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.IsCurrent());
    context_.SetPort(&port_);
  }

  OffscreenGl gl_{16, 16};
  TestGlContext glContext_;
  TestGlPort port_{&glContext_};
  CsgCamera camera_;
  CsgDrawContext context_{&camera_};
};

// The level-0 size of the texture bound to GL_TEXTURE_2D.
std::pair<int, int> BoundSize() {
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  return {w, h};
}

TEST_F(FileTextureBinding, ASecondBindReusesTheEntryAndMarkDirtyReplacesItCompletely) {
  CsgFileTexture texture;
  texture.SetImage(new CtbImageT<CtbColor>(8, 4, true));
  EXPECT_EQ(texture.Bind(context_, GL_CLAMP, GL_NEAREST), &port_);
  const uint32_t id = texture.GetTextureId();
  ASSERT_NE(id, 0u);
  EXPECT_FALSE(texture.IsDirty());
  EXPECT_EQ(texture.GetPort(), &port_);
  CoglTextureEntry* entry = port_.FindTexture(id);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->flagged);
  const GLuint name = entry->textureName;
  EXPECT_EQ(BoundSize(), std::make_pair(8, 4));
  GLint wrap = 0, env = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(wrap, GL_CLAMP);
  EXPECT_EQ(env, GL_MODULATE);

  EXPECT_EQ(texture.Bind(context_, GL_REPEAT, GL_LINEAR), &port_);
  EXPECT_EQ(texture.GetTextureId(), id);
  EXPECT_EQ(port_.FindTexture(id), entry);
  EXPECT_EQ(entry->referenceCount, 1);
  EXPECT_EQ(entry->textureName, name);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_REPEAT);

  // Another user holds the same id; after MarkDirty the bind drops both references and starts anew.
  EXPECT_EQ(port_.AcquireImageTexture(texture.GetImage(), id, false), id);
  EXPECT_EQ(entry->referenceCount, 2);
  texture.MarkDirty();
  EXPECT_EQ(texture.Bind(context_, GL_REPEAT, GL_LINEAR), &port_);
  CoglTextureEntry* fresh = port_.FindTexture(texture.GetTextureId());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->referenceCount, 1);
  EXPECT_EQ(port_.GetListSpace()->textures.size(), 1u);
}

TEST_F(FileTextureBinding, AFileTextureIsLoadedThroughTheCacheAtItsFirstBind) {
  testsupport::TempFolder folder;
  CsgFileTexture texture;
  texture.SetFileName(CtbString(WritePng<CtbColor>(folder, "t.png", 20, 7)));
  ASSERT_EQ(texture.Bind(context_, GL_REPEAT, GL_LINEAR), &port_);
  EXPECT_EQ(BoundSize(), std::make_pair(16, 8));
  ASSERT_NE(port_.FindTexture(texture.GetTextureId()), nullptr);
  EXPECT_EQ(port_.FindTexture(texture.GetTextureId())->fileName, texture.GetFileName());
}

TEST_F(FileTextureBinding, ReleaseMakesThePortCurrentAndDropsEveryReference) {
  CsgFileTexture texture;
  texture.SetImage(new CtbImageT<CtbColor>(4, 4, true));
  texture.Bind(context_, GL_REPEAT, GL_LINEAR);
  const uint32_t id = texture.GetTextureId();
  port_.AcquireImageTexture(texture.GetImage(), id, false);
  const int before = port_.makeCurrentCalls;
  texture.Release();
  EXPECT_GT(port_.makeCurrentCalls, before);
  EXPECT_FALSE(port_.IsTextureResident(id));
  EXPECT_EQ(texture.GetTextureId(), 0u);
  EXPECT_EQ(texture.GetPort(), nullptr);
  EXPECT_EQ(texture.GetImage(), nullptr);
  EXPECT_EQ(port_.GetTextureBytes(), 0);
}

TEST_F(FileTextureBinding, ReleaseFromContextForgetsTheIdOnlyWhenBound) {
  CsgFileTexture texture;
  texture.SetImage(new CtbImageT<CtbColor>(4, 4, true));
  texture.ReleaseFromContext(context_);
  EXPECT_EQ(texture.GetTextureId(), 0u);
  texture.Bind(context_, GL_REPEAT, GL_LINEAR);
  const uint32_t id = texture.GetTextureId();
  texture.ReleaseFromContext(context_);
  EXPECT_FALSE(port_.IsTextureResident(id));
  EXPECT_EQ(texture.GetTextureId(), 0u);
  EXPECT_NE(texture.GetImage(), nullptr);
}

TEST_F(FileTextureBinding, WithoutAPortNothingIsBound) {
  CsgDrawContext noPort(&camera_);
  CsgFileTexture texture;
  texture.SetImage(new CtbImageT<CtbColor>(4, 4, true));
  EXPECT_EQ(texture.Bind(noPort, GL_REPEAT, GL_LINEAR), nullptr);
  EXPECT_EQ(texture.GetTextureId(), 0u);
  EXPECT_TRUE(texture.IsDirty());
}

TEST(TextureOwner, DestroyingAnAttachedTextureLeavesTheColourTexturedWithoutTexture) {
  CsgTexturableColorMaterial material;
  auto texture = std::make_unique<CsgFileTexture>();
  material.SetTexture(texture.get());
  EXPECT_EQ(texture->GetOwner(), &material);
  EXPECT_TRUE(material.GetTexturableColor().IsTextured());
  texture.reset();
  EXPECT_TRUE(material.GetTexturableColor().IsTextured());
  EXPECT_EQ(material.GetTexturableColor().GetTexture(), nullptr);
}

TEST(TextureOwner, DestroyingTheMaterialClearsTheOwnerEvenWhenTheImageCannotLoad) {
  CsgFileTexture texture;
  texture.SetFileName(CtbString("/nonexistent/t.png"));
  {
    CsgTexturableColorMaterial material;
    material.SetTexture(&texture);
    ASSERT_EQ(texture.GetOwner(), &material);
  }
  EXPECT_EQ(texture.GetOwner(), nullptr);
  EXPECT_EQ(texture.GetFileName(), CtbString("/nonexistent/t.png"));
}

TEST(TextureOwner, ATextureReplacedOnItsMaterialNoLongerPointsBackAtIt) {
  CsgTexturableColorMaterial material;
  CsgFileTexture second;
  {
    CsgFileTexture first;
    material.SetTexture(&first);
    material.SetTexture(&second);
    EXPECT_EQ(first.GetOwner(), nullptr);
    EXPECT_EQ(second.GetOwner(), &material);
  }
  // The first texture went without touching the colour, which carries the second.
  EXPECT_EQ(material.GetTexturableColor().GetTexture(), &second);
}

}  // namespace
