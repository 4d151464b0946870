#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "scene/CoglPort.h"
#include "tests/scene/OffscreenGl.h"
#include "tests/scene/TestGlPort.h"

namespace {

class TextureCache : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gl_.IsCurrent()); }

  // The level-0 size of the texture bound to GL_TEXTURE_2D.
  static std::pair<int, int> BoundSize() {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    return {w, h};
  }

  OffscreenGl gl_{16, 16};
  TestGlContext context_;
  TestGlPort port_{&context_};
  const CtbString fileName_{"x.png"};
};

TEST_F(TextureCache, ImagesUploadAtTheClosestPowerOfTwoSize) {
  CtbImageT<CtbColor> image(300, 200, true);
  const uint32_t id = port_.AcquireImageTexture(&image, 0, false);
  EXPECT_EQ(id, 0xFF000000u);
  EXPECT_TRUE(port_.BindTexture(id, GL_MODULATE, GL_REPEAT, GL_LINEAR));
  EXPECT_EQ(BoundSize(), std::make_pair(256, 256));
  EXPECT_EQ(port_.GetTextureBytes(), 256 * 256 * 3);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLint wrap = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_REPEAT);

  port_.SetMaxTextureSize(512);
  CtbImageT<CtbColor> wide(1000, 10, true);
  const uint32_t second = port_.AcquireImageTexture(&wide, 0, false);
  EXPECT_EQ(second, 0xFF000001u);
  EXPECT_TRUE(port_.BindTexture(second, GL_MODULATE, GL_REPEAT, GL_NEAREST));
  EXPECT_EQ(BoundSize(), std::make_pair(512, 8));
  EXPECT_EQ(port_.GetTextureBytes(), 256 * 256 * 3 + 512 * 8 * 3);
}

TEST_F(TextureCache, SixteenBitFourChannelImagesUploadAsShorts) {
  CtbImageT<CtbRGBA16> image(4, 4, true);
  const uint32_t id = port_.AcquireImageTexture(&image, 7, false);
  ASSERT_EQ(id, 7u);
  EXPECT_TRUE(port_.BindTexture(id, GL_REPLACE, GL_CLAMP, GL_LINEAR));
  EXPECT_EQ(BoundSize(), std::make_pair(4, 4));
  EXPECT_EQ(port_.GetTextureBytes(), 4 * 4 * 4);
}

TEST_F(TextureCache, UnusableImagesLeaveNoEntry) {
  CtbImageT<CtbGrayT<float>> image(4, 4, true);
  EXPECT_EQ(port_.AcquireImageTexture(&image, 0, false), 0u);
  EXPECT_EQ(port_.AcquireTexture(0, nullptr, nullptr, false), 0u);
  EXPECT_TRUE(port_.GetListSpace()->textures.empty());
  EXPECT_FALSE(port_.BindTexture(5, GL_MODULATE, GL_REPEAT, GL_LINEAR));
  EXPECT_FALSE(port_.ReleaseTexture(5));
}

TEST_F(TextureCache, AcquisitionsAreCountedAndReleased) {
  CtbImageT<CtbColor> image(8, 8, true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(port_.AcquireImageTexture(&image, 42, false), 42u);
  ASSERT_EQ(port_.GetListSpace()->textures.size(), 1u);
  EXPECT_EQ(port_.FindTexture(42)->referenceCount, 3);
  EXPECT_TRUE(port_.ReleaseTexture(42));
  EXPECT_TRUE(port_.ReleaseTexture(42));
  EXPECT_TRUE(port_.IsTextureResident(42));
  EXPECT_TRUE(port_.ReleaseTexture(42));
  EXPECT_FALSE(port_.IsTextureResident(42));
  EXPECT_EQ(port_.GetTextureBytes(), 0);

  // File textures are only named until their first bind.
  const CtbString name("/nonexistent/never.png");
  EXPECT_EQ(port_.AcquireFileTexture(name, 0, false), 0xFF000000u);
  EXPECT_EQ(port_.AcquireFileTexture(name, 0, false), 0xFF000001u);
  EXPECT_EQ(port_.AcquireFileTexture(name, 0, false), 0xFF000002u);
  EXPECT_FALSE(port_.BindTexture(0xFF000001u, GL_MODULATE, GL_REPEAT, GL_LINEAR));
  EXPECT_EQ(port_.FindTexture(0xFF000001u)->textureName, 0u);
}

TEST_F(TextureCache, NewIdsWrapToTheFirstFreeOne) {
  CoglListSpace* space = port_.GetListSpace();
  space->textures[5] = new CoglTextureEntry();
  EXPECT_EQ(port_.NewTextureId(), 0xFF000000u);
  space->textures[0xFFFFFFFFu] = new CoglTextureEntry();
  EXPECT_EQ(port_.NewTextureId(), 0xFF000000u);
  space->textures[0xFF000000u] = new CoglTextureEntry();
  space->textures[0xFF000001u] = new CoglTextureEntry();
  EXPECT_EQ(port_.NewTextureId(), 0xFF000002u);
  space->textures[0xFF000002u] = new CoglTextureEntry();
  EXPECT_EQ(port_.AcquireTexture(0, nullptr, &fileName_, false), 0xFF000003u);
}

TEST_F(TextureCache, PurgeRemovesEveryFlaggedEntry) {
  CtbImageT<CtbColor> image(8, 8, true);
  port_.AcquireImageTexture(&image, 1, true);
  port_.AcquireImageTexture(&image, 1, true);
  port_.AcquireImageTexture(&image, 2, false);
  port_.AcquireImageTexture(&image, 3, true);
  port_.PurgeFlaggedTextures();
  EXPECT_FALSE(port_.IsTextureResident(1));
  EXPECT_TRUE(port_.IsTextureResident(2));
  EXPECT_FALSE(port_.IsTextureResident(3));
  EXPECT_EQ(port_.GetTextureBytes(), 8 * 8 * 3);
}

}  // namespace
