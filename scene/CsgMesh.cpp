/*
 * Wraps an editable half-edge mesh as a scene node: it reads and writes the mesh as markup,
 * answers geometric and selection queries, and passes edits to the mesh. The drawers and the
 * select buffer are caches that point into the mesh's elements, so edits that add or remove
 * elements go through MarkChanged, which empties them. Flag A on vertices, edges and faces is the
 * selection, and flagged faces have a drawer of their own. Neighbourhood queries share the faces'
 * mark field and the mesh's visit stamp, and must leave the marks at the stamp when done.
 */
#include "scene/CsgMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "markup/CtbmlMesh.h"
#include "markup/CtbmlVertex.h"
#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshQueries.h"

namespace {

// Corner normals are numbered to this many decimals when written.
constexpr double kNormalRounding = 1000.0;

// The numbers of the markup's lists as read: a face's corners and the records they name.
struct MarkupTables {
  // Vertex number - 1 -> vertex; fresh copies made for refused faces are appended.
  std::vector<CtbVertex*> vertices;
  // The 1-based number each vertex stands for.
  std::unordered_map<const CtbVertex*, int> numbers;
  // Texture coordinate number - 1 -> record. The mesh takes each record as it is read, so these
  // pointers are borrowed, unlike vertices, which join only through a face.
  std::vector<CtbUV*> uvs;
};

// The new vertex belongs to the tables until a face takes it; BuildFromMarkup frees those still
// without a half-edge at the end. Every vertex made for the markup must come through here, or it
// would have no number for sorting and corner matching.
CtbVertex* NewNumberedVertex(MarkupTables& tables, double x, double y, double z, int number) {
  CtbVertex* v = new CtbVertex(x, y, z);
  tables.vertices.push_back(v);
  tables.numbers[v] = number;
  return v;
}

// The same half-edges from the face's corner 0, the one before its first half-edge: corner 0 points
// to the loop's first vertex as it was given to the creator, so a face is written as it was read.
std::vector<CtbHalfEdge*> CornersOf(const CtbFace* face) {
  std::vector<CtbHalfEdge*> loop = LoopOf(face);
  // Moves the last half-edge to the front: a loop h0, h1, h2 becomes h2, h0, h1.
  if (loop.size() > 1) std::rotate(loop.begin(), loop.end() - 1, loop.end());
  return loop;
}

// Keyed by the rounded normal's text, as equal normals after rounding share one "N".
class NormalNumbering {
 public:
  // Returns the 1-based number of the normal, adding it on first sight. The text key hides the
  // tiny binary differences that remain after rounding.
  int NumberOf(CtbVect3<double> n) {
    const double length = std::sqrt(n.Dot(n));
    // A corner whose faces' normals cancel has no direction; it is written as the zero normal
    // rather than as a division by zero.
    n = length > 0 ? n / length : CtbVect3<double>();
    const CtbVect3<double> rounded(Round(n.x), Round(n.y), Round(n.z));
    std::ostringstream key;
    key << rounded.x << '_' << rounded.y << '_' << rounded.z;
    const auto found = numbers_.find(key.str());
    if (found != numbers_.end()) return found->second;
    normals_.push_back(rounded);
    const int number = static_cast<int>(normals_.size());
    numbers_.emplace(key.str(), number);
    return number;
  }
  const std::vector<CtbVect3<double>>& Normals() const { return normals_; }

 private:
  // Rounds to the nearest thousandth, halves upward: 0.70711 becomes floor(707.11 + 0.5) * 0.001 =
  // 0.707, and -0.70711 becomes -0.707. A tiny negative value ends as plain 0, so it does not get
  // a "-0" key beside "0".
  static double Round(double c) { return std::floor(kNormalRounding * c + 0.5) * 0.001; }

  // Text key to 1-based number; number n is the normal at index n - 1 of the list below.
  std::map<std::string, int> numbers_;
  std::vector<CtbVect3<double>> normals_;
};

}  // namespace

CsgMesh::CsgMesh() { SetName(CtbString("Mesh")); }

CsgMesh::~CsgMesh() {
  // The drawers point into the mesh; they go first, then the mesh frees its elements.
  smoothDrawer_.Reset();
  lineDrawer_.Reset();
  mesh_.DeleteElements();
  mesh_.ClearLists();
}

void CsgMesh::CopyFrom(const CsgMesh& other) {
  // Copying onto itself would free the elements before they are read.
  if (this == &other) return;
  CsgTransformed::operator=(other);
  mesh_.DeleteElements();
  mesh_.ClearLists();
  // Copying rebuilds the source's texture-coordinate list, bookkeeping that leaves its geometry as
  // it was.
  mesh_.CopyFrom(const_cast<CtbTopoMesh&>(other.mesh_));
  keepCache_ = other.keepCache_;
  meshAuxiliaryFlag_ = other.meshAuxiliaryFlag_;
  geometryDirty_ = other.geometryDirty_;
  MarkChanged();
}

// The copy is newly allocated and belongs to the caller.
CtbEntity* CsgMesh::Clone() const {
  CsgMesh* copy = new CsgMesh();
  copy->CopyFrom(*this);
  return copy;
}

// Empties the mesh only; the node's transform and children stay as they are.
void CsgMesh::Clear() {
  mesh_.DeleteElements();
  mesh_.ClearLists();
  meshAuxiliaryFlag_ = true;
  MarkChanged();
}

// The argument is ignored: any value drops the caches in full.
void CsgMesh::Changed(int) {
  smoothDrawer_.Reset();
  lineDrawer_.Reset();
  selectBuffer_.Reset();
  MarkChanged();
}

// Must run after the mesh has reached its new state, because the last step walks the face list to
// refill the drawer of selected faces. Calling it while faces are half removed would put dead
// pointers in that drawer.
void CsgMesh::MarkChanged() {
  geometryDirty_ = true;
  changedSinceQuery_ = true;
  smoothDrawer_.Reset();
  defaultMaterialDrawer_.Reset();
  flagBFaceDrawer_.Reset();
  lineDrawer_.Reset();
  selectBuffer_.Reset();
  RebuildFlagADrawer();
}

void CsgMesh::RebuildFlagADrawer() {
  flagAFaceDrawer_.Reset();
  CtbCollection<CtbFace*> flagged;
  CollectSelectedFaces(flagged);
  for (CtbFace* face : flagged) flagAFaceDrawer_.AddFace(face);
}

// Reading the flag clears it, so only the first caller after a change sees true. The
// geometry-dirty flag is separate and stays set.
bool CsgMesh::TakeChanged() {
  const bool changed = changedSinceQuery_;
  changedSinceQuery_ = false;
  return changed;
}

void CsgMesh::SetKeepCache(bool keep) {
  keepCache_ = keep;
  Changed(-1);
}

// Adds the element's content to whatever the mesh already holds. Vertices and texture coordinates
// come first, then faces, then sharp edges derived from corner normals, sharp edges listed
// outright, and material ids. False is returned only for a null element; a face that cannot be
// made is skipped and the rest is still read.
bool CsgMesh::BuildFromMarkup(const CtbmlMesh* element, int materialIdBase) {
  if (element == nullptr) return false;
  MarkupTables tables;
  // The faces enter their vertices into the mesh as they use them; those of this element are put
  // back into the element's order afterwards, so that the mesh is written as it was read.
  const int verticesBefore = mesh_.GetVertexCount();
  const int vertexCount = element->GetVertexCount();
  tables.vertices.reserve(static_cast<size_t>(vertexCount));
  for (int i = 0; i < vertexCount; ++i) {
    const CtbmlVertex* v = element->GetVertex(i);
    NewNumberedVertex(tables, v->GetX(), v->GetY(), v->GetZ(), i + 1);
  }
  for (int i = 0; i < element->GetTextureCoordinateCount(); ++i) {
    const CtbmlTextureCoordinate* tc = element->GetTextureCoordinate(i);
    CtbUV* uv = new CtbUV(CtbVect3<double>(tc->GetU(), tc->GetV(), 1));
    mesh_.AddUV(uv);
    tables.uvs.push_back(uv);
  }

  CtbTopoMeshCreator creator(&mesh_);
  std::vector<CtbFace*> made;
  std::unordered_map<const CtbHalfEdge*, int> normalNumbers;
  for (int f = 0; f < element->GetFaceCount(); ++f) {
    // Numbers outside their lists come from a damaged or hostile file: the face is dropped.
    if (!element->IsFaceUsable(f)) continue;
    const CtbmlFace& markupFace = *element->GetFace(f);
    const int corners = markupFace.GetVertexIndexCount();
    // Texture coordinates count only when there is exactly one per corner; otherwise the face is
    // made without any.
    const bool withUVs = markupFace.GetTextureCoordinateIndexCount() == corners;
    CtbCollection<CtbVertex*> loop;
    CtbCollection<CtbUV*> uvs;
    for (int k = 0; k < corners; ++k) {
      // Markup numbers start at 1. They are not checked again here, so the IsFaceUsable test above
      // has to come first.
      loop.Append(tables.vertices[static_cast<size_t>(markupFace.GetVertexIndex(k) - 1)]);
      if (withUVs) uvs.Append(tables.uvs[static_cast<size_t>(markupFace.GetTextureCoordinateIndex(k) - 1)]);
    }
    CtbFace* face = withUVs ? creator.MakeFaceWithUVs(loop, uvs) : creator.MakeFace(loop);
    if (face == nullptr) {
      // A side already taken (as by a repeated face): try once more on fresh copies of the corners,
      // so the face stands apart from its neighbours instead of being lost.
      CtbCollection<CtbVertex*> fresh;
      for (int k = 0; k < corners; ++k) {
        const CtbVertex* original = loop.GetAt(k);
        // A copy keeps the number of its original, so the corner search below and the final sort
        // treat both as the same markup vertex.
        fresh.Append(NewNumberedVertex(tables, original->x, original->y, original->z, tables.numbers[original]));
      }
      face = withUVs ? creator.MakeFaceWithUVs(fresh, uvs) : creator.MakeFace(fresh);
      if (face == nullptr) continue;
    }
    made.push_back(face);

    // The normal vectors themselves are not read. Only their numbers are kept, one for each
    // half-edge, to find out later where neighbouring faces disagree.
    if (markupFace.GetNormalIndexCount() == corners) {
      // Corner 0 of the markup is the half-edge that points to the vertex numbered v[0].
      const std::vector<CtbHalfEdge*> ring = LoopOf(face);
      const int first = markupFace.GetVertexIndex(0);
      CtbHalfEdge* start = face->firstHalfEdge;
      // Walks backwards from the first half-edge and compares numbers, not pointers, so that it
      // also works on fresh copies. The step limit ends the walk after one round if the number is
      // not found.
      for (size_t step = 0; step < ring.size() && start != nullptr && tables.numbers[start->vertex] != first; ++step) {
        start = start->previous;
      }
      if (start != nullptr && tables.numbers[start->vertex] == first) {
        CtbHalfEdge* h = start;
        for (int k = 0; k < corners && h != nullptr; ++k, h = h->next) normalNumbers[h] = markupFace.GetNormalIndex(k);
      }
    }
  }

  if (!normalNumbers.empty()) {
    auto recorded = [&normalNumbers](const CtbHalfEdge* h, int& number) {
      const auto found = normalNumbers.find(h);
      if (h == nullptr || found == normalNumbers.end()) return false;
      number = found->second;
      return true;
    };
    for (CtbEdge* edge : mesh_.Edges()) {
      CtbHalfEdge* h = edge->halfEdge;
      // An edge with a face on one side only has nothing to compare with.
      if (h == nullptr || h->twin == nullptr) continue;
      CtbHalfEdge* t = h->twin;
      int a = 0;
      int b = 0;
      // Both t and h->previous point to the vertex where h starts, one in each face. Different
      // normal numbers there mean the shading breaks across the edge, so it is sharp. Numbers 4
      // and 4 at this end but 4 and 7 at the other still make it sharp through the second test,
      // which compares h with t->previous at the vertex where h ends.
      if (!recorded(t, a) || !recorded(h->previous, b)) continue;
      if (a != b) {
        edge->sharp = 1;
      } else if (recorded(h, a) && recorded(t->previous, b) && a != b) {
        edge->sharp = 1;
      }
    }
  }

  for (int s = 0; s < element->GetSharpEdgeCount(); ++s) {
    const CtbmlSharpEdge& chain = *element->GetSharpEdge(s);
    // The list is a chain, not pairs: 3, 5, 9 marks the edges 3-5 and 5-9. A number out of range
    // skips just the pairs it is in, and a pair with no edge between its vertices is passed over.
    for (int k = 0; k + 1 < chain.GetVertexIndexCount(); ++k) {
      const int a = chain.GetVertexIndex(k);
      const int b = chain.GetVertexIndex(k + 1);
      if (!CtbmlMesh::IsNumberWithin(a, vertexCount) || !CtbmlMesh::IsNumberWithin(b, vertexCount)) continue;
      CtbEdge* edge = mesh_.FindEdge(tables.vertices[static_cast<size_t>(a - 1)],
                                     tables.vertices[static_cast<size_t>(b - 1)]);
      if (edge != nullptr) edge->sharp = 1;
    }
  }

  const int madeCount = static_cast<int>(made.size());
  for (int g = 0; g < element->GetMaterialGroupCount(); ++g) {
    const CtbmlMaterialGroup& group = *element->GetMaterialGroup(g);
    // Wrapping addition: a hostile "m" must not overflow a signed sum.
    const int id = static_cast<int>(static_cast<uint32_t>(materialIdBase) + group.GetMaterialId());
    for (int k = 0; k < group.GetFaceIndexCount(); ++k) {
      const int number = group.GetFaceIndex(k);
      // A face may be named by several groups and then receives an id from each.
      if (CtbmlMesh::IsNumberWithin(number, madeCount)) made[static_cast<size_t>(number - 1)]->AddMaterial(id);
    }
  }

  {
    CtbCollection<CtbVertex*>& list = mesh_.Vertices();
    std::vector<CtbVertex*> ordered(list.begin(), list.end());
    // Vertices present before the call keep their places, as sorting starts after them. A fresh
    // copy has the same number as its original, and the stable sort leaves the two in the order in
    // which they entered the mesh.
    std::stable_sort(ordered.begin() + verticesBefore, ordered.end(),
                     [&tables](const CtbVertex* a, const CtbVertex* b) { return tables.numbers[a] < tables.numbers[b]; });
    list.Clear();
    for (CtbVertex* v : ordered) list.Append(v);
  }

  // Vertices that no face took never joined the mesh; they are released here.
  for (CtbVertex* v : tables.vertices) {
    if (v->halfEdge == nullptr) {
      v->FreeStorage();
      delete v;
    }
  }
  mesh_.ResetMarks();
  MarkChanged();
  return true;
}

// Vertices and texture coordinates are written first because the faces refer to their numbers.
// Normals are numbered while the faces are written and follow them. If an element cannot be added,
// the result is false and the markup keeps what was written so far, so the caller should discard
// it.
bool CsgMesh::WriteToMarkup(const MarkupRecord& record) {
  CtbmlMesh* element = record.element;
  if (element == nullptr) return false;
  // The numbers are later read back through the faces' records, so the list has to be current: a
  // record absent from it would keep an old stamp.
  mesh_.RebuildUVList();
  try {
    std::unordered_map<const CtbVertex*, int> vertexNumbers;
    int number = 0;
    for (CtbVertex* v : mesh_.Vertices()) {
      vertexNumbers[v] = ++number;
      CtbmlVertex* out = element->AddVertex();
      if (out == nullptr) throw std::bad_alloc();
      out->SetX(v->x);
      out->SetY(v->y);
      out->SetZ(v->z);
    }
    number = 0;
    for (CtbUV* uv : mesh_.UVs()) {
      // The record's stamp serves as its 1-based number until ResetMarks, which both exits call.
      uv->SetStamp(++number);
      CtbmlTextureCoordinate* out = element->AddTextureCoordinate();
      if (out == nullptr) throw std::bad_alloc();
      out->SetU(uv->Value().x);
      out->SetV(uv->Value().y);
    }

    NormalNumbering normals;
    for (CtbFace* face : mesh_.Faces()) {
      CtbmlFace* out = element->AddFace();
      if (out == nullptr) throw std::bad_alloc();
      const std::vector<CtbHalfEdge*> loop = CornersOf(face);
      bool everyCornerHasUV = !loop.empty();
      for (CtbHalfEdge* h : loop) {
        out->AddVertexIndex(vertexNumbers[h->vertex]);
        if (record.writeNormals) {
          CtbVect3<double> n;
          h->vertex->ComputeCornerNormal(n, face);
          out->AddNormalIndex(normals.NumberOf(n));
        }
        if (h->GetUVRecord() == nullptr) everyCornerHasUV = false;
      }
      // All corners or none: BuildFromMarkup ignores texture coordinates whose count differs from
      // the corner count, so a partial list would be lost on reading.
      if (everyCornerHasUV) {
        for (CtbHalfEdge* h : loop) out->AddTextureCoordinateIndex(h->GetUVRecord()->GetStamp());
      }
    }
    for (const CtbVect3<double>& n : normals.Normals()) {
      CtbmlNormal* out = element->AddNormal();
      if (out == nullptr) throw std::bad_alloc();
      out->SetX(n.x);
      out->SetY(n.y);
      out->SetZ(n.z);
    }

    if (record.writeMaterialGroups) {
      std::map<int, CtbmlMaterialGroup*> groups;
      // Makes a group when its id first turns up, so groups appear in the order of first use and
      // no empty one is written.
      auto groupOf = [&groups, element](int id) {
        auto found = groups.find(id);
        if (found != groups.end()) return found->second;
        CtbmlMaterialGroup* group = element->AddMaterialGroup();
        if (group == nullptr) throw std::bad_alloc();
        group->SetMaterialId(static_cast<uint32_t>(id));
        groups.emplace(id, group);
        return group;
      };
      int faceNumber = 0;
      for (CtbFace* face : mesh_.Faces()) {
        ++faceNumber;
        const CtbCollection<int> ids = face->GetMaterialIds();
        if (ids.Count() == 0) {
          // A face without a material goes to the default group only if that id is positive;
          // otherwise no group mentions it.
          if (record.defaultMaterialId > 0) groupOf(record.defaultMaterialId)->AddFaceIndex(faceNumber);
          continue;
        }
        for (int id : ids) groupOf(id)->AddFaceIndex(faceNumber);
      }
    }
  } catch (const std::bad_alloc&) {
    mesh_.ResetMarks();
    return false;
  }
  mesh_.ResetMarks();
  return true;
}

// Returns the length of the whole list after the call, so pass an empty list to read it as the
// number of matches.
int CsgMesh::CollectFacesWithMaterial(int materialId, CtbCollection<CtbFace*>& faces) {
  mesh_.CollectFacesWithMaterial(materialId, faces);
  return faces.Count();
}

// True even while the mesh has no elements.
bool CsgMesh::HasGeometry() const { return true; }

// The result is a centre with full side lengths: x from 2 to 6 gives centre 4 and size 4. Without
// vertices the box stays as default-constructed, before any children are added.
CtbBoundingBox CsgMesh::GetBoundingBox(bool includeChildren) {
  CtbBoundingBox box;
  const CtbCollection<CtbVertex*> vertices(mesh_.Vertices());
  if (vertices.Count() > 0) {
    // The box starts at the first vertex, so a mesh away from the origin is not stretched to it.
    CtbVect3<double> low = vertices.GetAt(0)->Position();
    CtbVect3<double> high = low;
    for (const CtbVertex* v : vertices) {
      for (int axis = 0; axis < 3; ++axis) {
        const double c = v->Position()[axis];
        if (c < low[axis]) low[axis] = c;
        if (c > high[axis]) high[axis] = c;
      }
    }
    const CtbVect3<double> size = high - low;
    box = CtbBoundingBox((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2, std::fabs(size.x),
                         std::fabs(size.y), std::fabs(size.z));
  }
  if (includeChildren) box.Extend(CsgGroup::GetBoundingBox(true));
  return box;
}

// What the target receives is a closed box of six quads around this mesh and its children, not a
// copy of the mesh's faces.
void CsgMesh::CopyGeometryTo(CtbTopoMesh& target) {
  const CtbBoundingBox box = GetBoundingBox(true);
  const CtbVect3<double> half(box.size.x / 2, box.size.y / 2, box.size.z / 2);
  const CtbVect3<double>& c = box.centre;
  CtbTopoMeshCreator creator(&target);
  CtbVertex* corners[8];
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the side on each axis: 1 for x, 2 for y, 4 for z. Corner 5 (1 + 4) is
    // at +x, -y, +z.
    corners[i] = new CtbVertex(c.x + ((i & 1) ? half.x : -half.x), c.y + ((i & 2) ? half.y : -half.y),
                               c.z + ((i & 4) ? half.z : -half.z));
  }
  // Each side counter-clockwise seen from outside, so the normals point out.
  static const int kSides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& side : kSides) {
    CtbCollection<CtbVertex*> loop;
    for (int corner : side) loop.Append(corners[corner]);
    creator.MakeFace(loop);
  }
  for (CtbVertex* v : corners) {
    // A corner that no face took is still owned here and has to be freed; the others now belong to
    // the target.
    if (v->halfEdge == nullptr) {
      v->FreeStorage();
      delete v;
    }
  }
}

double CsgMesh::GetSurfaceArea() const {
  double area = 0;
  for (const CtbFace* face : mesh_.Faces()) area += face->ComputeArea();
  return area;
}

// Dividing by the squared scale means that applying the scale to the result, as to any vector,
// gives n / s, the direction perpendicular to the scaled surface. With scale (2, 1, 1), (0.6, 0.8,
// 0) becomes (0.15, 0.8, 0) before normalizing, and scaling that gives (0.3, 0.8, 0). No scale
// component may be zero.
CtbVect3<double> CsgMesh::ScaleNormal(const CtbVect3<double>& n) const {
  const CtbVect3<double>& s = transform_.GetScale();
  CtbVect3<double> scaled(n.x / s.x / s.x, n.y / s.y / s.y, n.z / s.z / s.z);
  const double length = std::sqrt(scaled.Dot(scaled));
  return length > 0 ? scaled / length : scaled;
}

bool CsgMesh::GetFaceNormalScaled(const CtbFace* face, CtbVect3<double>& out) const {
  if (face == nullptr) return false;
  CtbVect3<double> n;
  face->ComputeNormal(n);
  out = ScaleNormal(n);
  return true;
}

// Adds the normals of the selected faces and scales their direction. Returns the number of
// selected faces; with none, or when the normals cancel exactly, the vector is zero.
int CsgMesh::GetSelectionNormalScaled(CtbVect3<double>& out) const {
  CtbVect3<double> sum;
  int count = 0;
  for (const CtbFace* face : mesh_.Faces()) {
    if (face->flagA == 0) continue;
    CtbVect3<double> n;
    face->ComputeNormal(n);
    sum = sum + n;
    ++count;
  }
  const double length = std::sqrt(sum.Dot(sum));
  out = ScaleNormal(length > 0 ? sum / length : sum);
  return count;
}

// Appends the faces of the set that have a neighbour outside it. For a 3 by 3 block inside a
// larger grid these are the eight outer faces, not the middle one. An open rim of the mesh does
// not count, as there is no neighbour there.
void CsgMesh::CollectBorderFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbFace*>& out) {
  // The value just above the stamp marks membership. This works only while no other face carries
  // it, which is why the marks go back to the stamp at the end.
  const int32_t inside = mesh_.visitStamp + 1;
  for (CtbFace* face : faces) face->mark = inside;
  for (CtbFace* face : faces) {
    CtbCollection<CtbFace*> neighbours;
    face->CollectNeighbourFaces(neighbours);
    for (const CtbFace* neighbour : neighbours) {
      if (neighbour->mark != inside) {
        out.Append(face);
        break;
      }
    }
  }
  for (CtbFace* face : faces) face->mark = mesh_.visitStamp;
}

// Appends the faces outside the set that touch it. Do not pass the same collection twice: the list
// would grow while it is being walked.
void CsgMesh::CollectRingFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbFace*>& out) {
  const int32_t inside = mesh_.visitStamp + 1;
  for (CtbFace* face : faces) face->mark = inside;
  const int firstFound = out.Count();
  for (CtbFace* face : faces) {
    CtbCollection<CtbFace*> neighbours;
    face->CollectNeighbourFaces(neighbours);
    for (CtbFace* neighbour : neighbours) {
      if (neighbour->mark == inside) continue;
      // Marking a found face as inside keeps it from being added again through another neighbour.
      neighbour->mark = inside;
      out.Append(neighbour);
    }
  }
  for (CtbFace* face : faces) face->mark = mesh_.visitStamp;
  // The found faces were marked too; left so, the next query would take them for members of its
  // set. Entries already in the list before the call are not touched.
  for (int i = firstFound; i < out.Count(); ++i) out.GetAt(i)->mark = mesh_.visitStamp;
}

// Lists each id once, with 0 standing for faces that have no material.
void CsgMesh::RebuildMaterialIds() {
  materialIds_.Clear();
  for (const CtbFace* face : mesh_.Faces()) {
    const CtbCollection<int> ids = face->GetMaterialIds();
    if (ids.Count() == 0) {
      if (!materialIds_.Find(0)) materialIds_.Append(0);
      continue;
    }
    for (int id : ids) {
      if (!materialIds_.Find(id)) materialIds_.Append(id);
    }
  }
}

// Answers from the list of the last RebuildMaterialIds, which MarkChanged does not refresh;
// rebuild after faces or their materials change. The search moves the list's own cursor.
bool CsgMesh::HasMaterialId(int id) {
  for (materialIds_.Rewind(); materialIds_.IsValid(); materialIds_.Next()) {
    if (*materialIds_.Current() == id) return true;
  }
  return false;
}

CtbFace* CsgMesh::MakeFace(CtbCollection<CtbVertex*>& loop) {
  MarkChanged();
  CtbTopoMeshCreator creator(&mesh_);
  return creator.MakeFace(loop);
}

// The vertex and edge flag setters change the mesh's flags only: they neither mark the mesh as
// changed nor touch a drawer.
void CsgMesh::SetVertexFlagA(int index, bool value) { mesh_.SetVertexFlagA(index, value ? 1 : 0); }

void CsgMesh::SetVertexFlagB(int index, bool value) { mesh_.SetVertexFlagB(index, value ? 1 : 0); }

void CsgMesh::SetEdgeFlagA(int index, bool value) { mesh_.SetEdgeFlagA(index, value ? 1 : 0); }

void CsgMesh::SetEdgeFlagB(int index, bool value) { mesh_.SetEdgeFlagB(index, value ? 1 : 0); }

void CsgMesh::ToggleVertexFlagA(int index) { mesh_.ToggleVertexFlagA(index); }

void CsgMesh::ToggleEdgeFlagA(int index) { mesh_.ToggleEdgeFlagA(index); }

void CsgMesh::ToggleFaceFlagA(int index) { mesh_.ToggleFaceFlagA(index); }

void CsgMesh::SetFaceFlagA(int index, bool value) {
  if (index < 0 || index >= mesh_.GetFaceCount()) return;
  CtbFace* face = mesh_.GetFace(index);
  // An unchanged flag ends here, so a selected face is not added to the drawer a second time.
  if (face == nullptr || (face->flagA != 0) == value) return;
  // The mesh carries the flag to the face's edges and corners.
  mesh_.SetFaceFlagA(index, value ? 1 : 0);
  if (value) {
    flagAFaceDrawer_.AddFace(face);
  } else {
    // Faces are only ever added to the drawer one by one, so taking one out means filling it again
    // from the flags, a walk over all faces.
    RebuildFlagADrawer();
  }
}

void CsgMesh::SetFaceFlagB(int index, bool value) {
  if (index < 0 || index >= mesh_.GetFaceCount()) return;
  CtbFace* face = mesh_.GetFace(index);
  if (face == nullptr) return;
  mesh_.SetFaceFlagB(index, value ? 1 : 0);
  if (value) {
    flagBFaceDrawer_.AddFace(face);
    return;
  }
  flagBFaceDrawer_.Reset();
  const CtbCollection<CtbFace*> faces(mesh_.Faces());
  for (CtbFace* f : faces) {
    if (f->flagB != 0) flagBFaceDrawer_.AddFace(f);
  }
}

void CsgMesh::ClearFlagsA() {
  mesh_.ClearFlagsA();
  RebuildFlagADrawer();
}

bool CsgMesh::HasSelectedVertices() const {
  for (const CtbVertex* v : mesh_.Vertices()) {
    if (v->flagA != 0) return true;
  }
  return false;
}

bool CsgMesh::HasSelectedEdges() const {
  for (const CtbEdge* e : mesh_.Edges()) {
    if (e->flagA != 0) return true;
  }
  return false;
}

bool CsgMesh::HasSelectedFaces() const {
  for (const CtbFace* f : mesh_.Faces()) {
    if (f->flagA != 0) return true;
  }
  return false;
}

// The collecting methods append in mesh order and do not empty the list first.
void CsgMesh::CollectSelectedVertices(CtbCollection<CtbVertex*>& out) const {
  for (CtbVertex* v : mesh_.Vertices()) {
    if (v->flagA != 0) out.Append(v);
  }
}

void CsgMesh::CollectSelectedVertexIndices(CtbCollection<int>& out) const {
  int index = 0;
  for (const CtbVertex* v : mesh_.Vertices()) {
    // Indices are positions in the vertex list from 0, with unselected vertices counted: if only
    // the second and third are selected, the result is 1, 2. They go stale when the list changes.
    if (v->flagA != 0) out.Append(index);
    ++index;
  }
}

void CsgMesh::CollectSelectedEdges(CtbCollection<CtbEdge*>& out) const {
  for (CtbEdge* e : mesh_.Edges()) {
    if (e->flagA != 0) out.Append(e);
  }
}

void CsgMesh::CollectSelectedFaces(CtbCollection<CtbFace*>& out) const {
  for (CtbFace* f : mesh_.Faces()) {
    if (f->flagA != 0) out.Append(f);
  }
}

bool CsgMesh::DeleteVertex(CtbVertex* vertex) {
  if (vertex == nullptr) return false;
  // Raising the stamp first makes marks left at the old value by earlier queries count as
  // unvisited.
  ++mesh_.visitStamp;
  const bool deleted = mesh_.DeleteVertex(vertex);
  // Runs even when the deletion is refused, and after it, so that the drawers are refilled from
  // the remaining faces and drop pointers to removed ones.
  MarkChanged();
  return deleted;
}

bool CsgMesh::DeleteEdge(CtbEdge* edge) {
  if (edge == nullptr) return false;
  ++mesh_.visitStamp;
  const bool deleted = mesh_.DeleteEdge(edge);
  MarkChanged();
  return deleted;
}

bool CsgMesh::DeleteFace(CtbFace* face) {
  if (face == nullptr) return false;
  ++mesh_.visitStamp;
  const bool deleted = mesh_.DeleteFace(face);
  MarkChanged();
  return deleted;
}

void CsgMesh::CollectVerticesOfFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbVertex*>& out) {
  mesh_.CollectVerticesOfFaces(faces, out);
}

void CsgMesh::CollectEdgesOfFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbEdge*>& out) {
  mesh_.CollectEdgesOfFaces(faces, out);
}

void CsgMesh::CollectVerticesOfEdges(const CtbCollection<CtbEdge*>& edges, CtbCollection<CtbVertex*>& out) {
  mesh_.CollectVerticesOfEdges(edges, out);
}

void CsgMesh::CollectVerticesOfSelectedFaces(CtbCollection<CtbVertex*>& out) { mesh_.CollectVerticesOfFlaggedFaces(out); }

void CsgMesh::CollectVerticesOfSelectedEdges(CtbCollection<CtbVertex*>& out) { mesh_.CollectVerticesOfFlaggedEdges(out); }

void CsgMesh::CollectVertexIndicesOfSelectedFaces(CtbCollection<int>& out) {
  mesh_.CollectVertexIndicesOfFlaggedFaces(out);
}

void CsgMesh::CollectVertexIndicesOfSelectedEdges(CtbCollection<int>& out) {
  mesh_.CollectVertexIndicesOfFlaggedEdges(out);
}

// Unlike GetSelectionNormalScaled, this and the vertex variant return the mesh's own normal
// without correcting it for the node's scale.
int CsgMesh::GetSelectedEdgesNormal(CtbVect3<double>& out) { return mesh_.AverageNormalOfFlaggedEdges(out); }

int CsgMesh::GetSelectedVerticesNormal(CtbVect3<double>& out) { return mesh_.AverageNormalOfFlaggedVertices(out); }

// The search works on the mesh's own coordinates, since the node's scale is not passed on.
void CsgMesh::GrowFacesFromFace(CtbFace* seed, double tolerance, CtbCollection<CtbFace*>& out) {
  mesh_.SelectSmoothRegion(seed, tolerance, out);
}

void CsgMesh::CollectRegionFaces(CtbFace* seed, int percent, double angleDegrees, CtbCollection<CtbFace*>& out) {
  mesh_.SelectDiscRegion(seed, percent, angleDegrees, out);
}
