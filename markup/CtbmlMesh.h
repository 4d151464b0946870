#pragma once
// The mesh markup: "MESH" (CtbmlMesh) holds a polygon mesh as lists of child elements: vertex
// positions "V", texture coordinates "TC", normals "N", faces "F", sharp edges "SE" and material
// groups "MG". Faces, sharp edges and material groups point at the other children by 1-based
// position in their lists; the element keeps those numbers as read, and IsFaceUsable tells whether
// a face may be built without looking outside the lists.
#include <cstdint>
#include <string>
#include <vector>

#include "markup/CtbmlElementSupport.h"
#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlVertex;

// "F": one face; "v" its corners as vertex numbers, "n" and "t" (when as long as "v") the normal
// and texture-coordinate number of each corner.
class CtbmlFace : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrV;
  static const std::string kAttrN;
  static const std::string kAttrT;

  CtbmlFace();
  ~CtbmlFace() override;

  void AddVertexIndex(int index) { m_vertexIndices.push_back(index); }
  int GetVertexIndexCount() const { return static_cast<int>(m_vertexIndices.size()); }
  int GetVertexIndex(int i) const { return CtbmlIntListAt(m_vertexIndices, i); }
  void AddNormalIndex(int index) { m_normalIndices.push_back(index); }
  int GetNormalIndexCount() const { return static_cast<int>(m_normalIndices.size()); }
  int GetNormalIndex(int i) const { return CtbmlIntListAt(m_normalIndices, i); }
  void AddTextureCoordinateIndex(int index) { m_textureCoordinateIndices.push_back(index); }
  int GetTextureCoordinateIndexCount() const {
    return static_cast<int>(m_textureCoordinateIndices.size());
  }
  int GetTextureCoordinateIndex(int i) const {
    return CtbmlIntListAt(m_textureCoordinateIndices, i);
  }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  CxmlIntList m_vertexIndices;
  CxmlIntList m_normalIndices;
  CxmlIntList m_textureCoordinateIndices;
};

// "MG": the faces (1-based numbers) that carry material "m".
class CtbmlMaterialGroup : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrM;
  static const std::string kAttrF;

  CtbmlMaterialGroup();
  ~CtbmlMaterialGroup() override;

  void SetMaterialId(uint32_t id) { m_materialId = id; }
  uint32_t GetMaterialId() const { return m_materialId; }
  void AddFaceIndex(int index) { m_faceIndices.push_back(index); }
  int GetFaceIndexCount() const { return static_cast<int>(m_faceIndices.size()); }
  int GetFaceIndex(int i) const { return CtbmlIntListAt(m_faceIndices, i); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  uint32_t m_materialId = 0;
  CxmlIntList m_faceIndices;
};

// "SE": a chain of vertex numbers; each two neighbours name an edge that stays sharp. Left out of
// the file when the chain is empty.
class CtbmlSharpEdge : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrV;

  CtbmlSharpEdge();
  ~CtbmlSharpEdge() override;

  void AddVertexIndex(int index) { m_vertexIndices.push_back(index); }
  int GetVertexIndexCount() const { return static_cast<int>(m_vertexIndices.size()); }
  int GetVertexIndex(int i) const { return CtbmlIntListAt(m_vertexIndices, i); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  CxmlIntList m_vertexIndices;
};

// "N": a unit normal, written to three decimals.
class CtbmlNormal : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrX;
  static const std::string kAttrY;
  static const std::string kAttrZ;

  CtbmlNormal();
  ~CtbmlNormal() override;

  void SetX(double x) { m_x = x; }
  double GetX() const { return m_x; }
  void SetY(double y) { m_y = y; }
  double GetY() const { return m_y; }
  void SetZ(double z) { m_z = z; }
  double GetZ() const { return m_z; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  double m_x = 0.0;
  double m_y = 0.0;
  double m_z = 0.0;
};

// "TC": a texture coordinate, written to four decimals.
class CtbmlTextureCoordinate : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrU;
  static const std::string kAttrV;

  CtbmlTextureCoordinate();
  ~CtbmlTextureCoordinate() override;

  void SetU(double u) { m_u = u; }
  double GetU() const { return m_u; }
  void SetV(double v) { m_v = v; }
  double GetV() const { return m_v; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  double m_u = 0.0;
  double m_v = 0.0;
};

class CtbmlMesh : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrM;

  CtbmlMesh();
  ~CtbmlMesh() override;

  void SetMaterialId(uint32_t id) { m_materialId = id; }
  uint32_t GetMaterialId() const { return m_materialId; }

  CtbmlVertex* AddVertex();
  int GetVertexCount() const { return m_vertices.GetCount(); }
  CtbmlVertex* GetVertex(int i) { return m_vertices.Get(i); }
  const CtbmlVertex* GetVertex(int i) const { return m_vertices.Get(i); }
  CtbmlTextureCoordinate* AddTextureCoordinate() { return m_textureCoordinates.Add(*this); }
  int GetTextureCoordinateCount() const { return m_textureCoordinates.GetCount(); }
  CtbmlTextureCoordinate* GetTextureCoordinate(int i) { return m_textureCoordinates.Get(i); }
  const CtbmlTextureCoordinate* GetTextureCoordinate(int i) const {
    return m_textureCoordinates.Get(i);
  }
  CtbmlFace* AddFace() { return m_faces.Add(*this); }
  int GetFaceCount() const { return m_faces.GetCount(); }
  CtbmlFace* GetFace(int i) { return m_faces.Get(i); }
  const CtbmlFace* GetFace(int i) const { return m_faces.Get(i); }
  CtbmlNormal* AddNormal() { return m_normals.Add(*this); }
  int GetNormalCount() const { return m_normals.GetCount(); }
  CtbmlNormal* GetNormal(int i) { return m_normals.Get(i); }
  const CtbmlNormal* GetNormal(int i) const { return m_normals.Get(i); }
  CtbmlSharpEdge* AddSharpEdge() { return m_sharpEdges.Add(*this); }
  int GetSharpEdgeCount() const { return m_sharpEdges.GetCount(); }
  CtbmlSharpEdge* GetSharpEdge(int i) { return m_sharpEdges.Get(i); }
  const CtbmlSharpEdge* GetSharpEdge(int i) const { return m_sharpEdges.Get(i); }
  CtbmlMaterialGroup* AddMaterialGroup() { return m_materialGroups.Add(*this); }
  int GetMaterialGroupCount() const { return m_materialGroups.GetCount(); }
  CtbmlMaterialGroup* GetMaterialGroup(int i) { return m_materialGroups.Get(i); }
  const CtbmlMaterialGroup* GetMaterialGroup(int i) const { return m_materialGroups.Get(i); }

  // Whether the face at a 0-based position may be built: every vertex number lies in 1..vertex
  // count, and the normal and texture-coordinate numbers that are in use (their list as long as
  // "v") lie within their lists. A file may hold any number; a face that fails is to be dropped,
  // never used to index. False for a position outside the face list.
  bool IsFaceUsable(int faceIndex) const;
  // Whether a 1-based number names an entry of a list of that many entries.
  static bool IsNumberWithin(int number, int count) { return number >= 1 && number <= count; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  uint32_t m_materialId = 0;
  CxmlChildList<CtbmlVertex> m_vertices;
  CxmlChildList<CtbmlTextureCoordinate> m_textureCoordinates;
  CxmlChildList<CtbmlFace> m_faces;
  CxmlChildList<CtbmlNormal> m_normals;
  CxmlChildList<CtbmlSharpEdge> m_sharpEdges;
  CxmlChildList<CtbmlMaterialGroup> m_materialGroups;
};
