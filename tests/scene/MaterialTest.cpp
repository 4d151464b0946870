/*
 * Checks the colour, manipulator and locator materials twice over: first as plain values, then by
 * what they do to a real OpenGL context. The value tests need no context and look at defaults,
 * setters and the list of entities that decides whether a material counts as in use. The drawing
 * tests share a fixture whose draw context carries render mode, transparency and viewport. They
 * run a material through Begin, Apply and End in that order and read the state back from GL
 * between the steps. What End restores differs by material and attribute, so some tests reset GL
 * state themselves.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "scene/CsgCamera.h"
#include "scene/CsgDrawContext.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgTexture.h"
#include "tests/scene/OffscreenGl.h"
#include "tests/scene/TestGlPort.h"

namespace {

TEST(MaterialValues, ANewTexturableColourMaterialIsWhiteOpaqueAndUntextured) {
  CsgTexturableColorMaterial material;
  EXPECT_EQ(material.GetName(), CtbString("Texture/Color Material"));
  const CtbTexturableColor& color = material.GetTexturableColor();
  EXPECT_EQ(color.GetRed(), 255);
  EXPECT_EQ(color.GetGreen(), 255);
  EXPECT_EQ(color.GetBlue(), 255);
  EXPECT_FALSE(color.IsTextured());
  EXPECT_EQ(color.GetTexture(), nullptr);
  EXPECT_EQ(material.GetTransparency(), 0.0);
  // The cast gives null when the id is missing or belongs to another property type, so the
  // assertion must come before the pointer is used. The same pointer is read again after
  // SetTransparency, which shows that the property holds the live value rather than a snapshot.
  auto* property = dynamic_cast<CtbDoubleProperty*>(material.GetPropertyById(15000000));
  ASSERT_NE(property, nullptr);
  EXPECT_EQ(property->name, CtbString("Transparency"));
  material.SetTransparency(0.4);
  EXPECT_EQ(property->value, 0.4);
  EXPECT_TRUE(material.IsEnabled());
  EXPECT_FALSE(material.IsInUse());
}

TEST(MaterialValues, SetColorUsesTheLow24BitsAndDropsTheTexture) {
  CsgTexturableColorMaterial material;
  CsgFileTexture texture;
  material.SetTexture(&texture);
  // The top byte 0xA5 is ignored and the rest splits into 0xFF, 0x00 and 0x00, giving 255, 0, 0.
  material.SetColor(0xA5FF0000u);
  EXPECT_EQ(material.GetTexturableColor().GetRed(), 255);
  EXPECT_EQ(material.GetTexturableColor().GetGreen(), 0);
  EXPECT_EQ(material.GetTexturableColor().GetBlue(), 0);
  EXPECT_FALSE(material.GetTexturableColor().IsTextured());
}

TEST(MaterialValues, EntityListsAndTheInUseFlag) {
  CsgTexturableColorMaterial plain;
  CsgManipulatorMaterial manipulator;
  EXPECT_TRUE(manipulator.IsInUse());
  EXPECT_EQ(manipulator.GetName(), CtbString("Manipulator Material"));
  CtbEntity a, b;
  plain.AddEntity(&a);
  plain.AddEntity(&b);
  manipulator.AddEntity(&a);
  EXPECT_TRUE(plain.IsInUse());
  EXPECT_TRUE(plain.HasEntity(&b));
  // HasEntity moves the list's cursor as a side effect: a hit leaves it on the found index, here 1
  // for the second entity. A miss leaves it at the count, here 2.
  EXPECT_EQ(plain.GetEntities().GetCursor(), 1);
  CtbEntity c;
  EXPECT_FALSE(plain.HasEntity(&c));
  EXPECT_EQ(plain.GetEntities().GetCursor(), 2);
  plain.ClearEntities();
  manipulator.ClearEntities();
  EXPECT_FALSE(plain.IsInUse());
  // Clearing drops the flag to the material's resting value, which is in use for the manipulator
  // and not in use for the plain material.
  EXPECT_TRUE(manipulator.IsInUse());
  EXPECT_EQ(plain.GetEntities().Count(), 0);
  plain.SetAlwaysInUse(true);
  // SetAlwaysInUse alone does not touch the current flag; the new setting shows only once
  // ClearEntities has run again.
  EXPECT_FALSE(plain.IsInUse());
  plain.ClearEntities();
  EXPECT_TRUE(plain.IsInUse());
}

TEST(MaterialValues, ManipulatorAndLocatorDefaults) {
  CsgManipulatorMaterial m;
  EXPECT_EQ(m.GetColor1(), CtbColor(255, 0, 0));
  EXPECT_EQ(m.GetColor4(), CtbColor(0, 255, 255));
  EXPECT_EQ(m.GetColor5(), CtbColor(255, 50, 0));
  EXPECT_EQ(m.GetColor7(), CtbColor(150, 150, 150));
  m.SetColor6(0x102030);
  EXPECT_EQ(m.GetColor6(), CtbColor(0x10, 0x20, 0x30));
  EXPECT_FLOAT_EQ(m.GetManipulatorLineWidth(), 1.7f);
  m.SetThinLines(false);
  // Without thin lines the width doubles, from 1.7 to 3.4.
  EXPECT_FLOAT_EQ(m.GetManipulatorLineWidth(), 3.4f);
  EXPECT_FLOAT_EQ(m.GetThirdSize(), 1.0f);
  EXPECT_FLOAT_EQ(m.GetPointSize(), 2.0f);

  CsgLocatorMaterial l;
  EXPECT_EQ(l.GetName(), CtbString("Locator Material"));
  EXPECT_EQ(l.GetPointColor(), CtbColor(128, 128, 255));
  EXPECT_EQ(l.GetPointColor().blue, 255);
  EXPECT_EQ(l.GetLabelColor(), CtbColor(0, 0, 128));
  EXPECT_FALSE(l.IsInUse());
}

// Gives each drawing test a current GL context and a draw context wired to a port and a camera. A
// failed assertion in SetUp keeps the test body from running, so no test issues GL calls without a
// context.
class MaterialDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.IsCurrent());
    context_.SetPort(&port_);
    context_.SetViewportSize(16, 16);
    CsgDrawContext::ResetSharedValues();
  }

  static float GetFloat(GLenum what) {
    // glGetFloatv writes as many values as the queried state has, up to 16 for a matrix, so the
    // buffer has room for them although just the first is returned.
    GLfloat v[16] = {};
    glGetFloatv(what, v);
    return v[0];
  }
  static GLint GetInt(GLenum what) {
    // Holds at most four values, enough for a viewport; do not pass a name that yields more.
    GLint v[4] = {};
    glGetIntegerv(what, v);
    return v[0];
  }
  static void CurrentColor(GLfloat rgba[4]) { glGetFloatv(GL_CURRENT_COLOR, rgba); }

  // Member order matters: the GL context is created first and destroyed last, and the port and
  // draw context take the addresses of members declared above them.
  OffscreenGl gl_{16, 16};
  TestGlContext glContext_;
  TestGlPort port_{&glContext_};
  CsgCamera camera_;
  CsgDrawContext context_{&camera_};
};

TEST_F(MaterialDrawing, BeginApplyEndOfAnUntexturedColour) {
  CsgTexturableColorMaterial material;
  material.SetColor(0x336699);
  // A width other than the expected 1.2 proves that Begin sets it.
  glLineWidth(3.0f);
  material.Begin(context_);
  EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_NEAR(GetFloat(GL_LINE_WIDTH), 1.2f, 1e-6);
  EXPECT_EQ(GetInt(GL_SHADE_MODEL), GL_SMOOTH);
  material.Apply(context_);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLfloat rgba[4];
  CurrentColor(rgba);
  // 0x33, 0x66 and 0x99 are 51, 102 and 153, so the components come out as 0.2, 0.4 and 0.6.
  EXPECT_NEAR(rgba[0], 0x33 / 255.0, 1e-6);
  EXPECT_NEAR(rgba[1], 0x66 / 255.0, 1e-6);
  EXPECT_NEAR(rgba[2], 0x99 / 255.0, 1e-6);
  EXPECT_EQ(rgba[3], 1.0f);
  material.End(context_);
  EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  // The line width is not among the saved attributes: it stays as the material set it.
  EXPECT_NEAR(GetFloat(GL_LINE_WIDTH), 1.2f, 1e-6);
}

TEST_F(MaterialDrawing, TransparencyBlendsOnlyInSmoothModeWithTheContextsAlpha) {
  CsgTexturableColorMaterial material;
  material.SetTransparency(0.25);
  context_.SetTransparency(true);
  material.Begin(context_);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  material.Apply(context_);
  GLfloat rgba[4];
  CurrentColor(rgba);
  // The context's alpha of 200 is scaled by one minus the material's transparency: 200 / 255 *
  // 0.75 is about 0.588.
  EXPECT_NEAR(rgba[3], 200.0 / 255.0 * 0.75, 1e-6);
  material.End(context_);

  // Flat mode: no blending, but an untextured colour still carries the alpha.
  context_.SetRenderMode(1, false);
  material.Begin(context_);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(GetInt(GL_SHADE_MODEL), GL_FLAT);
  material.Apply(context_);
  CurrentColor(rgba);
  EXPECT_NEAR(rgba[3], 200.0 / 255.0 * 0.75, 1e-6);
  material.End(context_);

  // A textured colour outside mode 2 goes opaque.
  CsgFileTexture texture;
  // The context is still in mode 1 with transparency on and the material still has 0.25, so an
  // alpha of 1 can come only from the texture.
  material.SetTexture(&texture);
  material.Begin(context_);
  material.Apply(context_);
  CurrentColor(rgba);
  EXPECT_EQ(rgba[3], 1.0f);
  material.End(context_);
}

TEST_F(MaterialDrawing, ATexturedColourWithoutImageDrawsUnlitAndUntextured) {
  CsgTexturableColorMaterial material;
  CsgFileTexture texture;
  material.SetTexture(&texture);
  // Both are switched on beforehand so that finding them off after Apply is the material's doing,
  // and finding them on after End shows they were restored.
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  material.Begin(context_);
  material.Apply(context_);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  material.End(context_);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
}

TEST_F(MaterialDrawing, ATexturedColourWithAnImageBindsItsTexture) {
  CsgTexturableColorMaterial material;
  CsgFileTexture texture;
  texture.SetImage(new CtbImageT<CtbColor>(10, 10, true));
  material.SetTexture(&texture);
  material.Begin(context_);
  material.Apply(context_);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  ASSERT_NE(texture.GetTextureId(), 0u);
  // The texture's id is the port's own handle; the entry found under it holds the GL name, which
  // is what the binding query returns.
  const CoglTextureEntry* entry = port_.FindTexture(texture.GetTextureId());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(entry->textureName));
  GLint wrap = 0, filter = 0;
  // This reads the parameters of whichever texture is bound, so it has to happen before End.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(wrap, GL_REPEAT);
  EXPECT_EQ(filter, GL_LINEAR);
  material.End(context_);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(MaterialDrawing, DestroyingTheMaterialReleasesItsBoundTexture) {
  // Declared outside the inner block so that it outlives the material and can still be asked for
  // its owner afterwards.
  CsgFileTexture texture;
  uint32_t id = 0;
  {
    CsgTexturableColorMaterial material;
    texture.SetImage(new CtbImageT<CtbColor>(4, 4, true));
    material.SetTexture(&texture);
    material.Begin(context_);
    material.Apply(context_);
    material.End(context_);
    id = texture.GetTextureId();
    // Without this check the later negative result would also pass if the texture had never been
    // loaded.
    ASSERT_TRUE(port_.IsTextureResident(id));
  }
  EXPECT_FALSE(port_.IsTextureResident(id));
  EXPECT_EQ(texture.GetOwner(), nullptr);
}

TEST_F(MaterialDrawing, UpdatesAnswerWhetherStateChangedSinceTheLastUpdate) {
  CsgTexturableColorMaterial material;
  material.SetShading(context_);
  // The first update reports the change made by SetShading and clears it, so the second one
  // answers false.
  EXPECT_TRUE(material.UpdateShading(context_));
  EXPECT_FALSE(material.UpdateShading(context_));
  context_.SetRenderMode(1, true);
  EXPECT_TRUE(material.UpdateShading(context_));
  EXPECT_EQ(GetInt(GL_SHADE_MODEL), GL_FLAT);
  EXPECT_EQ(material.GetShadingMode(), 1);
  EXPECT_TRUE(material.UpdateShading(context_));  // the Set inside the update marked it changed
  EXPECT_FALSE(material.UpdateShading(context_));

  EXPECT_TRUE(material.UpdateDepthTest(context_));  // mode 1 differs from the initial 0
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  context_.SetRenderMode(0, true);
  material.UpdateDepthTest(context_);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

  // A width of 0 selects the default of 1.2, and asking for 0 again counts as no change.
  material.SetLineWidth(context_, 0.0f);
  EXPECT_FLOAT_EQ(material.GetLineWidth(), 1.2f);
  EXPECT_TRUE(material.UpdateLineWidth(context_, 0.0f));
  EXPECT_FALSE(material.UpdateLineWidth(context_, 0.0f));
  EXPECT_TRUE(material.UpdateLineWidth(context_, 5.0f));
  EXPECT_NEAR(GetFloat(GL_LINE_WIDTH), 5.0f, 1e-6);

  EXPECT_FALSE(material.IsBlendingOn());
  // The material's own transparency is still 0 here: the context's transparency flag together with
  // mode 2 is enough to turn blending on.
  context_.SetTransparency(true);
  context_.SetRenderMode(2, false);
  EXPECT_TRUE(material.UpdateBlending(context_));
  EXPECT_TRUE(material.IsBlendingOn());
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  // The updates ran without Begin and End, so nothing else puts this state back.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
}

TEST_F(MaterialDrawing, TheManipulatorDrawsWholeAndStippled) {
  CsgManipulatorMaterial material;
  ASSERT_TRUE(context_.GetFrontFacesOnly());
  material.Begin(context_);
  // Begin also changes the draw context, not just GL: back faces are let through until End
  // restores the setting.
  EXPECT_FALSE(context_.GetFrontFacesOnly());
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  material.Apply(context_);
  EXPECT_FLOAT_EQ(GetFloat(GL_POINT_SIZE), 2.0f);
  EXPECT_NEAR(GetFloat(GL_LINE_WIDTH), 1.7f, 1e-6);
  EXPECT_EQ(GetInt(GL_LINE_STIPPLE_PATTERN), 0x0F0F);
  EXPECT_EQ(GetInt(GL_LINE_STIPPLE_REPEAT), 1);
  GLubyte stipple[128] = {};
  glGetPolygonStipple(stipple);
  // The pattern is 32 rows of 4 bytes. Even rows hold 0xAA and odd rows 0x55, a checkerboard: byte
  // 4 starts row 1 and byte 127 ends row 31.
  EXPECT_EQ(stipple[0], 0xAA);
  EXPECT_EQ(stipple[3], 0xAA);
  EXPECT_EQ(stipple[4], 0x55);
  EXPECT_EQ(stipple[127], 0x55);
  material.End(context_);
  EXPECT_TRUE(context_.GetFrontFacesOnly());
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // Unlike the texturable colour material, this one leaves the line width at 1 after End.
  EXPECT_NEAR(GetFloat(GL_LINE_WIDTH), 1.0f, 1e-6);
}

TEST_F(MaterialDrawing, TheLocatorMaterialSetsItsPointSizeAndColour) {
  CsgLocatorMaterial material;
  material.Begin(context_);
  material.Apply(context_);
  EXPECT_FLOAT_EQ(GetFloat(GL_POINT_SIZE), 3.0f);
  GLfloat rgba[4];
  CurrentColor(rgba);
  // The default point colour is 128, 128, 255, so red is about 0.502 and blue is 1.
  EXPECT_NEAR(rgba[0], 128 / 255.0, 1e-6);
  EXPECT_NEAR(rgba[2], 1.0, 1e-6);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  material.End(context_);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  glPointSize(1.0f);
}

}  // namespace
