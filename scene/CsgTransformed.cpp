#include "scene/CsgTransformed.h"

#include <GL/gl.h>

#include "scene/CsgGroup.h"

CsgTransformed::CsgTransformed() : transform_(CtbString("Transform")) {
  AddProperty(kTransformPropertyId, &transform_);
}

CsgTransformed::~CsgTransformed() { SetParent(nullptr); }

CsgTransformed& CsgTransformed::operator=(const CsgTransformed& other) {
  if (this == &other) return *this;
  id = other.id;
  SetName(other.GetName());
  transform_.CopyTransform(other.transform_);
  parent_ = other.parent_;
  return *this;
}

void CsgTransformed::Changed(int) {}

CtbEntity* CsgTransformed::Clone() const { return nullptr; }

void CsgTransformed::DrawTraverse(CsgDrawContext& context, CsgMaterial* material) {
  if (!IsVisibleInHierarchy()) return;
  glPushMatrix();
  glMultMatrixd(GetLocalMatrix().m);
  Draw(context, material);
  glPopMatrix();
}

void CsgTransformed::Reserved1(void*) {}

void CsgTransformed::Reserved2(void*) {}

bool CsgTransformed::IsReserved() const { return false; }

bool CsgTransformed::HasGeometry() const { return false; }

CtbBoundingBox CsgTransformed::GetBoundingBox(bool) { return boundingBox_; }

int CsgTransformed::SetParent(CsgTransformed* node) {
  CsgGroup* group = node == this ? nullptr : dynamic_cast<CsgGroup*>(node);
  if (group == parent_) return -1;
  // A group below this node cannot become its parent: the chain of parents would close into a loop
  // that every world-matrix and visibility query would follow forever.
  for (const CsgTransformed* above = group; above != nullptr; above = above->parent_) {
    if (above == this) return -1;
  }
  CsgGroup* old = parent_;
  parent_ = nullptr;
  if (old != nullptr) old->RemoveChild(this);
  parent_ = group;
  return group != nullptr ? group->AddChild(this) : -1;
}

bool CsgTransformed::IsRoot() const { return parent_ == nullptr || parent_ == this; }

void CsgTransformed::SetVisible(bool visible) {
  if (hideable_) visible_ = visible;
}

bool CsgTransformed::IsVisibleInHierarchy() const {
  for (const CsgTransformed* node = this; node != nullptr; node = node->parent_) {
    if (!node->visible_) return false;
  }
  return true;
}

CtbMatrix44 CsgTransformed::GetLocalMatrix() { return transform_.GetMatrix(); }

CtbMatrix44 CsgTransformed::GetWorldMatrix() {
  if (IsRoot()) return GetLocalMatrix();
  CtbMatrix44 world;
  CtbMatrix44::Multiply(world, GetLocalMatrix(), parent_->GetWorldMatrix());
  return world;
}

CtbMatrix44 CsgTransformed::GetParentMatrix() {
  if (IsRoot()) return CtbMatrix44();
  return parent_->GetWorldMatrix();
}

CtbMatrix44 CsgTransformed::GetInverseLocalMatrix() { return GetLocalMatrix().Inverse(); }

CtbMatrix44 CsgTransformed::GetInverseWorldMatrix() { return GetWorldMatrix().Inverse(); }

CtbMatrix44 CsgTransformed::GetInverseParentMatrix() { return GetParentMatrix().Inverse(); }

namespace {

CtbVect3<double> MapPoint(const CtbMatrix44& m, const CtbVect3<double>& p) { return m.TransformPoint(p); }

}  // namespace

#define VELQUIN_NODE_MAPPINGS(Name, matrixCall)                                                   \
  CtbVect4 CsgTransformed::Name##Vector4(const CtbVect4& v) { return matrixCall.TransformVector(v); } \
  CtbVect3<double> CsgTransformed::Name##Point(const CtbVect3<double>& p) { return MapPoint(matrixCall, p); } \
  CtbVect3<double> CsgTransformed::Name##Direction(const CtbVect3<double>& d) {                  \
    return matrixCall.TransformDirection(d);                                                      \
  }

VELQUIN_NODE_MAPPINGS(LocalToParent, GetLocalMatrix())
VELQUIN_NODE_MAPPINGS(LocalToWorld, GetWorldMatrix())
VELQUIN_NODE_MAPPINGS(ParentToWorld, GetParentMatrix())
VELQUIN_NODE_MAPPINGS(ParentToLocal, GetInverseLocalMatrix())
VELQUIN_NODE_MAPPINGS(WorldToLocal, GetInverseWorldMatrix())
VELQUIN_NODE_MAPPINGS(WorldToParent, GetInverseParentMatrix())

#undef VELQUIN_NODE_MAPPINGS
