#pragma once
// CtbmlContourMask: the "CTR" element, a named polygon of "V" corners: a mask drawn on an image
// frame
// ("p2d") or the outline of a hot spot ("p3d"). Its "i" and "t" are written on every contour, "t"
// with an empty value when the type is none.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlVertex;

class CtbmlContourMask : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrI;
  static const std::string kAttrN;
  static const std::string kAttrT;
  static const std::string kAttrV;
  static const CxmlKeywordTable kTypeKeywords;  // "p2d", "p3d"; unknown reads as 0

  CtbmlContourMask();
  ~CtbmlContourMask() override;

  void SetId(int id) { m_id = id; }
  int GetId() const { return m_id; }
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  static const std::string& TypeToString(int code);
  static int StringToType(const std::string& text);
  void SetType(int code) { m_type = code; }
  int GetType() const { return m_type; }
  void SetV(bool v) { m_v = v; }
  bool GetV() const { return m_v; }

  CtbmlVertex* AddVertex();
  int GetVertexCount() const { return m_vertices.GetCount(); }
  CtbmlVertex* GetVertex(unsigned index) { return m_vertices.Get(index); }
  const CtbmlVertex* GetVertex(unsigned index) const { return m_vertices.Get(index); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  int m_id = 0;
  std::string m_name;
  int m_type = 0;
  bool m_v = false;
  CxmlChildList<CtbmlVertex> m_vertices;
};
