#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scene/CoglPort.h"
#include "tests/scene/OffscreenGl.h"

namespace {

class TestListSpace : public CoglListSpace {};

// A context over the test's off-screen Mesa context.
class TestContext : public CoglContext {
 public:
  explicit TestContext(const OffscreenGl* gl) : gl_(gl) {}
  bool IsValid() const override { return gl_ != nullptr; }
  bool IsCurrent() const override { return gl_ != nullptr && gl_->IsCurrent(); }
  const CoglListSpace* GetListSpace() const override { return &space_; }
  CoglListSpace* GetListSpace() override { return &space_; }

 private:
  const OffscreenGl* gl_;
  TestListSpace space_;
};

class TestPort : public CoglPort {
 public:
  explicit TestPort(CoglContext* context) : context_(context) {}
  bool MakeCurrent() override { return IsCurrent(); }
  bool IsCurrent() const override { return context_ != nullptr && context_->IsCurrent(); }
  bool IsContextCurrent() const override { return IsCurrent(); }
  const CoglContext* GetContext() const override { return context_; }
  CoglContext* GetContext() override { return context_; }

 private:
  CoglContext* context_;
};

class GlPort : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gl_.IsCurrent()); }
  static double Element(GLenum matrix, int i) {
    double m[16];
    glGetDoublev(matrix, m);
    return m[i];
  }

  OffscreenGl gl_{16, 16};
  TestContext context_{&gl_};
  TestPort port_{&context_};
};

TEST_F(GlPort, FirstEnableSendsTheWholeCachedSet) {
  glEnable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  port_.Enable(GL_DEPTH_TEST);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(port_.IsEnabledCached(GL_DEPTH_TEST));
}

TEST_F(GlPort, CachedCapabilitiesAreSentOnlyWhenTheyChange) {
  port_.Enable(GL_BLEND);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  // Changed behind the cache's back: a repeated Enable sends nothing.
  glDisable(GL_BLEND);
  port_.Enable(GL_BLEND);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  port_.Disable(GL_BLEND);
  glEnable(GL_BLEND);
  port_.Disable(GL_BLEND);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GlPort, OtherCapabilitiesGoStraightThrough) {
  port_.Enable(GL_FOG);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  glDisable(GL_FOG);
  port_.Enable(GL_FOG);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  port_.Disable(GL_FOG);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(GlPort, ExtensionsAreWholeWordsOfTheRealList) {
  const std::string list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  ASSERT_FALSE(list.empty());
  std::string last = list.substr(list.find_last_of(' ', list.size() - 2) + 1);
  while (!last.empty() && last.back() == ' ') last.pop_back();
  EXPECT_TRUE(GlHasExtension(last.c_str()));
  const std::string first = list.substr(0, list.find(' '));
  EXPECT_TRUE(GlHasExtension(first.c_str()));
  EXPECT_FALSE(GlHasExtension(first.substr(0, first.size() - 1).c_str()));
  EXPECT_FALSE(GlHasExtension(first.substr(3).c_str()));
  EXPECT_FALSE(GlHasExtension(""));
  EXPECT_FALSE(GlHasExtension((first + " " + last).c_str()));
  EXPECT_FALSE(GlHasExtension("GL_ARB_texture_border"));
  const bool listed = (" " + list + " ").find(" GL_ARB_texture_border_clamp ") != std::string::npos;
  EXPECT_EQ(port_.CheckExtensions(), listed);
  EXPECT_EQ(port_.HasBorderClamp(), listed);
}

TEST_F(GlPort, TextureScaleIsLoadedOnlyWhenItChanges) {
  port_.SetTextureScale(1.0f, 1.0f);
  port_.SetTextureScale(0.5f, 1.0f);
  EXPECT_EQ(Element(GL_TEXTURE_MATRIX, 0), 0.5);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  port_.SetTextureScale(0.5f, 1.0f);
  EXPECT_EQ(Element(GL_TEXTURE_MATRIX, 0), 1.0);  // skipped: the cache still holds 0.5
  port_.SetTextureScale(0.25f, 2.0f);
  EXPECT_EQ(Element(GL_TEXTURE_MATRIX, 5), 2.0);
  port_.ResetTextureScale();
  EXPECT_EQ(Element(GL_TEXTURE_MATRIX, 0), 1.0);
  EXPECT_EQ(Element(GL_TEXTURE_MATRIX, 5), 1.0);
}

TEST_F(GlPort, FrustumIsLoadedOnlyWhenItChanges) {
  port_.SetFrustum(-1, 1, -1, 1, 1, 10);
  const double loaded = Element(GL_PROJECTION_MATRIX, 10);
  EXPECT_NEAR(loaded, -11.0 / 9.0, 1e-6);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  port_.SetFrustum(-1, 1, -1, 1, 1, 10);
  EXPECT_EQ(Element(GL_PROJECTION_MATRIX, 10), 1.0);
  port_.SetFrustum(-1, 1, -1, 1, 1, 20);
  EXPECT_NEAR(Element(GL_PROJECTION_MATRIX, 10), -21.0 / 19.0, 1e-6);
}

TEST_F(GlPort, ModelViewDifferingOnlyInRotationIsStillLoaded) {
  const double first[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  // Same diagonal and translation, a shear in the rotation terms.
  double second[16];
  std::memcpy(second, first, sizeof second);
  second[1] = 0.5;
  port_.LoadModelView(first);
  EXPECT_EQ(Element(GL_MODELVIEW_MATRIX, 12), 5);
  port_.LoadModelView(second);
  EXPECT_EQ(Element(GL_MODELVIEW_MATRIX, 1), 0.5);
  // The same matrix again is skipped.
  glLoadIdentity();
  port_.LoadModelView(second);
  EXPECT_EQ(Element(GL_MODELVIEW_MATRIX, 1), 0);
  // After the identity, the same matrix is loaded again.
  port_.LoadIdentityModelView();
  port_.LoadModelView(second);
  EXPECT_EQ(Element(GL_MODELVIEW_MATRIX, 1), 0.5);
  port_.LoadIdentityModelView();
  EXPECT_EQ(Element(GL_MODELVIEW_MATRIX, 12), 0);
}

TEST(GlPortListSpace, ReachedThroughTheContextAndFreesItsEntries) {
  TestPort none(nullptr);
  EXPECT_EQ(none.GetListSpace(), nullptr);
  EXPECT_EQ(none.GetListSpaceConst(), nullptr);

  TestContext context(nullptr);
  TestPort port(&context);
  CoglListSpace* space = port.GetListSpace();
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space, port.GetListSpaceConst());
  EXPECT_EQ(space->maxTextureSize, 2147483647);
  space->textures[0xFF000000u] = new CoglTextureEntry();
  auto* font = new CoglFontEntry();
  space->fontsByList[1000] = font;
  space->fontsByKey[CtbString("Arial_12")] = font;
  // The entries go with the list space (checked by the leak checker).
  struct Owned : CoglPort::AuxiliaryObject {};
  port.SetAuxiliaryObject(std::make_unique<Owned>());
}

}  // namespace
