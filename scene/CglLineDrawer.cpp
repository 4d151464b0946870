#include "scene/CglLineDrawer.h"

#include <GL/gl.h>

#include "mesh/CtbEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbVertex.h"

namespace {

constexpr int kFloatsPerEdge = 6;

}  // namespace

CglLineDrawer::CglLineDrawer() { CglLineDrawer::Reset(); }

void CglLineDrawer::Reset() {
  CglDrawer::Reset();
  lines_.Clear();
}

bool CglLineDrawer::Build(CtbTopoMesh* mesh, CglSubDrawer* subDrawer) {
  bool collected = subDrawer == nullptr;
  if (mesh != nullptr) {
    CtbCollection<CtbEdge*> edges(mesh->Edges());
    for (edges.Rewind(); edges.IsValid(); edges.Next()) {
      AddEdge(*edges.Current());
      collected = true;
    }
  }
  SetValid();
  return collected;
}

void CglLineDrawer::AddFace(CtbFace*) {}

void CglLineDrawer::AddEdge(const CtbEdge* edge) {
  if (edge == nullptr) return;
  CtbVertex* first = nullptr;
  CtbVertex* second = nullptr;
  edge->GetVertices(first, second);
  if (first == nullptr || second == nullptr) return;
  lines_.EnsureRoom(kFloatsPerEdge);
  for (const CtbVertex* v : {first, second}) {
    lines_.Push(static_cast<float>(v->x));
    lines_.Push(static_cast<float>(v->y));
    lines_.Push(static_cast<float>(v->z));
  }
  lines_.GrowIfBelow(kFloatsPerEdge);
}

bool CglLineDrawer::Flush() {
  if (lines_.Count() == 0) return false;
  glInterleavedArrays(GL_V3F, 0, lines_.Data());
  glDrawArrays(GL_LINES, 0, lines_.Count() / 3);
  return true;
}
