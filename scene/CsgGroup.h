#pragma once
// A scene node that holds an ordered list of child nodes (not owned). Every node's parent is a group;
// meshes and rulers are groups too. The group's list and each child's parent field change together:
// AddChild and RemoveChildAt go through the child's SetParent when the two sides disagree.
#include <vector>

#include "scene/CsgTransformed.h"

class CsgGroup : public CsgTransformed {
 public:
  // Hideable, unlike a plain node.
  CsgGroup();
  // Detaches (does not delete) the children.
  ~CsgGroup() override;

  int GetChildCount() const { return static_cast<int>(children_.size()); }
  // Null outside 0..count-1.
  CsgTransformed* GetChild(int index);
  const CsgTransformed* GetChild(int index) const;
  // Searched from the last child to the first; -1 when absent.
  int IndexOfChild(const CsgTransformed* node) const;
  // Makes the node a child (taking it from its old group) and answers its index; -1 for null, the
  // group itself, or a node that holds this group below it.
  int AddChild(CsgTransformed* node);
  // Detaches the child at the index and returns it; null when out of range.
  CsgTransformed* RemoveChildAt(int index);
  CsgTransformed* RemoveChild(CsgTransformed* node);
  // From the last child to the first.
  void RemoveAllChildren();

  // The group's children traverse themselves; the group draws nothing of its own.
  void DrawTraverse(CsgDrawContext& context, CsgMaterial* material) override;
  void Draw(CsgDrawContext& context, CsgMaterial* material) override;
  // The union of the children's boxes (with their children), each mapped by the child's local
  // matrix; empty without children. The group's stored box is not used.
  CtbBoundingBox GetBoundingBox(bool includeChildren) override;

 private:
  std::vector<CsgTransformed*> children_;
};
