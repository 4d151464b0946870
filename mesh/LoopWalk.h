#pragma once
// A walk round a face's loop in place, without collecting it.
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"

// Calls visit(h) for each half-edge of the loop from the face's first, until the loop closes or
// breaks; nothing for a face without half-edges.
template <class Visit>
void ForEachHalfEdge(const CtbFace* face, Visit visit) {
  CtbHalfEdge* first = face->firstHalfEdge;
  if (first == nullptr) return;
  CtbHalfEdge* h = first;
  do {
    visit(h);
    h = h->next;
  } while (h != nullptr && h != first);
}
