// Selection flags of a mesh's faces, edges and vertices, the lists of flagged elements and of the
// elements they touch, their average normals, and growing and shrinking a face selection.
//
// Flag A and flag B follow one rule: flagging a face flags its edges and corners, flagging an edge its
// ends; clearing them keeps an edge flagged while the face across it is flagged, and a vertex while
// another edge around it is flagged, so a selection never loses the parts its other members hold.
#include <cmath>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbVertex.h"

namespace {

// These accessors return references, so the rules below are written once and serve both flags.
uint8_t& VertexFlag(CtbVertex* v, bool flagB) { return flagB ? v->flagB : v->flagA; }
uint8_t& EdgeFlag(CtbEdge* e, bool flagB) { return flagB ? e->flagB : e->flagA; }
uint8_t& FaceFlag(CtbFace* f, bool flagB) { return flagB ? f->flagB : f->flagA; }

bool EdgeFlagASet(const CtbEdge* e) { return e->flagA != 0; }
bool EdgeFlagBSet(const CtbEdge* e) { return e->flagB != 0; }

bool AnyEdgeAroundFlagged(const CtbVertex* v, bool flagB) {
  return v->AnyEdgeAround(flagB ? EdgeFlagBSet : EdgeFlagASet);
}

// Calls visit(h) for each half-edge of the face's loop from the first, until it closes or breaks.
template <class Visit>
void ForEachOfLoop(const CtbFace* face, Visit visit) {
  CtbHalfEdge* const first = face->firstHalfEdge;
  // A loop that does not close ends at a null next. The step to next comes after the visit, so
  // visit must leave that link intact.
  for (CtbHalfEdge* h = first; h != nullptr;) {
    visit(h);
    h = h->next;
    if (h == first) break;
  }
}

// Writes a face's flag and spreads it to its edges and corners. If two flagged quads share an
// edge, clearing one clears its other three edges; the shared edge stays for the face across, and
// its two ends stay because that edge is still flagged.
void SetFaceFlag(CtbFace* face, uint8_t value, bool flagB) {
  if (face == nullptr) return;
  FaceFlag(face, flagB) = value;
  // Every edge first, then every corner: a corner's flag reads the edges' new flags.
  ForEachOfLoop(face, [&](CtbHalfEdge* h) {
    CtbEdge* e = h->edge;
    if (value != 0) {
      // Edges take 1 for any nonzero value, whereas the face and its corners store the value
      // itself.
      EdgeFlag(e, flagB) = 1;
    } else {
      CtbFace* across = e->GetOtherFace(face);
      if (across == nullptr || FaceFlag(across, flagB) == 0) EdgeFlag(e, flagB) = 0;
    }
  });
  ForEachOfLoop(face, [&](CtbHalfEdge* h) {
    CtbVertex* v = h->vertex;
    VertexFlag(v, flagB) = value != 0 ? value : (AnyEdgeAroundFlagged(v, flagB) ? 1 : 0);
  });
}

// An edge without half-edges is left untouched, its own flag included. The flag is written before
// the ends are updated, because they read it back: with AB and BC flagged, clearing AB clears A
// and keeps B if no other edges are flagged there.
void SetEdgeFlag(CtbEdge* edge, uint8_t value, bool flagB) {
  if (edge == nullptr || edge->halfEdge == nullptr) return;
  EdgeFlag(edge, flagB) = value;
  CtbVertex *a, *b;
  edge->GetVertices(a, b);
  for (CtbVertex* v : {a, b}) {
    VertexFlag(v, flagB) = value != 0 ? value : (AnyEdgeAroundFlagged(v, flagB) ? 1 : 0);
  }
}

// Unit normal of a face; a face whose normal has no length adds nothing to a sum.
CtbVect3<double> UnitNormal(const CtbFace* face) {
  CtbVect3<double> n;
  face->ComputeNormal(n);
  const double length = std::sqrt(n.Dot(n));
  // Division by the length makes faces weigh alike in a sum, whatever length ComputeNormal gives.
  return length > 0 ? n / length : n;
}

// The sum divided by its length; a sum that cancels (or of nothing) stays (0, 0, 0) instead of
// becoming a direction of not-a-numbers.
CtbVect3<double> Normalised(const CtbVect3<double>& sum) {
  const double length = std::sqrt(sum.Dot(sum));
  return length > 0 ? sum / length : CtbVect3<double>();
}

void MarkVerticesOfFace(const CtbFace* face, int32_t stamp) {
  CtbCollection<CtbVertex*> corners;
  face->CollectVertices(corners);
  for (CtbVertex* v : corners) v->mark = stamp;
}

void MarkEndsOfEdge(const CtbEdge* edge, int32_t stamp) {
  if (edge->halfEdge == nullptr) return;
  CtbVertex *a, *b;
  edge->GetVertices(a, b);
  if (a != nullptr) a->mark = stamp;
  if (b != nullptr) b->mark = stamp;
}

// Walking the whole list gives each element once and in list order, however many faces or edges
// marked it. Elements are read without a null test, so the list must have no gaps.
template <class T>
void AppendMarked(const CtbCollection<T*>& all, int32_t stamp, CtbCollection<T*>& out) {
  for (T* element : all) {
    if (element->mark == stamp) out.Append(element);
  }
}

void AppendMarkedIndices(const CtbCollection<CtbVertex*>& all, int32_t stamp, CtbCollection<int>& out) {
  int index = 0;
  for (const CtbVertex* v : all) {
    if (v->mark == stamp) out.Append(index);
    // Unmarked vertices count too, so the index is the position in the list.
    ++index;
  }
}

uint8_t Toggle(uint8_t& flag) {
  flag = flag == 0 ? 1 : 0;
  return flag;
}

}  // namespace

void CtbTopoMesh::SetFaceFlagA(int index, uint8_t value) { SetFaceFlag(GetFace(index), value, false); }

void CtbTopoMesh::SetEdgeFlagA(int index, uint8_t value) { SetEdgeFlag(GetEdge(index), value, false); }

void CtbTopoMesh::SetFaceFlagAOf(CtbFace* face, uint8_t value) { SetFaceFlag(face, value, false); }

void CtbTopoMesh::SetEdgeFlagAOf(CtbEdge* edge, uint8_t value) { SetEdgeFlag(edge, value, false); }

// Touches this vertex alone. Clearing a face or edge at the vertex later works its flag out again
// from the edges around it, so a flag set just here can be lost then.
void CtbTopoMesh::SetVertexFlagA(int index, uint8_t value) {
  if (CtbVertex* v = GetVertex(index)) v->flagA = value;
}

void CtbTopoMesh::SetFaceFlagB(int index, uint8_t value) { SetFaceFlag(GetFace(index), value, true); }

void CtbTopoMesh::SetEdgeFlagB(int index, uint8_t value) { SetEdgeFlag(GetEdge(index), value, true); }

void CtbTopoMesh::SetVertexFlagB(int index, uint8_t value) {
  if (CtbVertex* v = GetVertex(index)) v->flagB = value;
}

// Flips the face's own flag and leaves its edges and corners as they are, unlike SetFaceFlagA. A
// result of 0 means either switched off or no such face.
uint8_t CtbTopoMesh::ToggleFaceFlagA(int index) {
  CtbFace* f = GetFace(index);
  return f == nullptr ? 0 : Toggle(f->flagA);
}

uint8_t CtbTopoMesh::ToggleEdgeFlagA(int index) {
  CtbEdge* e = GetEdge(index);
  return e == nullptr ? 0 : Toggle(e->flagA);
}

uint8_t CtbTopoMesh::ToggleVertexFlagA(int index) {
  CtbVertex* v = GetVertex(index);
  return v == nullptr ? 0 : Toggle(v->flagA);
}

// Every element is cleared directly, so no neighbours need checking. Flag B keeps its state.
void CtbTopoMesh::ClearFlagsA() {
  for (CtbFace* f : Faces()) f->flagA = 0;
  for (CtbEdge* e : Edges()) e->flagA = 0;
  for (CtbVertex* v : Vertices()) v->flagA = 0;
}

void CtbTopoMesh::CollectFlaggedFaces(CtbCollection<CtbFace*>& out) {
  for (CtbFace* f : Faces()) {
    if (f->flagA != 0) out.Append(f);
  }
}

void CtbTopoMesh::CollectFlaggedEdges(CtbCollection<CtbEdge*>& out) {
  for (CtbEdge* e : Edges()) {
    if (e->flagA != 0) out.Append(e);
  }
}

void CtbTopoMesh::CollectFlaggedVertices(CtbCollection<CtbVertex*>& out) {
  for (CtbVertex* v : Vertices()) {
    if (v->flagA != 0) out.Append(v);
  }
}

void CtbTopoMesh::CollectFlaggedVertexIndices(CtbCollection<int>& out) {
  int index = 0;
  for (CtbVertex* v : Vertices()) {
    if (v->flagA != 0) out.Append(index);
    ++index;
  }
}

// Goes through the edges, not the faces, so an edge between two flagged faces is listed once
// without using marks.
void CtbTopoMesh::CollectEdgesOfFlaggedFaces(CtbCollection<CtbEdge*>& out) {
  for (CtbEdge* e : Edges()) {
    CtbFace *first, *second;
    e->GetFaces(first, second);
    if ((first != nullptr && first->flagA != 0) || (second != nullptr && second->flagA != 0)) out.Append(e);
  }
}

void CtbTopoMesh::CollectVerticesOfFlaggedFaces(CtbCollection<CtbVertex*>& out) {
  // Raising visitStamp sets this pass apart from the marks of earlier passes, so none need
  // resetting first.
  const int32_t stamp = ++visitStamp;
  for (const CtbFace* f : Faces()) {
    if (f->flagA != 0) MarkVerticesOfFace(f, stamp);
  }
  AppendMarked(Vertices(), stamp, out);
}

void CtbTopoMesh::CollectVertexIndicesOfFlaggedFaces(CtbCollection<int>& out) {
  const int32_t stamp = ++visitStamp;
  for (const CtbFace* f : Faces()) {
    if (f->flagA != 0) MarkVerticesOfFace(f, stamp);
  }
  AppendMarkedIndices(Vertices(), stamp, out);
}

void CtbTopoMesh::CollectVerticesOfFlaggedEdges(CtbCollection<CtbVertex*>& out) {
  const int32_t stamp = ++visitStamp;
  for (const CtbEdge* e : Edges()) {
    if (e->flagA != 0) MarkEndsOfEdge(e, stamp);
  }
  AppendMarked(Vertices(), stamp, out);
}

void CtbTopoMesh::CollectVertexIndicesOfFlaggedEdges(CtbCollection<int>& out) {
  const int32_t stamp = ++visitStamp;
  for (const CtbEdge* e : Edges()) {
    if (e->flagA != 0) MarkEndsOfEdge(e, stamp);
  }
  AppendMarkedIndices(Vertices(), stamp, out);
}

// The result follows the mesh's vertex order, not the order of faces. Null faces are skipped and
// repeated ones add nothing.
void CtbTopoMesh::CollectVerticesOfFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbVertex*>& out) {
  const int32_t stamp = ++visitStamp;
  for (const CtbFace* f : faces) {
    if (f != nullptr) MarkVerticesOfFace(f, stamp);
  }
  AppendMarked(Vertices(), stamp, out);
}

void CtbTopoMesh::CollectEdgesOfFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbEdge*>& out) {
  const int32_t stamp = ++visitStamp;
  for (const CtbFace* f : faces) {
    if (f == nullptr) continue;
    CtbCollection<CtbEdge*> loop;
    f->CollectEdges(loop);
    for (CtbEdge* e : loop) e->mark = stamp;
  }
  AppendMarked(Edges(), stamp, out);
}

void CtbTopoMesh::CollectVerticesOfEdges(const CtbCollection<CtbEdge*>& edges, CtbCollection<CtbVertex*>& out) {
  const int32_t stamp = ++visitStamp;
  for (const CtbEdge* e : edges) {
    if (e != nullptr) MarkEndsOfEdge(e, stamp);
  }
  AppendMarked(Vertices(), stamp, out);
}

// A border face is a flagged face with at least one unflagged neighbour. An open edge of the mesh
// does not make a face a border face, as there is no neighbour across it.
void CtbTopoMesh::CollectSelectionBorderFaces(CtbCollection<CtbFace*>& out) {
  for (CtbFace* f : Faces()) {
    if (f->flagA == 0) continue;
    CtbCollection<CtbFace*> neighbours;
    f->CollectNeighbourFaces(neighbours);
    for (const CtbFace* n : neighbours) {
      if (n->flagA == 0) {
        out.Append(f);
        break;
      }
    }
  }
}

// The count includes flagged faces whose normal has no length, though they add nothing to the sum.
int CtbTopoMesh::AverageNormalOfFlaggedFaces(CtbVect3<double>& out) {
  CtbVect3<double> sum;
  int count = 0;
  for (const CtbFace* f : Faces()) {
    if (f->flagA == 0) continue;
    sum = sum + UnitNormal(f);
    ++count;
  }
  out = Normalised(sum);
  return count;
}

// A face counts once for each flagged edge it borders: a lone quad with all four edges flagged
// gives 4.
int CtbTopoMesh::AverageNormalOfFlaggedEdges(CtbVect3<double>& out) {
  CtbVect3<double> sum;
  int count = 0;
  for (const CtbEdge* e : Edges()) {
    if (e->flagA == 0) continue;
    CtbFace *first, *second;
    e->GetFaces(first, second);
    for (const CtbFace* f : {first, second}) {
      if (f == nullptr) continue;
      sum = sum + UnitNormal(f);
      ++count;
    }
  }
  out = Normalised(sum);
  return count;
}

// A face is added again for each flagged vertex it lies around, so faces with more flagged corners
// pull the average harder.
int CtbTopoMesh::AverageNormalOfFlaggedVertices(CtbVect3<double>& out) {
  CtbVect3<double> sum;
  int count = 0;
  for (const CtbVertex* v : Vertices()) {
    if (v->flagA == 0) continue;
    CtbCollection<CtbFace*> around;
    v->CollectFacesAround(around);
    for (const CtbFace* f : around) {
      sum = sum + UnitNormal(f);
      ++count;
    }
  }
  out = Normalised(sum);
  return count;
}

double CtbTopoMesh::GetTotalArea() {
  // 0 stands for "not computed yet". A nonzero value is returned as it is, so code that changes
  // the faces has to set it back to 0 to get a new sum.
  if (cachedArea == 0) {
    double area = 0;
    for (const CtbFace* f : Faces()) area += f->ComputeArea();
    cachedArea = area;
  }
  return cachedArea;
}

// Adds one ring of faces per call. The border is collected before any flag changes, so new members
// do not spread further: in a row of five faces with the third flagged, the second to fourth end
// up flagged. Edge and vertex flags stay as they were.
void CtbTopoMesh::GrowFaceSelection() {
  CtbCollection<CtbFace*> border;
  CollectSelectionBorderFaces(border);
  for (const CtbFace* f : border) {
    CtbCollection<CtbFace*> neighbours;
    f->CollectNeighbourFaces(neighbours);
    for (CtbFace* n : neighbours) n->flagA = 1;
  }
}

// Takes one ring off, again from a border collected beforehand: in that row, flagged faces two to
// four shrink to the third. When every face is flagged there is no border and nothing changes.
void CtbTopoMesh::ShrinkFaceSelection() {
  CtbCollection<CtbFace*> border;
  CollectSelectionBorderFaces(border);
  for (CtbFace* f : border) f->flagA = 0;
}
