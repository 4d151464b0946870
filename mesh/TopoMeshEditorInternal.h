#pragma once
// Shared by the editor's source files only: the visit-mark helpers and small loop utilities.
#include <cstdint>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshQueries.h"

template <class T>
bool CtbTopoMeshEditor::IsMarked(const T* element) const {
  return element->mark == mesh_->visitStamp + 1;
}

template <class T>
void CtbTopoMeshEditor::Mark(T* element) const {
  element->mark = mesh_->visitStamp + 1;
}

template <class T>
void CtbTopoMeshEditor::Unmark(T* element) const {
  element->mark = mesh_->visitStamp;
}

namespace mesh_editor {

// The unit normal of the face, or (0, 0, 0).
inline CtbVect3<double> NormalOf(const CtbFace* face) {
  CtbVect3<double> n;
  face->ComputeNormal(n);
  return n;
}

// Walks a caller's collection with its own cursor, from 0 to its end, where the cursor stays.
template <class T, class Visit>
void WalkCollection(CtbCollection<T>& list, Visit visit) {
  for (list.Rewind(); list.IsValid(); list.Next()) visit(*list.Current());
}

// Releases a vertex that has left every list.
inline void ReleaseVertex(CtbVertex* v) {
  v->FreeStorage();
  delete v;
}

inline void ReleaseFace(CtbFace* f) {
  f->FreeStorage();
  delete f;
}

// Takes the edge's half-edges off their vertices and releases the edge with them.
inline void ReleaseEdge(CtbEdge* e) {
  CtbHalfEdge* h = e->halfEdge;
  if (h != nullptr) {
    if (h->vertex != nullptr) h->vertex->RemoveHalfEdge(h);
    if (h->twin != nullptr && h->twin->vertex != nullptr) h->twin->vertex->RemoveHalfEdge(h->twin);
  }
  e->DeleteHalfEdges();
  delete e;
}

// One side of an edge join: the edges that make the side's face again (without the joined edge),
// the old face's place in the face list, and its materials.
struct JoinSide {
  CtbCollection<CtbEdge*>* loop;
  int place;
  CtbCollection<int> materials;
};

// Takes the face out of the mesh's face list for a join, keeping its place and materials for the
// face that the join makes again from `loop`.
inline JoinSide DetachJoinSide(CtbTopoMesh& mesh, CtbFace* face, CtbCollection<CtbEdge*>* loop) {
  JoinSide side{loop, mesh.FacePlace(face), face->GetMaterialIds()};
  mesh.DetachFace(face);
  return side;
}

// Puts the joined edge f-s in the mesh, with the texture coordinates at its ends and its sharpness,
// and makes the face of each side again from its loop and the joined edge, at the old face's place
// and with its materials; `other` is null when the join has one side only.
CtbEdge* AddJoinedEdgeAndFaces(CtbTopoMeshEditor& editor, CtbTopoMesh& mesh, CtbVertex* f, CtbVertex* s,
                               CtbUV* uvAtF, CtbUV* uvAtS, uint8_t sharp, const JoinSide& own,
                               const JoinSide* other);

}  // namespace mesh_editor
