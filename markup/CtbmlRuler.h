/*
 * Keeps a ruler as a name, one transform slot and a list of vertices. The children are created
 * through the ruler itself, with CreateTransform and AddVertex, and reached again through the
 * getters.
 */
#pragma once
// CtbmlRuler: the "RULER" element, a named ruler of the scene with its transform and its end points
// (as "V" children).
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
// The child types are only declared here, so code that works with the returned pointers must
// include their headers too.
class CtbmlTransform;
class CtbmlVertex;

class CtbmlRuler : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;

  CtbmlRuler();
  ~CtbmlRuler() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }

  CtbmlTransform* CreateTransform();
  CtbmlTransform* GetTransform() { return m_transform.Get(); }
  const CtbmlTransform* GetTransform() const { return m_transform.Get(); }

  CtbmlVertex* AddVertex();
  int GetVertexCount() const { return m_vertices.GetCount(); }
  CtbmlVertex* GetVertex(unsigned index) { return m_vertices.Get(index); }
  const CtbmlVertex* GetVertex(unsigned index) const { return m_vertices.Get(index); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_name;
  CxmlChildSlot<CtbmlTransform> m_transform;
  CxmlChildList<CtbmlVertex> m_vertices;
};
