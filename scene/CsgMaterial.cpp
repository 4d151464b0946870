/*
 * Turns materials into OpenGL state for the geometry drawn after them. Begin saves the attributes
 * and sets a known starting state, Apply sends sizes, colour and texture, and End restores what
 * Begin saved, so the calls must come in that order and in pairs. The base class remembers the
 * shading, blending, width and depth values it last sent, and the Update calls compare the draw
 * context with that memory rather than asking OpenGL. The entity list and its in-use flag are
 * separate bookkeeping that sends nothing.
 */
#include "scene/CsgMaterial.h"

#include <GL/gl.h>

#include "scene/CsgDrawContext.h"
#include "scene/CsgTexture.h"

namespace {

// Zero is resolved at the time of the call, so the remembered width is a real one. If the default
// later goes from 1 to 2, an update with 0 compares 2 with 1 and applies the new width.
float WidthOrDefault(float width) { return width == 0.0f ? CsgDrawContext::GetDefaultLineWidth() : width; }

// Both conditions count: a transparent context in render mode 1 still draws without blending.
bool BlendsIn(const CsgDrawContext& context) { return context.GetTransparency() && context.GetRenderMode() == 2; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CsgMaterial

CsgMaterial::CsgMaterial() {
  SetName(CtbString("Material"));
  ClearEntities();
}

CsgMaterial::~CsgMaterial() = default;

// The mode is remembered even when it is neither 1 nor 2, so UpdateShading does not come back here
// for a mode that leaves the shade model alone.
void CsgMaterial::SetShading(CsgDrawContext& context) {
  shadingChanged_ = true;
  shadingMode_ = context.GetRenderMode();
  if (shadingMode_ == 1) {
    glShadeModel(GL_FLAT);
  } else if (shadingMode_ == 2) {
    glShadeModel(GL_SMOOTH);
  }
}

void CsgMaterial::SetBlending(CsgDrawContext& context) {
  blendingChanged_ = true;
  blendingOn_ = BlendsIn(context);
  if (blendingOn_) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
}

void CsgMaterial::SetSecondSize(CsgDrawContext&, float size) {
  secondSize_ = WidthOrDefault(size);
  secondSizeChanged_ = true;
  glLineWidth(lineWidth_);
}

void CsgMaterial::SetLineWidth(CsgDrawContext&, float width) {
  lineWidth_ = WidthOrDefault(width);
  lineWidthChanged_ = true;
  glLineWidth(lineWidth_);
}

void CsgMaterial::SetDepthTest(CsgDrawContext& context) {
  depthChanged_ = true;
  depthMode_ = context.GetRenderMode();
  if (depthMode_ != 0) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
}

// The flag is read and cleared before the comparison, so a change made by a direct SetShading is
// still reported once: after it, with the mode unchanged, the first update answers true and the
// second false. The other updates work the same way.
bool CsgMaterial::UpdateShading(CsgDrawContext& context) {
  const bool changed = shadingChanged_;
  shadingChanged_ = false;
  if (context.GetRenderMode() == shadingMode_) return changed;
  SetShading(context);
  return true;
}

bool CsgMaterial::UpdateBlending(CsgDrawContext& context) {
  const bool changed = blendingChanged_;
  blendingChanged_ = false;
  // Compares the outcome, not its two inputs: going from render mode 1 to 0 leaves blending off
  // either way, so nothing is sent.
  if (BlendsIn(context) == blendingOn_) return changed;
  SetBlending(context);
  return true;
}

bool CsgMaterial::UpdateSecondSize(CsgDrawContext& context, float size) {
  const bool changed = secondSizeChanged_;
  secondSizeChanged_ = false;
  if (WidthOrDefault(size) == secondSize_) return changed;
  SetSecondSize(context, size);
  return true;
}

bool CsgMaterial::UpdateLineWidth(CsgDrawContext& context, float width) {
  const bool changed = lineWidthChanged_;
  lineWidthChanged_ = false;
  const float wanted = WidthOrDefault(width);
  if (wanted == lineWidth_) return changed;
  SetLineWidth(context, wanted);
  return true;
}

bool CsgMaterial::UpdateDepthTest(CsgDrawContext& context) {
  const bool changed = depthChanged_;
  depthChanged_ = false;
  if (context.GetRenderMode() == depthMode_) return changed;
  SetDepthTest(context);
  return true;
}

void CsgMaterial::AddEntity(const CtbEntity* entity) {
  entities_.Append(entity);
  inUse_ = true;
}

bool CsgMaterial::HasEntity(const CtbEntity* entity) { return entities_.Find(entity); }

void CsgMaterial::ClearEntities() {
  entities_.Clear();
  inUse_ = alwaysInUse_;
}

// ---------------------------------------------------------------------------------------------------
// CsgTexturableColorMaterial

CsgTexturableColorMaterial::CsgTexturableColorMaterial() {
  SetName(CtbString("Texture/Color Material"));
  // The entity is given the address of the member, so the property has to stay where it is for the
  // material's life; the deleted copy operations help to keep that true.
  AddProperty(kTransparencyPropertyId, &transparency_);
}

CsgTexturableColorMaterial::~CsgTexturableColorMaterial() {
  if (auto* texture = dynamic_cast<CsgFileTexture*>(color_.GetTexture())) {
    texture->Release();
    if (texture->GetOwner() == this) texture->SetOwner(nullptr);
  }
}

void CsgTexturableColorMaterial::SetTexture(CsgTexture* texture) {
  auto* previous = dynamic_cast<CsgFileTexture*>(color_.GetTexture());
  // Another material may have become the owner through its own SetTexture, so the owner is cleared
  // only while it is still this one. Setting the same texture again skips this step.
  if (previous != nullptr && previous != texture && previous->GetOwner() == this) previous->SetOwner(nullptr);
  color_.SetTexture(texture);
  if (auto* fileTexture = dynamic_cast<CsgFileTexture*>(texture)) fileTexture->SetOwner(this);
}

void CsgTexturableColorMaterial::Begin(CsgDrawContext& context) {
  glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT |
               GL_TEXTURE_BIT);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  // Set rather than Update: the previous End popped OpenGL attributes but not the remembered
  // values, so a comparison could find them equal and skip state that is no longer in force.
  SetLineWidth(context, 0.0f);
  SetSecondSize(context, 0.0f);
  SetShading(context);
  SetBlending(context);
}

void CsgTexturableColorMaterial::End(CsgDrawContext&) { glPopAttrib(); }

void CsgTexturableColorMaterial::SendColor(const CsgDrawContext& context, bool transparent) const {
  if (transparent) {
    // The two opacities multiply: a context alpha of 128 with a transparency of 0.5 gives 128 /
    // 255 * 0.5, about 0.25.
    const double alpha = context.GetTransparencyAlpha() / 255.0 * (1.0 - transparency_.value);
    glColor4f(color_.GetRed() / 255.0f, color_.GetGreen() / 255.0f, color_.GetBlue() / 255.0f,
              static_cast<float>(alpha));
  } else {
    glColor3ub(color_.GetRed(), color_.GetGreen(), color_.GetBlue());
  }
}

void CsgTexturableColorMaterial::Apply(CsgDrawContext& context) {
  UpdateLineWidth(context, 0.0f);
  UpdateSecondSize(context, 0.0f);
  UpdateShading(context);
  UpdateBlending(context);
  if (color_.IsTextured()) {
    glDisable(GL_LIGHTING);
    SendColor(context, BlendsIn(context));
    auto* texture = dynamic_cast<CsgFileTexture*>(color_.GetTexture());
    // A textured colour may have no file texture or one without an image; the geometry then gets
    // the plain colour, still unlit.
    if (texture != nullptr && texture->GetImage() != nullptr) {
      glEnable(GL_TEXTURE_2D);
      texture->Bind(context, GL_REPEAT, GL_LINEAR);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
  } else {
    // With GL_COLOR_MATERIAL enabled in Begin, the colour sent below feeds the lighting
    // calculation instead of being ignored by it.
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    SendColor(context, context.GetTransparency());
  }
}

// ---------------------------------------------------------------------------------------------------
// CsgManipulatorMaterial

CsgManipulatorMaterial::CsgManipulatorMaterial() {
  SetName(CtbString("Manipulator Material"));
  SetAlwaysInUse(true);
  // The base constructor cleared the list while the always-in-use value was still false, so it is
  // cleared again for the new value to reach the in-use flag.
  ClearEntities();
  for (int row = 0; row < 32; ++row) {
    // 0xAA and 0x55 are alternating bits shifted by one, so even and odd rows form a checkerboard
    // that covers half the pixels; 32 rows of 4 bytes fill the 128-byte pattern.
    const uint8_t value = (row % 2 == 0) ? 0xAA : 0x55;
    for (int i = 0; i < 4; ++i) stipple_[row * 4 + i] = value;
  }
}

void CsgManipulatorMaterial::Begin(CsgDrawContext& context) {
  glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT |
               GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  // This flag belongs to the draw context, and glPushAttrib does not cover it, so it is saved by
  // hand. There is one slot: a second Begin before End would overwrite the saved value.
  savedFrontFacesOnly_ = context.GetFrontFacesOnly();
  context.SetFrontFacesOnly(false);
}

void CsgManipulatorMaterial::End(CsgDrawContext& context) {
  context.SetFrontFacesOnly(savedFrontFacesOnly_);
  glPopAttrib();
}

// Sets the stipple patterns without enabling stippling, and sends none of the colours; the drawing
// code has to do both where it wants them.
void CsgManipulatorMaterial::Apply(CsgDrawContext&) {
  glPointSize(pointSize_);
  glLineWidth(lineWidth_);
  glPolygonStipple(stipple_);
  glLineStipple(1, kLineStipple);
}

// ---------------------------------------------------------------------------------------------------
// CsgLocatorMaterial

CsgLocatorMaterial::CsgLocatorMaterial() { SetName(CtbString("Locator Material")); }

void CsgLocatorMaterial::Begin(CsgDrawContext&) {
  glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
}

void CsgLocatorMaterial::End(CsgDrawContext&) { glPopAttrib(); }

// A starting state only: the locator's own drawing sets a size and colour again for each point,
// and takes the label colour from the material itself.
void CsgLocatorMaterial::Apply(CsgDrawContext&) {
  glPointSize(pointSize_);
  glColor3ub(pointColor_.red, pointColor_.green, pointColor_.blue);
}
