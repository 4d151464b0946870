#pragma once
// Consistency checks of a half-edge mesh, shared by the mesh and scene tests.
//
// CheckMeshInvariants answers an empty text for a consistent mesh, else one line per problem found:
//   - pairing: every edge of the mesh has two half-edges that are each other's twin and name the edge;
//   - open sides: a half-edge without a face has neither next nor previous;
//   - face loops: following next from each face's first half-edge returns to it after as many steps
//     as the face has corners, every half-edge on the way names the face, previous undoes next, and
//     each next starts where the half-edge before it ends; a half-edge naming a face lies on its loop;
//   - vertex rings: each vertex lists exactly the half-edges pointing to it, its recorded half-edge is
//     one of them, and it is in the mesh; with kManifold, turning round a vertex whose sides all have
//     faces closes after visiting every one of its half-edges.
// EulerCharacteristic is V - E + F of the mesh's collections.
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbRecordPool.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"

namespace mesh_test {

enum class Shape { kAny, kManifold };

inline std::string CheckMeshInvariants(const CtbTopoMesh& mesh, Shape shape = Shape::kAny) {
  std::ostringstream problems;
  std::map<const CtbVertex*, int> vertexIndex;
  int index = 0;
  for (const CtbVertex* v : mesh.Vertices()) {
    if (!vertexIndex.emplace(v, index++).second) problems << "vertex " << index - 1 << " listed twice\n";
  }
  std::set<const CtbFace*> faces(mesh.Faces().begin(), mesh.Faces().end());
  if (static_cast<int>(faces.size()) != mesh.GetFaceCount()) problems << "a face is listed twice\n";

  // Pairing and open sides; gathers every half-edge by the vertex it points to.
  std::map<const CtbVertex*, std::multiset<const CtbHalfEdge*>> pointingTo;
  std::set<const CtbHalfEdge*> halfEdges;
  index = 0;
  for (const CtbEdge* e : mesh.Edges()) {
    const int edge = index++;
    const CtbHalfEdge* h = e->halfEdge;
    if (h == nullptr || h->twin == nullptr) {
      problems << "edge " << edge << " lacks a half-edge\n";
      continue;
    }
    if (h->twin->twin != h) problems << "edge " << edge << ": twins are not paired\n";
    if (h->edge != e || h->twin->edge != e) problems << "edge " << edge << ": a half-edge names another edge\n";
    for (const CtbHalfEdge* side : {h, static_cast<const CtbHalfEdge*>(h->twin)}) {
      if (!halfEdges.insert(side).second) problems << "edge " << edge << ": half-edge shared with another edge\n";
      pointingTo[side->vertex].insert(side);
      if (!vertexIndex.count(side->vertex)) problems << "edge " << edge << ": end vertex not in the mesh\n";
      if (side->face == nullptr) {
        if (side->next != nullptr || side->previous != nullptr) {
          problems << "edge " << edge << ": open side with loop links\n";
        }
      } else if (!faces.count(side->face)) {
        problems << "edge " << edge << ": side names a face not in the mesh\n";
      }
    }
  }

  // Face loops.
  std::set<const CtbHalfEdge*> onLoops;
  index = 0;
  for (const CtbFace* f : mesh.Faces()) {
    const int face = index++;
    const CtbHalfEdge* first = f->firstHalfEdge;
    if (first == nullptr) {
      problems << "face " << face << " has no loop\n";
      continue;
    }
    const CtbHalfEdge* h = first;
    int corners = 0;
    const int limit = static_cast<int>(halfEdges.size()) + 1;
    do {
      if (!halfEdges.count(h)) {
        problems << "face " << face << ": loop leaves the mesh's edges\n";
        break;
      }
      onLoops.insert(h);
      if (h->face != f) problems << "face " << face << ": half-edge names another face\n";
      if (h->next == nullptr) {
        problems << "face " << face << ": loop is open\n";
        break;
      }
      if (h->next->previous != h) problems << "face " << face << ": previous does not undo next\n";
      if (h->next->twin->vertex != h->vertex) problems << "face " << face << ": next does not start at the end\n";
      h = h->next;
      ++corners;
    } while (h != first && corners < limit);
    if (h != first) problems << "face " << face << ": loop does not close\n";
    if (corners != f->vertexCount) {
      problems << "face " << face << ": " << corners << " corners, " << f->vertexCount << " counted\n";
    }
  }
  for (const CtbHalfEdge* h : halfEdges) {
    if (h->face != nullptr && !onLoops.count(h)) problems << "a half-edge names a face whose loop misses it\n";
  }

  // Vertex rings.
  index = 0;
  for (const CtbVertex* v : mesh.Vertices()) {
    const int vertex = index++;
    std::multiset<const CtbHalfEdge*> listed(v->halfEdges.begin(), v->halfEdges.end());
    if (listed != pointingTo[v]) problems << "vertex " << vertex << ": half-edge list differs from the edges\n";
    if (v->halfEdge == nullptr ? !listed.empty() : !listed.count(v->halfEdge)) {
      problems << "vertex " << vertex << ": recorded half-edge is not listed\n";
    }
    if (shape != Shape::kManifold || v->halfEdge == nullptr) continue;
    bool closedFan = true;
    for (const CtbHalfEdge* h : listed) closedFan = closedFan && h->face != nullptr;
    if (!closedFan) continue;
    std::set<const CtbHalfEdge*> ring;
    const CtbHalfEdge* h = v->halfEdge;
    do {
      ring.insert(h);
      h = h->twin->previous;
    } while (h != nullptr && h != v->halfEdge && ring.size() <= listed.size());
    if (h != v->halfEdge || ring.size() != listed.size()) {
      problems << "vertex " << vertex << ": ring does not close over its " << listed.size() << " half-edges\n";
    }
  }
  return problems.str();
}

inline int EulerCharacteristic(const CtbTopoMesh& mesh) {
  return mesh.GetVertexCount() - mesh.GetEdgeCount() + mesh.GetFaceCount();
}

// Records of each kind still taken from the pools; all zero once every mesh of a test is released.
inline std::string RecordsInUse() {
  std::ostringstream text;
  const int vertices = CtbRecordPool<CtbVertex>::RecordsInUse();
  const int faces = CtbRecordPool<CtbFace>::RecordsInUse();
  const int edges = CtbRecordPool<CtbEdge>::RecordsInUse();
  const int halfEdges = CtbRecordPool<CtbHalfEdge>::RecordsInUse();
  if (vertices + faces + edges + halfEdges == 0) return "";
  text << vertices << " vertices, " << faces << " faces, " << edges << " edges, " << halfEdges
       << " half-edges";
  return text.str();
}

}  // namespace mesh_test
