// The mesh node's editing entry points, building from other mesh nodes, face triangulation and the
// import of OBJ files.
//
// Each edit makes a mesh editor for the one call and marks the node changed afterwards.
#include <cmath>
#include <unordered_set>
#include <vector>

#include "core/CtbString.h"
#include "geometry/CtbTesselator.h"
#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "scene/CsgMesh.h"
#include "scene/ObjFileMesh.h"

CsgMesh::CsgMesh(const CtbCollection<CsgMesh*>& nodes) : CsgMesh() { MergeNodes(nodes, false); }

void CsgMesh::SplitEdge(CtbEdge* edge, float t) {
  CtbTopoMeshEditor(&mesh_).SplitEdge(edge, t);
  MarkChanged();
}

void CsgMesh::ConnectVertices(CtbVertex* a, CtbVertex* b) {
  CtbTopoMeshEditor(&mesh_).ConnectVertices(a, b);
  MarkChanged();
}

void CsgMesh::ConnectVerticesThrough(CtbVertex* a, CtbVertex* b, const CtbCollection<CtbVect3<double>>& points) {
  CtbCollection<CtbVect3<double>> copy(points);
  CtbTopoMeshEditor(&mesh_).ConnectVerticesThrough(a, b, copy);
  MarkChanged();
}

void CsgMesh::SplitFace(CtbFace* face, CtbVertex* a, CtbVertex* b) {
  CtbTopoMeshEditor(&mesh_).SplitFace(face, a, b, mesh_.Faces(), mesh_.Edges());
  MarkChanged();
}

void CsgMesh::SplitFaceThroughPoints(CtbFace* face, CtbVertex* a, CtbVertex* b,
                                     const CtbCollection<CtbVect3<double>>& points) {
  CtbTopoMeshEditor(&mesh_).SplitFaceThroughPoints(face, a, b, points, mesh_.Faces(), mesh_.Edges(),
                                                    mesh_.Vertices());
  MarkChanged();
}

void CsgMesh::SubdivideFaces(bool flaggedOnly) {
  CtbTopoMeshEditor(&mesh_).SubdivideFaces(flaggedOnly);
  MarkChanged();
}

void CsgMesh::ChamferVertices(const CtbCollection<CtbVertex*>& vertices, double t) {
  CtbTopoMeshEditor(&mesh_).ChamferVertices(vertices, t);
  MarkChanged();
}

void CsgMesh::BevelEdges(const CtbCollection<CtbEdge*>& edges, double t, int levels) {
  CtbTopoMeshEditor(&mesh_).BevelEdges(edges, t, levels);
  MarkChanged();
}

void CsgMesh::ImprintPolygon(const CtbCollection<CtbFace*>& faces,
                             const CtbCollection<CtbVect3<double>>& points) {
  CtbCollection<CtbVect3<double>> pointsCopy(points);
  CtbCollection<CtbFace*> facesCopy(faces);
  CtbTopoMeshEditor(&mesh_).ImprintPolygon(pointsCopy, facesCopy);
  MarkChanged();
}

void CsgMesh::ExtrudeFace(CtbFace* face, double distance) {
  if (face != nullptr) {
    CtbVect3<double> n;
    face->ComputeNormal(n);
    const double length = std::sqrt(n.Dot(n));
    // A face without a normal has no direction to move in; the editor refuses the zero offset.
    const CtbVect3<double> offset = length > 0 ? n * (distance / length) : CtbVect3<double>();
    CtbTopoMeshEditor(&mesh_).ExtrudeFace(face, offset);
  }
  MarkChanged();
}

void CsgMesh::ExtrudeFaces(const CtbCollection<CtbFace*>& faces, double distance) {
  CtbCollection<CtbFace*> copy(faces);
  const CtbVect3<double> alongNormals;
  const int status = CtbTopoMeshEditor(&mesh_).ExtrudeFaces(&copy, &alongNormals, distance);
  if (status == kMeshEditNotConnected) {
    for (CtbFace* face : faces) ExtrudeFace(face, distance);
  }
  MarkChanged();
}

void CsgMesh::ExtrudeFacesAlongPath(const CtbCollection<CtbFace*>& faces,
                                    const CtbCollection<CtbVect3<double>>& path) {
  CtbCollection<CtbFace*> faceCopy(faces);
  CtbCollection<CtbVect3<double>> pathCopy(path);
  CtbTopoMeshEditor(&mesh_).ExtrudeFacesAlongPath(faceCopy, pathCopy);
  MarkChanged();
}

void CsgMesh::JoinEdgeChain(const CtbCollection<CtbEdge*>& chain) {
  // An empty chain is no chain to join.
  if (chain.Count() > 0) {
    CtbCollection<CtbEdge*> copy(chain);
    CtbTopoMeshEditor(&mesh_).JoinEdgeChain(copy);
  }
  MarkChanged();
}

void CsgMesh::MergeFaces(const CtbCollection<CtbFace*>& faces) {
  CtbCollection<CtbFace*> copy(faces);
  CtbTopoMeshEditor(&mesh_).MergeFaces(&copy);
  MarkChanged();
}

void CsgMesh::WeldVertices(CtbVertex* a, CtbVertex* b) {
  CtbCollection<CtbVertex*> first;
  CtbCollection<CtbVertex*> second;
  first.Append(a);
  second.Append(b);
  CtbTopoMeshEditor(&mesh_).WeldLoopsAtMidpoints(first, second);
  MarkChanged();
}

void CsgMesh::FlipAllFaces() {
  CtbTopoMeshEditor(&mesh_).FlipAllFaces();
  MarkChanged();
}

void CsgMesh::UpdateSharpEdges(double thresholdDegrees) {
  const CtbCollection<CtbEdge*> edges(mesh_.Edges());
  for (CtbEdge* edge : edges) edge->UpdateSharpFromAngle(thresholdDegrees);
  MarkChanged();
}

void CsgMesh::MergeNodes(const CtbCollection<CsgMesh*>& nodes, bool intoLocal) {
  // Each node is moved once, however often it is listed; its positions are kept and put back as they
  // were, rather than mapped back through the inverse transform with its rounding.
  std::vector<CsgMesh*> moved;
  std::unordered_set<const CsgMesh*> seen;
  std::vector<std::vector<CtbVect3<double>>> saved;
  // This node listed among the sources is copied first, so the copy does not read what it appends.
  CtbTopoMesh ownCopy;
  bool ownListed = false;
  CtbCollection<CtbTopoMesh*> meshes;
  for (CsgMesh* node : nodes) {
    if (node == nullptr) continue;
    if (node == this) {
      if (!ownListed) {
        ownCopy.CopyFrom(mesh_);
        // Its own coordinates are this node's: into them it needs no move.
        if (!intoLocal) moved.push_back(this);
      }
      ownListed = true;
      meshes.Append(&ownCopy);
      continue;
    }
    meshes.Append(&node->mesh_);
    if (seen.insert(node).second) moved.push_back(node);
  }
  for (CsgMesh* node : moved) {
    CtbTopoMesh& mesh = node == this ? ownCopy : node->mesh_;
    std::vector<CtbVect3<double>> positions;
    positions.reserve(static_cast<size_t>(mesh.GetVertexCount()));
    for (CtbVertex* v : mesh.Vertices()) {
      positions.push_back(v->Position());
      CtbVect3<double> p = node->LocalToWorldPoint(v->Position());
      if (intoLocal) p = WorldToLocalPoint(p);
      v->x = p.x;
      v->y = p.y;
      v->z = p.z;
    }
    saved.push_back(std::move(positions));
  }
  CtbTopoMeshCreator(&mesh_).AppendMeshes(meshes);
  for (size_t k = 0; k < moved.size(); ++k) {
    if (moved[k] == this) continue;
    size_t i = 0;
    for (CtbVertex* v : moved[k]->mesh_.Vertices()) {
      const CtbVect3<double>& p = saved[k][i++];
      v->x = p.x;
      v->y = p.y;
      v->z = p.z;
    }
  }
  MarkChanged();
}

void CsgMesh::AddMeshes(const CtbCollection<CsgMesh*>& nodes) { MergeNodes(nodes, true); }

void CsgMesh::CopyMeshFrom(CsgMesh& other) {
  CtbTopoMesh ownCopy;
  CtbCollection<CtbTopoMesh*> meshes;
  if (&other == this) {
    ownCopy.CopyFrom(mesh_);
    meshes.Append(&ownCopy);
  } else {
    meshes.Append(&other.mesh_);
  }
  CtbTopoMeshCreator(&mesh_).AppendMeshes(meshes);
  if (&other != this) {
    transform_.CopyTransform(other.transform_);
    SetParent(other.GetParent());
  }
  MarkChanged();
}

namespace {

// The triangles of one face, with what each corner carries.
class FaceTesselator : public CtbTesselator2 {
 public:
  // hasUV[k]: corner k has a texture coordinate, its value in the corner's attribute.
  std::vector<bool> hasUV;
};

}  // namespace

bool CsgMesh::TriangulateFace(CtbFace* face) {
  if (face == nullptr || face->firstHalfEdge == nullptr || !mesh_.HasFace(face)) return false;
  ++mesh_.visitStamp;
  FaceTesselator tesselator;
  CtbHalfEdge* first = face->firstHalfEdge;
  CtbHalfEdge* h = first;
  do {
    tesselator.AddVertex(h->vertex->x, h->vertex->y, h->vertex->z);
    TesselatorVertex& corner = tesselator.Vertices().back();
    corner.vertex = h->vertex;
    CtbVect3<double> uv;
    const bool hasUV = h->GetUV(uv);
    tesselator.hasUV.push_back(hasUV);
    corner.attribute[0] = hasUV ? uv.x : 0;
    corner.attribute[1] = hasUV ? uv.y : 0;
    corner.attribute[2] = hasUV ? uv.z : 0;
    h = h->next;
  } while (h != nullptr && h != first);
  const CtbCollection<int> materials = face->GetMaterialIds();
  const uint8_t flag = face->flagA;

  if (!tesselator.Tesselate()) {
    MarkChanged();
    return false;
  }
  mesh_.DetachFace(face);
  for (const TesselatorVertex& corner : tesselator.Vertices()) {
    if (corner.vertex->halfEdge == nullptr) mesh_.RemoveVertexFromList(corner.vertex);
  }
  CtbTopoMeshCreator creator(&mesh_);
  const std::vector<TesselatorVertex>& corners = tesselator.Vertices();
  const auto& triangles = tesselator.Triangles();
  for (auto t = triangles.rbegin(); t != triangles.rend(); ++t) {
    const TesselatorVertex& a = corners[static_cast<size_t>((*t)[0])];
    const TesselatorVertex& b = corners[static_cast<size_t>((*t)[1])];
    const TesselatorVertex& c = corners[static_cast<size_t>((*t)[2])];
    // A triangle takes texture coordinates when all three of its corners had one; a corner whose
    // coordinate happens to be (0, 0, 0) has one as much as any other.
    const bool withUVs = tesselator.hasUV[static_cast<size_t>((*t)[0])] &&
                         tesselator.hasUV[static_cast<size_t>((*t)[1])] &&
                         tesselator.hasUV[static_cast<size_t>((*t)[2])];
    auto uvOf = [](const TesselatorVertex& v) {
      return CtbVect3<double>(v.attribute[0], v.attribute[1], v.attribute[2]);
    };
    CtbFace* made = withUVs ? creator.MakeTriangleWithUVs(a.vertex, uvOf(a), b.vertex, uvOf(b), c.vertex, uvOf(c))
                            : creator.MakeTriangle(a.vertex, b.vertex, c.vertex);
    if (made == nullptr) continue;
    for (int id : materials) made->AddMaterial(id);
    if (mesh_.HasFace(made)) mesh_.SetFaceFlagAOf(made, flag);
  }
  MarkChanged();
  return true;
}

bool CsgMesh::ImportObj(const CtbString& path) {
  ObjFileMesh file;
  if (!ObjFileReadMesh(file, path)) return false;
  std::vector<CtbVertex*> vertices;
  vertices.reserve(file.positions.size());
  for (const CtbVect3<double>& p : file.positions) vertices.push_back(new CtbVertex(p.x, p.y, p.z));
  CtbTopoMeshCreator creator(&mesh_);
  for (const std::array<int, 3>& t : file.triangles) {
    // The reader keeps only corners within its positions; the check stays here as well, since the
    // numbers index the table below.
    bool inside = true;
    for (int corner : t) inside = inside && corner >= 0 && static_cast<size_t>(corner) < vertices.size();
    if (!inside) continue;
    CtbCollection<CtbVertex*> loop;
    for (int corner : t) loop.Append(vertices[static_cast<size_t>(corner)]);
    creator.MakeFace(loop);
  }
  // Positions that no triangle took never joined the mesh.
  for (CtbVertex* v : vertices) {
    if (v->halfEdge == nullptr) {
      v->FreeStorage();
      delete v;
    }
  }
  MarkChanged();
  return true;
}
