#pragma once
// CtbmlSceneObject: the "SOBJ" element, one node of the scene hierarchy: its name, its transform,
// an optional mesh and its child nodes. The node's named properties stand beside them as plain
// value children ("VBOOL", "VINT", "VREAL", "VSTR") without a typed view.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlMesh;
class CtbmlTransform;

class CtbmlSceneObject : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;

  CtbmlSceneObject();
  ~CtbmlSceneObject() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }

  CtbmlTransform* CreateTransform();
  CtbmlTransform* GetTransform() { return m_transform.Get(); }
  const CtbmlTransform* GetTransform() const { return m_transform.Get(); }

  CtbmlMesh* CreateMesh();
  CtbmlMesh* GetMesh() { return m_mesh.Get(); }
  const CtbmlMesh* GetMesh() const { return m_mesh.Get(); }

  CtbmlSceneObject* AddSceneObject();
  int GetSceneObjectCount() const { return m_sceneObjects.GetCount(); }
  CtbmlSceneObject* GetSceneObject(unsigned index) { return m_sceneObjects.Get(index); }
  const CtbmlSceneObject* GetSceneObject(unsigned index) const { return m_sceneObjects.Get(index); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_name;
  CxmlChildSlot<CtbmlTransform> m_transform;
  CxmlChildSlot<CtbmlMesh> m_mesh;
  CxmlChildList<CtbmlSceneObject> m_sceneObjects;
};
