// The editor's element factories, its visit marks and the connectivity test of a face set.
#include "mesh/CtbTopoMeshEditor.h"

#include <algorithm>
#include <vector>

#include "mesh/CtbTopoMeshCreator.h"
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
  bool connected = true;
  WalkCollection(faces, [&](CtbFace* f) { connected = connected && !IsMarked(f); });
  UnmarkFaces(faces);
  return connected;
}

void CtbTopoMeshEditor::UnmarkConnectedFaces(CtbFace* start) {
  if (start == nullptr) return;
  // An explicit stack in place of recursion: a large selection would otherwise run as deep as it has
  // faces. Each face's neighbours are entered in loop order, depth first.
  std::vector<std::vector<CtbFace*>> pending;
  const auto neighboursOf = [](CtbFace* f) {
    CtbCollection<CtbFace*> around;
    f->CollectNeighbourFaces(around);
    return std::vector<CtbFace*>(around.begin(), around.end());
  };
  std::vector<std::size_t> position;
  pending.push_back(neighboursOf(start));
  position.push_back(0);
  while (!pending.empty()) {
    if (position.back() == pending.back().size()) {
      pending.pop_back();
      position.pop_back();
      continue;
    }
    CtbFace* g = pending.back()[position.back()++];
    if (!IsMarked(g)) continue;
    Unmark(g);
    pending.push_back(neighboursOf(g));
    position.push_back(0);
  }
}

void CtbTopoMeshEditor::SetFaceFlag(CtbFace* face, unsigned char value) {
  if (face != nullptr && mesh_->HasFace(face)) mesh_->SetFaceFlagAOf(face, value);
}
