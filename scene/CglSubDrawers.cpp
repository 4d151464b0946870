#include "scene/CglSubDrawers.h"

#include "database/CtbElement.h"
#include "mesh/CtbFace.h"

bool CglMaterialSubDrawer::AcceptFace(const CtbFace* face) {
  if (face == nullptr || material_ == nullptr) return false;
  return face->HasMaterial(ElementSerialOf(material_->id));
}

bool CglDefaultSubDrawer::AcceptFace(const CtbFace* face) { return face != nullptr && face->HasNoMaterial(); }
