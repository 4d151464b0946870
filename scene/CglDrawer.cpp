#include "scene/CglDrawer.h"

bool CglSubDrawer::AcceptFace(const CtbFace*) { return true; }

void CglSubDrawer::BeginCollect(CtbTopoMesh*) {}

void CglSubDrawer::EndCollect(CtbTopoMesh*) {}

void CglDrawer::Reset() { valid_ = false; }

bool CglDrawer::IsValid() const { return valid_; }

void CglDrawer::SetValid() { valid_ = true; }
