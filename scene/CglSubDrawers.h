#pragma once
// The two per-face filters of the mesh drawers: the faces of one material, and the faces without any.
#include "scene/CglDrawer.h"

class CtbElementNamed;

// Accepts the faces that carry the material, known to faces by the serial (low 24 bits) of the
// material's element id. Without a material it accepts nothing.
class CglMaterialSubDrawer : public CglSubDrawer {
 public:
  bool AcceptFace(const CtbFace* face) override;
  // The material is not owned.
  void SetMaterial(const CtbElementNamed* material) { material_ = material; }
  const CtbElementNamed* GetMaterial() const { return material_; }

 private:
  const CtbElementNamed* material_ = nullptr;
};

// Accepts the faces that carry no material.
class CglDefaultSubDrawer : public CglSubDrawer {
 public:
  bool AcceptFace(const CtbFace* face) override;
};
