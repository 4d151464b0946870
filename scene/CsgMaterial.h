#pragma once
// Materials: project entities that decide how the geometry drawn with them looks. Drawing brackets
// each use with Begin ... End (OpenGL attributes saved and restored) and calls Apply before the
// geometry. A material keeps the entities it is assigned to and a face drawer for the mesh faces
// that carry it.
//
// The Set operations apply one piece of state from the draw context (or the value given) and note
// that it changed; the matching Update applies it again only when the context's value differs from
// the one last applied, and answers whether OpenGL state changed since the previous update.
#include <cstdint>

#include "core/CtbCollection.h"
#include "database/CtbEntity.h"
#include "database/CtbProperty.h"
#include "image/CtbPixelTypes.h"
#include "scene/CglFaceDrawer.h"
#include "scene/CtbTexturableColor.h"

class CsgDrawContext;
class CsgTexture;

class CsgMaterial : public CtbEntity {
 public:
  CsgMaterial(const CsgMaterial&) = delete;
  CsgMaterial& operator=(const CsgMaterial&) = delete;
  ~CsgMaterial() override;

  virtual void Begin(CsgDrawContext& context) = 0;
  virtual void End(CsgDrawContext& context) = 0;
  virtual void Apply(CsgDrawContext& context) = 0;
  // Shade model from the render mode: 1 flat, 2 smooth, others leave it.
  virtual void SetShading(CsgDrawContext& context);
  // Blends source alpha over the destination when the context is transparent in render mode 2.
  virtual void SetBlending(CsgDrawContext& context);
  // Remembers the size (0 means the default line width) and applies the line width again.
  virtual void SetSecondSize(CsgDrawContext& context, float size);
  // A width of 0 means the context's default line width.
  virtual void SetLineWidth(CsgDrawContext& context, float width);
  // Depth testing on unless the render mode is 0.
  virtual void SetDepthTest(CsgDrawContext& context);
  virtual bool UpdateShading(CsgDrawContext& context);
  virtual bool UpdateBlending(CsgDrawContext& context);
  virtual bool UpdateSecondSize(CsgDrawContext& context, float size);
  virtual bool UpdateLineWidth(CsgDrawContext& context, float width);
  virtual bool UpdateDepthTest(CsgDrawContext& context);

  // The entity list: not owned.
  void AddEntity(const CtbEntity* entity);
  // Walks the list from the start with its cursor, which stays on the match or at the end.
  bool HasEntity(const CtbEntity* entity);
  CtbCollection<const CtbEntity*>& GetEntities() { return entities_; }
  // Empties the list; the in-use flag goes back to the always-in-use value.
  void ClearEntities();
  bool IsInUse() const { return inUse_; }
  // Takes effect at the next clearing.
  void SetAlwaysInUse(bool value) { alwaysInUse_ = value; }
  bool IsEnabled() const { return enabled_; }
  void EnableMaterial(bool value) { enabled_ = value; }
  void DisableMaterial() { enabled_ = false; }
  CglSmoothDrawer& GetDrawer() { return drawer_; }

  bool IsBlendingOn() const { return blendingOn_; }
  int GetShadingMode() const { return shadingMode_; }
  float GetLineWidth() const { return lineWidth_; }
  float GetSecondSize() const { return secondSize_; }
  int GetDepthMode() const { return depthMode_; }

 protected:
  // Names the material "Material".
  CsgMaterial();

 private:
  CglSmoothDrawer drawer_;
  bool blendingChanged_ = false;
  bool shadingChanged_ = false;
  bool lineWidthChanged_ = false;
  bool secondSizeChanged_ = false;
  bool depthChanged_ = false;
  bool blendingOn_ = false;
  int shadingMode_ = 0;
  float lineWidth_ = 0.0f;
  float secondSize_ = 0.0f;
  int depthMode_ = 0;
  bool alwaysInUse_ = false;
  bool inUse_ = false;
  bool enabled_ = true;
  CtbCollection<const CtbEntity*> entities_;
};

// The material of the project file: a colour that may carry a file texture, and a transparency.
class CsgTexturableColorMaterial : public CsgMaterial {
 public:
  // The id under which the transparency is registered with the entity.
  static constexpr int kTransparencyPropertyId = 15000000;

  // White, opaque, untextured, named "Texture/Color Material".
  CsgTexturableColorMaterial();
  // Releases a file texture the colour carries and clears its owner; the texture stays.
  ~CsgTexturableColorMaterial() override;

  void Begin(CsgDrawContext& context) override;
  void End(CsgDrawContext& context) override;
  void Apply(CsgDrawContext& context) override;

  CtbTexturableColor& GetTexturableColor() { return color_; }
  const CtbTexturableColor& GetTexturableColor() const { return color_; }
  // The low 24 bits as 0x00RRGGBB; the colour becomes untextured.
  void SetColor(uint32_t rgb) { color_.SetColor(rgb & 0x00FFFFFFu); }
  // The colour carries the texture; a file texture gets this material as its owner, and a file
  // texture this material carried before is no longer owned by it.
  void SetTexture(CsgTexture* texture);
  void SetTransparency(double transparency) { transparency_.value = transparency; }
  double GetTransparency() const { return transparency_.value; }

 private:
  // glColor of the colour: with the alpha of the transparency when `transparent`, else opaque bytes.
  void SendColor(const CsgDrawContext& context, bool transparent) const;

  CtbTexturableColor color_{0xFFFFFFu};
  CtbDoubleProperty transparency_{CtbString("Transparency")};
};

// The look of manipulators and of the world-space axes.
class CsgManipulatorMaterial : public CsgMaterial {
 public:
  // Named "Manipulator Material"; always in use.
  CsgManipulatorMaterial();

  void Begin(CsgDrawContext& context) override;
  void End(CsgDrawContext& context) override;
  void Apply(CsgDrawContext& context) override;

  CtbColor GetColor1() const { return colors_[0]; }
  void SetColor1(uint32_t rgb) { colors_[0] = FromRgb(rgb); }
  CtbColor GetColor2() const { return colors_[1]; }
  void SetColor2(uint32_t rgb) { colors_[1] = FromRgb(rgb); }
  CtbColor GetColor3() const { return colors_[2]; }
  void SetColor3(uint32_t rgb) { colors_[2] = FromRgb(rgb); }
  CtbColor GetColor4() const { return colors_[3]; }
  void SetColor4(uint32_t rgb) { colors_[3] = FromRgb(rgb); }
  CtbColor GetColor5() const { return colors_[4]; }
  CtbColor GetColor6() const { return colors_[5]; }
  void SetColor6(uint32_t rgb) { colors_[5] = FromRgb(rgb); }
  CtbColor GetColor7() const { return colors_[6]; }
  float GetManipulatorLineWidth() const { return lineWidth_; }
  // 1.7 for thin lines, 3.4 otherwise.
  void SetThinLines(bool thin) { lineWidth_ = thin ? 1.7f : 3.4f; }
  float GetThirdSize() const { return thirdSize_; }
  float GetPointSize() const { return pointSize_; }
  const uint8_t* GetPolygonStipple() const { return stipple_; }
  static constexpr uint16_t kLineStipple = 0x0F0F;

  static CtbColor FromRgb(uint32_t rgb) {
    return CtbColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
  }

 private:
  CtbColor colors_[7] = {{255, 0, 0},   {0, 255, 0},    {0, 0, 255},      {0, 255, 255},
                         {255, 50, 0},  {255, 255, 0},  {150, 150, 150}};
  float lineWidth_ = 1.7f;
  float thirdSize_ = 1.0f;
  float pointSize_ = 2.0f;
  bool savedFrontFacesOnly_ = true;
  uint8_t stipple_[128];
};

// The look of locators: a point colour, a label colour and a point size.
class CsgLocatorMaterial : public CsgMaterial {
 public:
  // Named "Locator Material".
  CsgLocatorMaterial();

  void Begin(CsgDrawContext& context) override;
  void End(CsgDrawContext& context) override;
  void Apply(CsgDrawContext& context) override;

  CtbColor GetPointColor() const { return pointColor_; }
  void SetPointColor(uint32_t rgb) { pointColor_ = CsgManipulatorMaterial::FromRgb(rgb); }
  CtbColor GetLabelColor() const { return labelColor_; }
  void SetLabelColor(uint32_t rgb) { labelColor_ = CsgManipulatorMaterial::FromRgb(rgb); }
  float GetPointSize() const { return pointSize_; }

 private:
  CtbColor pointColor_{128, 128, 255};
  CtbColor labelColor_{0, 0, 128};
  float pointSize_ = 3.0f;
};

// Kinds of material that drawing and project code test for; no object of them is made.
class CsgSelectionMaterial : public CsgMaterial {
 protected:
  CsgSelectionMaterial() = default;
};
class CsgCameraMaterial : public CsgMaterial {
 protected:
  CsgCameraMaterial() = default;
};
class CsgWireframeMaterial : public CsgMaterial {
 protected:
  CsgWireframeMaterial() = default;
};
class CsgDefaultMaterial : public CsgMaterial {
 protected:
  CsgDefaultMaterial() = default;
};
