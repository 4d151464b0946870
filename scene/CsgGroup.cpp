#include "scene/CsgGroup.h"

#include <GL/gl.h>

CsgGroup::CsgGroup() { hideable_ = true; }

CsgGroup::~CsgGroup() { RemoveAllChildren(); }

CsgTransformed* CsgGroup::GetChild(int index) {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

const CsgTransformed* CsgGroup::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int CsgGroup::IndexOfChild(const CsgTransformed* node) const {
  for (int i = GetChildCount() - 1; i >= 0; --i) {
    if (children_[static_cast<size_t>(i)] == node) return i;
  }
  return -1;
}

int CsgGroup::AddChild(CsgTransformed* node) {
  if (node == nullptr || node == this) return -1;
  // The child's side moves first; it comes back here once its parent field names this group.
  if (node->parent_ != this) return node->SetParent(this);
  const int index = IndexOfChild(node);
  if (index >= 0) return index;
  children_.push_back(node);
  return GetChildCount() - 1;
}

CsgTransformed* CsgGroup::RemoveChildAt(int index) {
  CsgTransformed* child = GetChild(index);
  if (child == nullptr) return nullptr;
  if (child->parent_ == this) {
    // Clears the child's side, which comes back through RemoveChild to erase the entry.
    child->SetParent(nullptr);
  } else {
    children_.erase(children_.begin() + index);
  }
  return child;
}

CsgTransformed* CsgGroup::RemoveChild(CsgTransformed* node) {
  const int index = IndexOfChild(node);
  if (index < 0) return nullptr;
  return RemoveChildAt(index);
}

void CsgGroup::RemoveAllChildren() {
  for (int i = GetChildCount() - 1; i >= 0; --i) RemoveChildAt(i);
}

void CsgGroup::DrawTraverse(CsgDrawContext& context, CsgMaterial* material) {
  // Hidden groups are still traversed: each child tests its own visibility, which includes ours.
  glPushMatrix();
  glMultMatrixd(GetLocalMatrix().m);
  if (IsVisibleInHierarchy()) Draw(context, material);
  for (int i = GetChildCount() - 1; i >= 0; --i) children_[static_cast<size_t>(i)]->DrawTraverse(context, material);
  glPopMatrix();
}

void CsgGroup::Draw(CsgDrawContext&, CsgMaterial*) {}

CtbBoundingBox CsgGroup::GetBoundingBox(bool) {
  CtbBoundingBox box;
  bool first = true;
  for (int i = GetChildCount() - 1; i >= 0; --i) {
    CsgTransformed* child = children_[static_cast<size_t>(i)];
    const CtbBoundingBox mapped = child->GetBoundingBox(true).Transform(child->GetLocalMatrix());
    if (first) {
      box = mapped;
      first = false;
    } else {
      box.Extend(mapped);
    }
  }
  return box;
}
