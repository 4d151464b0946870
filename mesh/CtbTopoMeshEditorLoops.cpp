// Joining two loops of vertices: a band of faces between them (bridge), or a seam where their
// vertices are welded pairwise (loop weld). The faces the loops cap go first; the second loop is read
// against its own order from the vertex that lies where the first loop starts, once both centroids
// are laid on each other, so that the two loops run the same way round the band.
#include <cmath>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/MeshElementList.h"
#include "mesh/MeshQueries.h"
#include "mesh/NearestUntaken.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// Nearest-vertex searches only take vertices within these distances of their target.
constexpr double kStartSearchReach = 99999.0;
constexpr double kPartnerSearchReach = 9999.0;

std::vector<CtbVertex*> ToVector(CtbCollection<CtbVertex*>& loop) {
  std::vector<CtbVertex*> out;
  WalkCollection(loop, [&out](CtbVertex* v) { out.push_back(v); });
  return out;
}

CtbVect3<double> CentroidOf(const std::vector<CtbVertex*>& loop) {
  CtbVect3<double> sum;
  for (const CtbVertex* v : loop) sum = sum + v->Position();
  return loop.empty() ? sum : sum * (1.0 / static_cast<double>(loop.size()));
}

double Distance(const CtbVect3<double>& a, const CtbVect3<double>& b) {
  const CtbVect3<double> d = a - b;
  return std::sqrt(d.Dot(d));
}

// The face the loop closes: from the first vertex, each found edge to a later vertex whose face is
// also a face of the previously found edge; the last such match (the face of the edges to the second
// and to the last vertex, for a face's own corner loop).
CtbFace* CapOf(CtbTopoMesh* mesh, const std::vector<CtbVertex*>& loop) {
  CtbFace* cap = nullptr;
  CtbFace* before1 = nullptr;
  CtbFace* before2 = nullptr;
  for (std::size_t i = 1; i < loop.size(); ++i) {
    CtbEdge* e = mesh->FindEdge(loop[0], loop[i]);
    if (e == nullptr) continue;
    CtbFace *f1, *f2;
    e->GetFaces(f1, f2);
    if (f1 != nullptr && (f1 == before1 || f1 == before2)) cap = f1;
    if (f2 != nullptr && (f2 == before1 || f2 == before2)) cap = f2;
    before1 = f1;
    before2 = f2;
  }
  return cap;
}

// The second loop read backwards from its vertex nearest to where the first loop starts.
std::vector<CtbVertex*> AlignedSecond(const std::vector<CtbVertex*>& a, const CtbVect3<double>& ca,
                                      const std::vector<CtbVertex*>& b, const CtbVect3<double>& cb) {
  const CtbVect3<double> target = cb + (a[0]->Position() - ca);
  std::size_t k = 0;
  double best = kStartSearchReach;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double d = Distance(b[i]->Position(), target);
    if (d < best) {
      best = d;
      k = i;
    }
  }
  std::vector<CtbVertex*> w;
  for (std::size_t i = 0; i < b.size(); ++i) w.push_back(b[(k + b.size() - i) % b.size()]);
  return w;
}

// Checks the caps (7: they share an edge, 3: they do not face each other), then removes them.
int RemoveLoopCaps(CtbTopoMesh* mesh, const std::vector<CtbVertex*>& a, const std::vector<CtbVertex*>& b) {
  CtbFace* capA = CapOf(mesh, a);
  CtbFace* capB = CapOf(mesh, b);
  if (capA != nullptr && capB != nullptr) {
    if (FacesShareEdge(capA, capB)) return kMeshEditAlreadyJoined;
    if (NormalOf(capA).Dot(NormalOf(capB)) >= 0) return kMeshEditFacesNotOpposed;
  }
  if (capA != nullptr) mesh->DetachFace(capA);
  if (capB != nullptr && capB != capA) mesh->DetachFace(capB);
  return kMeshEditDone;
}

// The partners of the shorter loop's vertices among the longer loop's: the first vertices of both,
// then for each further vertex of the shorter loop, in order, the nearest vertex not yet taken once
// both centroids are laid on each other. The table goes by address, as the welds that follow release
// vertices of the loops.
PointerTable<bool> LoopPartners(const std::vector<CtbVertex*>& longer, const CtbVect3<double>& cl,
                                const std::vector<CtbVertex*>& shorter, const CtbVect3<double>& cs) {
  PointerTable<bool> taken;
  taken.Put(longer[0], true);
  const NearestUntaken search(longer);
  for (std::size_t k = 1; k < shorter.size(); ++k) {
    const CtbVect3<double> target = cl + (shorter[k]->Position() - cs);
    if (CtbVertex* nearest = search.Find(target, kPartnerSearchReach, taken)) taken.Put(nearest, true);
  }
  return taken;
}

// Both loops' vertices, or the first refusal: an empty loop (16), a vertex not in a mesh (4).
int ReadLoops(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second, std::vector<CtbVertex*>& a,
              std::vector<CtbVertex*>& b) {
  a = ToVector(first);
  b = ToVector(second);
  for (const auto* loop : {&a, &b}) {
    if (loop->empty()) return kMeshEditBadArgument;
    for (const CtbVertex* v : *loop) {
      if (v == nullptr || v->halfEdge == nullptr) return kMeshEditBadArrangement;
    }
  }
  return kMeshEditDone;
}

}  // namespace

int CtbTopoMeshEditor::WeldLoops(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second, int mode) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  std::vector<CtbVertex*> a, b;
  if (const int status = ReadLoops(first, second, a, b); status != kMeshEditDone) return status;
  const CtbVect3<double> ca = CentroidOf(a);
  const CtbVect3<double> cb = CentroidOf(b);
  if (const int status = RemoveLoopCaps(mesh_, a, b); status != kMeshEditDone) return status;
  const std::vector<CtbVertex*> w = AlignedSecond(a, ca, b, cb);

  // Welds remove into keep; the position is the midpoint (mode 0), keep's (1) or remove's (2).
  const auto weld = [this](CtbVertex* keep, CtbVertex* remove, int how) {
    CtbVect3<double> at;
    if (how == 0) {
      at = (keep->Position() + remove->Position()) * 0.5;
    } else if (how == 1) {
      at = keep->Position();
    } else if (how == 2) {
      at = remove->Position();
    } else {
      return;
    }
    WeldVertices(keep, remove, &at);
  };

  if (a.size() == w.size()) {
    for (std::size_t i = 0; i < a.size(); ++i) weld(a[i], w[i], mode);
    return kMeshEditDone;
  }

  const bool firstLonger = a.size() > w.size();
  const std::vector<CtbVertex*>& longer = firstLonger ? a : w;
  const std::vector<CtbVertex*>& shorter = firstLonger ? w : a;
  const CtbVect3<double> cl = firstLonger ? ca : cb;
  const CtbVect3<double> cs = firstLonger ? cb : ca;
  // Mode 1 takes the longer loop's positions, mode 2 the second loop's: when the first loop is the
  // shorter, both are the longer loop's.
  const int how = !firstLonger && mode == 2 ? 1 : mode;
  // The walk welds the longer loop's vertex into the shorter one's, so keep and remove change roles.
  const int walkHow = how == 1 ? 2 : (how == 2 ? 1 : how);
  const PointerTable<bool> partners = LoopPartners(longer, cl, shorter, cs);

  // Divides the edge P-Q into equal parts, one new vertex per pending vertex, each welded to its own.
  const auto fill = [&](CtbVertex* p, CtbVertex* q, const std::vector<CtbVertex*>& pending) {
    CtbEdge* piece = mesh_->FindEdge(p, q);
    CtbVertex* from = p;
    const std::size_t m = pending.size();
    std::vector<CtbVertex*> made;
    for (std::size_t r = 0; r < m && piece != nullptr; ++r) {
      const double fraction = 1.0 / static_cast<double>(m + 1 - r);
      const bool towardsFrom = piece->halfEdge->vertex == from;
      SplitEdge(piece, static_cast<float>(towardsFrom ? 1.0 - fraction : fraction));
      CtbVertex* n = mesh_->LastVertex();
      made.push_back(n);
      from = n;
      piece = mesh_->FindEdge(n, q);
    }
    for (std::size_t r = 0; r < made.size(); ++r) weld(pending[r], made[r], how);
  };

  std::size_t j = 0;
  CtbVertex* previous = nullptr;
  CtbVertex* start = nullptr;
  std::vector<CtbVertex*> pending;
  for (CtbVertex* v : longer) {
    if (!partners.Contains(v)) {
      pending.push_back(v);
      continue;
    }
    if (j >= shorter.size()) continue;
    CtbVertex* partner = shorter[j];
    if (previous != nullptr && !pending.empty()) fill(previous, partner, pending);
    weld(partner, v, walkHow);
    previous = partner;
    if (start == nullptr) start = previous;
    ++j;
    pending.clear();
  }
  if (previous != nullptr && !pending.empty()) fill(previous, start, pending);
  return kMeshEditDone;
}

int CtbTopoMeshEditor::WeldLoopsAtMidpoints(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second) {
  return WeldLoops(first, second, 0);
}

int CtbTopoMeshEditor::WeldLoopsAtFirst(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second) {
  return WeldLoops(first, second, 1);
}

int CtbTopoMeshEditor::WeldLoopsAtSecond(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second) {
  return WeldLoops(first, second, 2);
}

// The edge joining a and b; made from a to b and added to the mesh when there is none.
CtbEdge* CtbTopoMeshEditor::EdgeOrNew(CtbVertex* a, CtbVertex* b) {
  if (CtbEdge* found = mesh_->FindEdge(a, b)) return found;
  CtbEdge* made = new CtbEdge(a, b);
  mesh_->AddEdge(made);
  return made;
}

int CtbTopoMeshEditor::BridgeLoops(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  std::vector<CtbVertex*> a, b;
  if (const int status = ReadLoops(first, second, a, b); status != kMeshEditDone) return status;
  const CtbVect3<double> ca = CentroidOf(a);
  const CtbVect3<double> cb = CentroidOf(b);
  if (const int status = RemoveLoopCaps(mesh_, a, b); status != kMeshEditDone) return status;
  const std::vector<CtbVertex*> w = AlignedSecond(a, ca, b, cb);

  // Each band face runs forwards along the first loop and backwards along the aligned second loop,
  // on the sides the caps left free. A face that cannot be made (a missing loop edge, a side taken)
  // is left out.
  const auto face = [this](std::initializer_list<CtbEdge*> edges) {
    CtbCollection<CtbEdge*> loop;
    for (CtbEdge* e : edges) loop.Append(e);
    MakeFaceFromEdges(loop);
  };

  if (a.size() == w.size()) {
    const std::size_t n = a.size();
    for (std::size_t c = 1; c < n; ++c) {
      CtbEdge* e0 = mesh_->FindEdge(a[c - 1], a[c]);
      CtbEdge* e1 = EdgeOrNew(a[c], w[c]);
      CtbEdge* e2 = mesh_->FindEdge(w[c], w[c - 1]);
      CtbEdge* e3 = EdgeOrNew(w[c - 1], a[c - 1]);
      face({e0, e1, e2, e3});
    }
    face({mesh_->FindEdge(a[n - 1], a[0]), mesh_->FindEdge(a[0], w[0]), mesh_->FindEdge(w[0], w[n - 1]),
          mesh_->FindEdge(w[n - 1], a[n - 1])});
    return kMeshEditDone;
  }

  // Unequal loops: the walk goes along the longer loop; the shorter one advances where its next
  // vertex's partner comes, or where its next vertex is nearer than its current one.
  const bool firstShorter = a.size() < w.size();
  std::vector<CtbVertex*> l1 = firstShorter ? std::vector<CtbVertex*>(w.rbegin(), w.rend()) : a;
  std::vector<CtbVertex*> l2 = firstShorter ? std::vector<CtbVertex*>(a.rbegin(), a.rend()) : w;
  const CtbVect3<double> c1 = firstShorter ? cb : ca;
  const CtbVect3<double> c2 = firstShorter ? ca : cb;
  const PointerTable<bool> partners = LoopPartners(l1, c1, l2, c2);

  CtbVertex* k = l2[0];
  CtbVertex* h = l1[0];
  std::size_t j = 1;
  for (std::size_t i = 1; i < l1.size(); ++i) {
    CtbVertex* f = l1[i];
    if (partners.Contains(f) && j < l2.size()) {
      CtbVertex* m = l2[j];
      CtbEdge* hk = EdgeOrNew(h, k);
      CtbEdge* fh = mesh_->FindEdge(f, h);
      CtbEdge* mf = EdgeOrNew(m, f);
      if (k != m) {
        face({hk, fh, mf, mesh_->FindEdge(k, m)});
      } else {
        face({hk, fh, mf});
      }
      h = f;
      k = m;
      ++j;
      continue;
    }
    const CtbVect3<double> p = f->Position() - c1 + c2;
    CtbVertex* m = k;
    if (j < l2.size() && Distance(p, l2[j]->Position()) < Distance(p, k->Position())) m = l2[j];
    CtbEdge* hf = mesh_->FindEdge(h, f);
    CtbEdge* fm = EdgeOrNew(f, m);
    if (m == k) {
      face({hf, fm, EdgeOrNew(h, m)});
    } else {
      CtbEdge* km = EdgeOrNew(k, m);
      face({hf, fm, km, EdgeOrNew(h, k)});
    }
    h = f;
    k = m;
  }
  CtbEdge* hk = EdgeOrNew(h, k);
  CtbEdge* backToStart = mesh_->FindEdge(l1[0], h);
  CtbEdge* across = EdgeOrNew(l2[0], l1[0]);
  if (k != l2[0]) {
    face({hk, backToStart, across, mesh_->FindEdge(k, l2[0])});
  } else {
    face({hk, backToStart, across});
  }
  return kMeshEditDone;
}

int CtbTopoMeshEditor::BridgeFaces(CtbFace* first, CtbFace* second) {
  if (first == nullptr || second == nullptr) return kMeshEditBadArrangement;
  CtbCollection<CtbVertex*> a, b;
  first->CollectVertices(a);
  second->CollectVertices(b);
  return BridgeLoops(a, b);
}
