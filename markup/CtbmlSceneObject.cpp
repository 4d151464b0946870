/*
 * Writes a scene node's name and creates its children: a transform, a mesh and further nodes of
 * the same type, which is how the hierarchy grows.
 */
#include "markup/CtbmlSceneObject.h"

#include "markup/CtbmlMesh.h"
#include "markup/CtbmlTransform.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlSceneObject::kTag = "SOBJ";
const std::string CtbmlSceneObject::kAttrN = "n";

CtbmlSceneObject::CtbmlSceneObject() : CxmlElement(kTag) {}
CtbmlSceneObject::~CtbmlSceneObject() = default;

CtbmlTransform* CtbmlSceneObject::CreateTransform() { return m_transform.Create(*this); }
CtbmlMesh* CtbmlSceneObject::CreateMesh() { return m_mesh.Create(*this); }
CtbmlSceneObject* CtbmlSceneObject::AddSceneObject() { return m_sceneObjects.Add(*this); }

// A node without a name still counts as content, so its place in the hierarchy is not lost.
bool CtbmlSceneObject::IsDefault() const { return false; }

void CtbmlSceneObject::WriteAttributes(CxmlFormatter& formatter) const {
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
}
