#pragma once
// The base of every 3D entity of a project (camera, world space, locator, group, mesh, ruler): a
// project entity with a transform, at most one parent group, a bounding box, a few display flags and
// the fixed set of drawing and picking slots.
//
// The transform is a CsgTransformProperty registered with the entity as its first property,
// "Transform". A node's parent is always a group; SetParent and the group's AddChild and RemoveChild
// call each other until both sides agree, so the parent field and the group's child list always
// change together. Deleting a node takes it out of its group; deleting a group detaches its children
// without deleting them.
//
// Matrices follow OpenGL (CtbMatrix44): the local matrix maps the node's own space into its parent's,
// the world matrix into the root's.
#include "database/CtbEntity.h"
#include "geometry/CtbVect3.h"
#include "scene/CsgTransformProperty.h"
#include "scene/CtbBoundingBox.h"
#include "scene/CtbMatrix44.h"

class CsgDrawContext;
class CsgGroup;
class CsgMaterial;
class CtbPoint;
class CtbRect;

class CsgTransformed : public CtbEntity {
 public:
  // The id under which the transform is registered with the entity.
  static constexpr int kTransformPropertyId = 15000000;

  CsgTransformed();
  // Leaves the parent group first.
  ~CsgTransformed() override;
  CsgTransformed(const CsgTransformed&) = delete;
  // Copies the element id, the name, the whole transform and the parent pointer; the copy is not
  // entered in the parent's child list.
  CsgTransformed& operator=(const CsgTransformed& other);

  // Virtual slots shared by every node.
  void Changed(int what) override;
  CtbEntity* Clone() const override;
  // Drawing and picking run inside a drawing or picking pass of a draw context. At this level a node
  // draws its rotate pivot as a point with a halo in the marker pass (5), and the picks (mode 7 only)
  // test that pivot's window position against the pick radius or a rectangle.
  virtual void DrawTraverse(CsgDrawContext& context, CsgMaterial* material);
  virtual void Draw(CsgDrawContext& context, CsgMaterial* material);
  virtual void Reserved1(void* argument);
  virtual void Reserved2(void* argument);
  virtual bool PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned* mode, void* extra);
  virtual bool PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit,
                           const unsigned* mode, void* extra);
  virtual bool IsReserved() const;
  // True for nodes with geometry of their own (locators, meshes, rulers).
  virtual bool HasGeometry() const;
  // The stored box here; groups and meshes compute theirs.
  virtual CtbBoundingBox GetBoundingBox(bool includeChildren);

  CsgTransformProperty& GetTransform() { return transform_; }
  const CsgTransformProperty& GetTransform() const { return transform_; }
  void SetBoundingBox(const CtbBoundingBox& box) { boundingBox_ = box; }

  // Moves the node under the group (null, or the node itself, detaches it). Returns the node's index
  // in the new group, or -1 when the parent is unchanged or there is none.
  int SetParent(CsgTransformed* group);
  CsgGroup* GetParent() const { return parent_; }
  bool IsRoot() const;

  bool IsVisible() const { return visible_; }
  // Ignored unless the node is hideable.
  void SetVisible(bool visible);
  // Visible, and so is every group above.
  bool IsVisibleInHierarchy() const;
  bool IsHideable() const { return hideable_; }
  void SetHideable(bool hideable) { hideable_ = hideable; }
  bool IsHighlighted() const { return highlighted_; }
  void SetHighlighted(bool highlighted) { highlighted_ = highlighted; }
  bool GetAuxiliaryFlag() const { return auxiliaryFlag_; }
  void SetAuxiliaryFlag(bool value) { auxiliaryFlag_ = value; }

  // Local: the transform's matrix. World: parent's world times local (the local matrix for a root).
  // Parent: the parent's world matrix (the identity for a root).
  CtbMatrix44 GetLocalMatrix();
  CtbMatrix44 GetWorldMatrix();
  CtbMatrix44 GetParentMatrix();
  CtbMatrix44 GetInverseLocalMatrix();
  CtbMatrix44 GetInverseWorldMatrix();
  CtbMatrix44 GetInverseParentMatrix();

  // Mappings between the node's own space, its parent's and the world. Vector4 takes the full product
  // without division; Point extends with w = 1 and drops w; Direction uses the 3x3 part only.
  CtbVect4 LocalToParentVector4(const CtbVect4& v);
  CtbVect3<double> LocalToParentPoint(const CtbVect3<double>& p);
  CtbVect3<double> LocalToParentDirection(const CtbVect3<double>& d);
  CtbVect4 LocalToWorldVector4(const CtbVect4& v);
  CtbVect3<double> LocalToWorldPoint(const CtbVect3<double>& p);
  CtbVect3<double> LocalToWorldDirection(const CtbVect3<double>& d);
  CtbVect4 ParentToWorldVector4(const CtbVect4& v);
  CtbVect3<double> ParentToWorldPoint(const CtbVect3<double>& p);
  CtbVect3<double> ParentToWorldDirection(const CtbVect3<double>& d);
  CtbVect4 ParentToLocalVector4(const CtbVect4& v);
  CtbVect3<double> ParentToLocalPoint(const CtbVect3<double>& p);
  CtbVect3<double> ParentToLocalDirection(const CtbVect3<double>& d);
  CtbVect4 WorldToLocalVector4(const CtbVect4& v);
  CtbVect3<double> WorldToLocalPoint(const CtbVect3<double>& p);
  CtbVect3<double> WorldToLocalDirection(const CtbVect3<double>& d);
  CtbVect4 WorldToParentVector4(const CtbVect4& v);
  CtbVect3<double> WorldToParentPoint(const CtbVect3<double>& p);
  CtbVect3<double> WorldToParentDirection(const CtbVect3<double>& d);

 protected:
  // The parent field alone, for the group's side of the link.
  friend class CsgGroup;

  CsgTransformProperty transform_;
  CsgGroup* parent_ = nullptr;
  CtbBoundingBox boundingBox_;
  bool highlighted_ = false;
  bool auxiliaryFlag_ = true;
  bool hideable_ = false;
  bool visible_ = true;
};
