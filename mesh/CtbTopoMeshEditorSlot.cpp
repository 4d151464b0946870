// Cutting a six-sided slot around an interior edge of a quad grid.
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// Where the slot's corners sit on the edges leaving the removed end vertices.
constexpr float kSlotFraction = 0.1f;

constexpr int kGridValence = 4;

}  // namespace

int CtbTopoMeshEditor::CutSlotAroundEdge(CtbEdge* edge) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (edge == nullptr || edge->halfEdge == nullptr) return kMeshEditBadArgument;
  CtbHalfEdge* q = edge->halfEdge;
  CtbHalfEdge* r = q->twin;
  if (q->face == nullptr || r->face == nullptr) return kMeshEditBadArgument;
  CtbVertex* a = q->vertex;
  CtbVertex* b = r->vertex;
  CtbCollection<CtbFace*> around;
  a->CollectFacesAround(around);
  if (around.Count() != kGridValence) return kMeshEditBadArgument;
  b->CollectFacesAround(around);
  if (around.Count() != kGridValence) return kMeshEditBadArgument;

  // The vertices that continue the edge's line beyond each end, reached through each side. The
  // half-edges on the way must all lie on faces (four faces at an open fan do not guarantee it).
  const auto beyondForward = [](CtbHalfEdge* h) -> CtbVertex* {
    CtbHalfEdge* t = TwinHalfEdge(NextHalfEdge(h));
    return t != nullptr && t->next != nullptr ? t->next->vertex : nullptr;
  };
  const auto beyondBackward = [](CtbHalfEdge* h) -> CtbVertex* {
    CtbHalfEdge* t = PreviousHalfEdge(PreviousHalfEdge(TwinHalfEdge(PreviousHalfEdge(h))));
    return t != nullptr ? t->vertex : nullptr;
  };
  CtbVertex* v1 = beyondForward(q);
  CtbVertex* v2 = beyondBackward(q);
  CtbVertex* v3 = beyondForward(r);
  CtbVertex* v4 = beyondBackward(r);
  if (v1 == nullptr || v2 == nullptr || v3 == nullptr || v4 == nullptr) return kMeshEditBadArgument;

  // Each new corner lies a tenth of its edge's length from its end at a or b.
  const auto splitNear = [this](CtbEdge* e, const CtbVertex* end) {
    SplitEdge(e, e->halfEdge->vertex == end ? 1.0f - kSlotFraction : kSlotFraction);
    return mesh_->LastVertex();
  };
  CtbEdge* e1 = q->next->edge;
  CtbEdge* e2 = q->previous->edge;
  CtbEdge* e3 = r->previous->edge;
  CtbEdge* e4 = r->next->edge;
  CtbVertex* n1 = splitNear(e1, a);
  CtbVertex* n2 = splitNear(e2, b);
  CtbVertex* n3 = splitNear(e3, a);
  CtbVertex* n4 = splitNear(e4, b);

  ConnectVertices(v1, n1);
  ConnectVertices(n1, n2);
  ConnectVertices(n2, v2);
  ConnectVertices(v3, n4);
  ConnectVertices(n4, n3);
  ConnectVertices(n3, v4);

  for (CtbVertex* end : {b, a}) {
    Mark(end);
    end->CollectFacesAround(around);
    for (CtbFace* f : around) Mark(f);
  }
  Mark(edge);
  mesh_->DeleteEdge(edge);
  // An end vertex the edge's deletion already took is not walked again.
  for (CtbVertex* end : {a, b}) {
    if (mesh_->HasVertex(end)) mesh_->DeleteVertex(end);
  }
  return kMeshEditDone;
}
