// The editor's element factories, its visit marks and the connectivity test of a face set.
#include "mesh/CtbTopoMeshEditor.h"

#include <algorithm>
#include <vector>

#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/LoopWalk.h"
#include "mesh/MeshQueries.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

CtbVertex* CtbTopoMeshEditor::MakeVertex(double x, double y, double z) {
  CtbVertex* v = new CtbVertex(x, y, z);
  mesh_->AddVertex(v);
  return v;
}

CtbFace* CtbTopoMeshEditor::MakeFaceFromEdges(CtbCollection<CtbEdge*>& loop) {
  if (mesh_ == nullptr) return nullptr;
  const int n = loop.Count();
  if (n < 3) return nullptr;
  // An edge twice in the loop is refused; sorted copies find repeats without a node per edge.
  std::vector<CtbEdge*> sorted;
  sorted.reserve(static_cast<std::size_t>(n));
  for (CtbEdge* e : loop) {
    if (e == nullptr || e->halfEdge == nullptr) return nullptr;
    sorted.push_back(e);
  }
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return nullptr;
  // The side each edge gives the face must be free, or the new loop would steal another face's links.
  for (int k = 0; k < n; ++k) {
    CtbEdge* arriving = loop.GetAt(k);
    CtbEdge* leaving = loop.GetAt((k + 1) % n);
    CtbVertex* corner = CommonVertexOfEdges(arriving, leaving);
    CtbHalfEdge* in = HalfEdgeOfEdgeTo(arriving, corner);
    if (in == nullptr || in->face != nullptr || HalfEdgeOfEdgeTo(leaving, corner) == nullptr) return nullptr;
  }
  if (EdgeLoopFindBreak(loop) != nullptr) return nullptr;
  CtbFace* face = new CtbFace(loop);
  if (face->firstHalfEdge == nullptr) {
    ReleaseFace(face);
    return nullptr;
  }
  mesh_->AddFace(face);
  return face;
}

CtbCollection<CtbVertex*>& CtbTopoMeshEditor::UnmarkVertices(CtbCollection<CtbVertex*>& list) {
  WalkCollection(list, [this](CtbVertex* v) { Unmark(v); });
  return list;
}

CtbCollection<CtbEdge*>& CtbTopoMeshEditor::UnmarkEdges(CtbCollection<CtbEdge*>& list) {
  WalkCollection(list, [this](CtbEdge* e) { Unmark(e); });
  return list;
}

CtbCollection<CtbFace*>& CtbTopoMeshEditor::UnmarkFaces(CtbCollection<CtbFace*>& list) {
  WalkCollection(list, [this](CtbFace* f) { Unmark(f); });
  return list;
}

bool CtbTopoMeshEditor::FacesConnected(CtbCollection<CtbFace*>& faces) {
  if (faces.Count() == 0) return false;
  WalkCollection(faces, [this](CtbFace* f) { Mark(f); });
  CtbFace* first = faces.GetAt(0);
  Unmark(first);
  UnmarkConnectedFaces(first);
  // One pass reads whether a face is still marked and unmarks it: a face listed twice is read marked
  // at most at its first place, which alone decides the answer.
  bool connected = true;
  WalkCollection(faces, [&](CtbFace* f) {
    connected = connected && !IsMarked(f);
    Unmark(f);
  });
  return connected;
}

void CtbTopoMeshEditor::UnmarkConnectedFaces(CtbFace* start) {
  if (start == nullptr) return;
  // Depth first on an explicit stack (a large selection would otherwise run as deep as it has
  // faces): a face is unmarked when it is found beside one taken from the stack and stacked then, so
  // each is stacked once and the stack holds single pointers. The faces reached do not depend on the
  // order they are taken in.
  std::vector<CtbFace*> stack{start};
  while (!stack.empty()) {
    const CtbFace* f = stack.back();
    stack.pop_back();
    // The loop as the neighbour list reads it.
    ForEachHalfEdge(f, [&](CtbHalfEdge* h) {
      CtbFace* g = h->twin != nullptr ? h->twin->face : nullptr;
      if (g != nullptr && IsMarked(g)) {
        Unmark(g);
        stack.push_back(g);
      }
    });
  }
}

void CtbTopoMeshEditor::SetFaceFlag(CtbFace* face, unsigned char value) {
  if (face != nullptr && mesh_->HasFace(face)) mesh_->SetFaceFlagAOf(face, value);
}
