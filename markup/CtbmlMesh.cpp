/*
 * Writes the mesh and its child elements, and checks a face's numbers against the mesh's lists
 * before they are used as indexes. The children write their numbers as stored, without checking
 * them; only the mesh knows the list lengths, so the check is made there. Call it once the lists
 * are complete, since a face may fail merely because its vertices have not been added yet.
 */
#include "markup/CtbmlMesh.h"

#include "markup/CtbmlVertex.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlFace::kTag = "F";
const std::string CtbmlFace::kAttrV = "v";
const std::string CtbmlFace::kAttrN = "n";
const std::string CtbmlFace::kAttrT = "t";
const std::string CtbmlMaterialGroup::kTag = "MG";
const std::string CtbmlMaterialGroup::kAttrM = "m";
const std::string CtbmlMaterialGroup::kAttrF = "f";
const std::string CtbmlSharpEdge::kTag = "SE";
const std::string CtbmlSharpEdge::kAttrV = "v";
const std::string CtbmlNormal::kTag = "N";
const std::string CtbmlNormal::kAttrX = "x";
const std::string CtbmlNormal::kAttrY = "y";
const std::string CtbmlNormal::kAttrZ = "z";
const std::string CtbmlTextureCoordinate::kTag = "TC";
const std::string CtbmlTextureCoordinate::kAttrU = "u";
const std::string CtbmlTextureCoordinate::kAttrV = "v";
const std::string CtbmlMesh::kTag = "MESH";
const std::string CtbmlMesh::kAttrM = "m";

namespace {
// Rounding precisions of the mesh's reals.
constexpr unsigned kNormalPrecision = 1000;
// Steps per unit: 10000 keeps steps of 0.0001, ten times finer than the 0.001 of the normals.
constexpr unsigned kTextureCoordinatePrecision = 10000;
}  // namespace

CtbmlFace::CtbmlFace() : CxmlElement(kTag) {}
CtbmlFace::~CtbmlFace() = default;
bool CtbmlFace::IsDefault() const { return false; }
// "v" and "n" are written even when empty; "t" appears only when the face has texture coordinates.
void CtbmlFace::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteIntListAttribute(kAttrV, m_vertexIndices, false);
  formatter.WriteIntListAttribute(kAttrN, m_normalIndices, false);
  if (!m_textureCoordinateIndices.empty())
    formatter.WriteIntListAttribute(kAttrT, m_textureCoordinateIndices, false);
}

CtbmlMaterialGroup::CtbmlMaterialGroup() : CxmlElement(kTag) {}
CtbmlMaterialGroup::~CtbmlMaterialGroup() = default;
bool CtbmlMaterialGroup::IsDefault() const { return false; }
void CtbmlMaterialGroup::WriteAttributes(CxmlFormatter& formatter) const {
  // Written even when 0, unlike the mesh's own "m", which is left out at 0.
  formatter.WriteUIntAttribute(kAttrM, m_materialId);
  formatter.WriteIntListAttribute(kAttrF, m_faceIndices, true);
}

CtbmlSharpEdge::CtbmlSharpEdge() : CxmlElement(kTag) {}
CtbmlSharpEdge::~CtbmlSharpEdge() = default;
// Uses the same test as WriteAttributes, so an edge that is not default has its "v".
bool CtbmlSharpEdge::IsDefault() const { return m_vertexIndices.empty(); }
void CtbmlSharpEdge::WriteAttributes(CxmlFormatter& formatter) const {
  if (!m_vertexIndices.empty()) formatter.WriteIntListAttribute(kAttrV, m_vertexIndices, false);
}

CtbmlNormal::CtbmlNormal() : CxmlElement(kTag) {}
CtbmlNormal::~CtbmlNormal() = default;
bool CtbmlNormal::IsDefault() const { return false; }
void CtbmlNormal::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteRealAttribute(kAttrX, m_x, kNormalPrecision);
  formatter.WriteRealAttribute(kAttrY, m_y, kNormalPrecision);
  formatter.WriteRealAttribute(kAttrZ, m_z, kNormalPrecision);
}

CtbmlTextureCoordinate::CtbmlTextureCoordinate() : CxmlElement(kTag) {}
CtbmlTextureCoordinate::~CtbmlTextureCoordinate() = default;
bool CtbmlTextureCoordinate::IsDefault() const { return false; }
void CtbmlTextureCoordinate::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteRealAttribute(kAttrU, m_u, kTextureCoordinatePrecision);
  formatter.WriteRealAttribute(kAttrV, m_v, kTextureCoordinatePrecision);
}

CtbmlMesh::CtbmlMesh() : CxmlElement(kTag) {}
CtbmlMesh::~CtbmlMesh() = default;

// Defined here because the header only declares CtbmlVertex, and making one needs the full type.
CtbmlVertex* CtbmlMesh::AddVertex() { return m_vertices.Add(*this); }

bool CtbmlMesh::IsFaceUsable(int faceIndex) const {
  // The face position is 0-based, unlike the numbers inside the face, and must be checked before
  // the pointer below is dereferenced.
  if (faceIndex < 0 || faceIndex >= m_faces.GetCount()) return false;
  const CtbmlFace& face = *m_faces.Get(faceIndex);
  const int corners = face.GetVertexIndexCount();
  // With 8 vertices, the numbers 1 to 8 pass while 0 and 9 fail; subtract 1 before calling
  // GetVertex. A face without corners passes, as it has no number to reject.
  for (int i = 0; i < corners; ++i)
    if (!IsNumberWithin(face.GetVertexIndex(i), GetVertexCount())) return false;
  // A list of another length counts as not in use and is not checked: 4 corners with 3 normal
  // numbers can pass. Code that builds the face must apply the same length test before reading
  // normals, and likewise for texture coordinates.
  if (face.GetNormalIndexCount() == corners)
    for (int i = 0; i < corners; ++i)
      if (!IsNumberWithin(face.GetNormalIndex(i), GetNormalCount())) return false;
  if (face.GetTextureCoordinateIndexCount() == corners)
    for (int i = 0; i < corners; ++i)
      if (!IsNumberWithin(face.GetTextureCoordinateIndex(i), GetTextureCoordinateCount()))
        return false;
  return true;
}

bool CtbmlMesh::IsDefault() const { return false; }

void CtbmlMesh::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_materialId != 0) formatter.WriteUIntAttribute(kAttrM, m_materialId);
}
