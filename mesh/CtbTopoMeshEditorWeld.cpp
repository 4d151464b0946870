// Welding: sewing open parts of a mesh together at boundary vertices.
//
// A vertex weld moves every half-edge of the removed vertex onto the kept one; then, on each side of
// the seam, two boundary edges that now join the same pair of vertices become one edge whose two
// halves are the sides that carry faces. The open halves and the dropped edge are released at once.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/MeshElementList.h"
#include "mesh/MeshQueries.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// Turning round v from h (pointing to v) across faces, the first half-edge pointing to v without a
// face; h itself when the turn closes without one (or null for a null h).
CtbHalfEdge* BoundaryHalfEdgeFrom(CtbHalfEdge* h, int limit) {
  if (h == nullptr) return nullptr;
  CtbHalfEdge* current = h;
  for (int steps = 0; current->face != nullptr && steps <= limit; ++steps) {
    CtbHalfEdge* following = TwinHalfEdge(NextHalfEdge(current));
    if (following == nullptr || following == h) break;
    current = following;
  }
  return current;
}

// Turning the other way from e (pointing to v): the first half-edge pointing to v whose twin has no
// face.
CtbHalfEdge* OpenTwinHalfEdgeFrom(CtbHalfEdge* e, int limit) {
  if (e == nullptr) return nullptr;
  CtbHalfEdge* current = e;
  for (int steps = 0; current->twin->face != nullptr && steps <= limit; ++steps) {
    CtbHalfEdge* before = current->twin->previous;
    if (before == nullptr || before == e) break;
    current = before;
  }
  return current;
}

bool IsOnBoundary(CtbVertex* v) {
  if (v->halfEdge == nullptr) return false;
  const CtbHalfEdge* found = BoundaryHalfEdgeFrom(v->halfEdge, v->halfEdges.Count());
  return found->face == nullptr;
}

// Joins the two boundary edges of open (no face, pointing to the seam vertex) and keeps (its twin has
// no face): keeps and open's twin become the two halves of one edge, open's edge or keeps' edge as
// the caller says; the other edge, open and keeps' twin are released.
void MergeSeam(CtbTopoMesh* mesh, CtbHalfEdge* open, CtbHalfEdge* keeps, bool survivorIsOpenEdge) {
  CtbHalfEdge* openTwin = open->twin;
  CtbHalfEdge* keepsTwin = keeps->twin;
  CtbEdge* survivor = survivorIsOpenEdge ? open->edge : keeps->edge;
  CtbEdge* gone = survivorIsOpenEdge ? keeps->edge : open->edge;
  mesh->RemoveEdgeFromList(gone);
  keepsTwin->vertex->RemoveHalfEdge(keepsTwin);
  open->vertex->RemoveHalfEdge(open);
  keeps->twin = openTwin;
  openTwin->twin = keeps;
  keeps->edge = survivor;
  openTwin->edge = survivor;
  survivor->halfEdge = survivorIsOpenEdge ? openTwin : keeps;
  // The dropped edge no longer owns its half-edges: detach them before releasing it.
  gone->halfEdge = nullptr;
  delete keepsTwin;
  delete open;
  delete gone;
}

// The distance the closest-pair search of a face weld compares corners by.
double CornerDistance(const CtbVect3<double>& a, const CtbVect3<double>& b) {
  const CtbVect3<double> d = a - b;
  return std::sqrt(d.Dot(d));
}

// The search's running minimum starts here: pairs this far apart or further never count.
constexpr double kFarthestPair = 99999.0;

// The corners of the second face by position, in a tree of boxes, for the closest-pair search of a
// weld of large faces. Corners at one position count as the first of them in loop order, which is
// the one the scan of all pairs would take; corners with a coordinate that is not finite are left
// out, as their distances (infinite or not a number) never beat the running minimum.
class CornerTree {
 public:
  explicit CornerTree(const std::vector<CtbHalfEdge*>& loop) {
    points_.reserve(loop.size());
    for (std::size_t k = 0; k < loop.size(); ++k) {
      const CtbVect3<double> p = loop[k]->vertex->Position();
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) points_.push_back({p, static_cast<int>(k)});
    }
    std::sort(points_.begin(), points_.end(), [](const Point& a, const Point& b) {
      if (a.position.x != b.position.x) return a.position.x < b.position.x;
      if (a.position.y != b.position.y) return a.position.y < b.position.y;
      if (a.position.z != b.position.z) return a.position.z < b.position.z;
      return a.index < b.index;
    });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < points_.size(); ++k) {
      if (kept > 0 && SamePosition(points_[kept - 1].position, points_[k].position)) continue;
      points_[kept++] = points_[k];
    }
    points_.resize(kept);
    if (!points_.empty()) Build(0, points_.size());
  }

  // The search state for one corner of the first face: the running minimum, the index of the corner
  // that holds it, and whether that corner was found for this same query (then a corner as close with
  // a smaller index replaces it, as the scan meets the second face's corners in loop order).
  struct Best {
    double distance = kFarthestPair;
    int index = -1;
    bool thisQuery = false;
  };

  void Search(const CtbVect3<double>& p, Best& best) const {
    if (!points_.empty()) Visit(0, p, best);
  }

 private:
  struct Point {
    CtbVect3<double> position;
    int index;
  };
  struct Node {
    CtbVect3<double> low, high;
    std::size_t begin = 0, end = 0;
    int left = -1, right = -1;
  };
  static constexpr std::size_t kLeafSize = 8;

  static bool SamePosition(const CtbVect3<double>& a, const CtbVect3<double>& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }

  int Build(std::size_t begin, std::size_t end) {
    const int at = static_cast<int>(nodes_.size());
    nodes_.push_back({});
    CtbVect3<double> low = points_[begin].position;
    CtbVect3<double> high = low;
    for (std::size_t k = begin + 1; k < end; ++k) {
      const CtbVect3<double>& p = points_[k].position;
      low = CtbVect3<double>(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
      high = CtbVect3<double>(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    nodes_[static_cast<std::size_t>(at)].low = low;
    nodes_[static_cast<std::size_t>(at)].high = high;
    nodes_[static_cast<std::size_t>(at)].begin = begin;
    nodes_[static_cast<std::size_t>(at)].end = end;
    if (end - begin <= kLeafSize) return at;
    // Split at the median of the widest side.
    const CtbVect3<double> size = high - low;
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
    const auto coordinate = [axis](const Point& p) {
      return axis == 0 ? p.position.x : (axis == 1 ? p.position.y : p.position.z);
    };
    const std::size_t middle = begin + (end - begin) / 2;
    std::nth_element(points_.begin() + static_cast<std::ptrdiff_t>(begin),
                     points_.begin() + static_cast<std::ptrdiff_t>(middle),
                     points_.begin() + static_cast<std::ptrdiff_t>(end),
                     [&coordinate](const Point& a, const Point& b) { return coordinate(a) < coordinate(b); });
    const int left = Build(begin, middle);
    const int right = Build(middle, end);
    nodes_[static_cast<std::size_t>(at)].left = left;
    nodes_[static_cast<std::size_t>(at)].right = right;
    return at;
  }

  // A distance no corner in the node's box can come under. Each coordinate's gap to the box is at most
  // the rounded difference to any corner inside (rounding keeps order), and so is the distance made
  // from the gaps the same way as from the differences.
  static double BoxDistance(const Node& node, const CtbVect3<double>& p) {
    const auto gap = [](double v, double low, double high) {
      return v < low ? low - v : (v > high ? v - high : 0.0);
    };
    const CtbVect3<double> d(gap(p.x, node.low.x, node.high.x), gap(p.y, node.low.y, node.high.y),
                             gap(p.z, node.low.z, node.high.z));
    return std::sqrt(d.Dot(d));
  }

  // Whether the node may hold a corner that replaces the best.
  static bool MayImprove(double bound, const Best& best) {
    return bound < best.distance || (best.thisQuery && bound == best.distance);
  }

  void Visit(int at, const CtbVect3<double>& p, Best& best) const {
    const Node& node = nodes_[static_cast<std::size_t>(at)];
    if (node.left < 0) {
      for (std::size_t k = node.begin; k < node.end; ++k) {
        const double d = CornerDistance(p, points_[k].position);
        if (d < best.distance || (best.thisQuery && d == best.distance && points_[k].index < best.index)) {
          best.distance = d;
          best.index = points_[k].index;
          best.thisQuery = true;
        }
      }
      return;
    }
    int first = node.left;
    int second = node.right;
    double firstBound = BoxDistance(nodes_[static_cast<std::size_t>(first)], p);
    double secondBound = BoxDistance(nodes_[static_cast<std::size_t>(second)], p);
    if (secondBound < firstBound) {
      std::swap(first, second);
      std::swap(firstBound, secondBound);
    }
    if (MayImprove(firstBound, best)) Visit(first, p, best);
    if (MayImprove(secondBound, best)) Visit(second, p, best);
  }

  std::vector<Point> points_;
  std::vector<Node> nodes_;
};

// The corner pair a weld of two faces starts from: of all pairs (a of the first loop, b of the second)
// closer than kFarthestPair, the closest, and of equally close pairs the first met with the first
// loop outer and the second inner. Indices into the loops; -1 when no pair is that close.
std::pair<int, int> ClosestCornerPair(const std::vector<CtbHalfEdge*>& loopA, const std::vector<CtbHalfEdge*>& loopB) {
  int bestA = -1;
  int bestB = -1;
  // Small faces: every pair, in that order.
  if (loopA.size() * loopB.size() <= 1024) {
    double best = kFarthestPair;
    for (std::size_t i = 0; i < loopA.size(); ++i) {
      for (std::size_t j = 0; j < loopB.size(); ++j) {
        const double d = CornerDistance(loopA[i]->vertex->Position(), loopB[j]->vertex->Position());
        if (d < best) {
          best = d;
          bestA = static_cast<int>(i);
          bestB = static_cast<int>(j);
        }
      }
    }
    return {bestA, bestB};
  }
  // Larger ones: each corner of the first asks the tree for a closer corner of the second (or, once it
  // holds the minimum itself, one as close and earlier in the loop).
  const CornerTree tree(loopB);
  CornerTree::Best best;
  for (std::size_t i = 0; i < loopA.size(); ++i) {
    best.thisQuery = false;
    tree.Search(loopA[i]->vertex->Position(), best);
    if (best.thisQuery) {
      bestA = static_cast<int>(i);
      bestB = best.index;
    }
  }
  return {bestA, bestB};
}

}  // namespace

int CtbTopoMeshEditor::WeldVertices(CtbVertex* keep, CtbVertex* remove, const CtbVect3<double>* position) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (keep == nullptr || remove == nullptr) return kMeshEditBadArrangement;
  if (keep == remove) return kMeshEditSameVertex;
  if (VerticesShareFace(keep, remove)) return kMeshEditShareFace;
  // An edge between the two, even one without faces, would become a loop on the kept vertex.
  if (FindEdge(keep, remove) != nullptr) return kMeshEditAlreadyJoined;
  if (!IsOnBoundary(keep) || !IsOnBoundary(remove)) return kMeshEditBadArgument;

  CtbHalfEdge* formerReference = remove->halfEdge;
  for (CtbHalfEdge* h : remove->halfEdges) {
    h->vertex = keep;
    keep->halfEdges.Append(h);
  }
  if (position != nullptr) {
    keep->x = position->x;
    keep->y = position->y;
    keep->z = position->z;
  }
  const int limit = keep->halfEdges.Count();

  // Keep's side of the seam.
  CtbHalfEdge* c = BoundaryHalfEdgeFrom(keep->halfEdge, limit);
  CtbHalfEdge* e = OpenTwinHalfEdgeFrom(formerReference, limit);
  if (c->face == nullptr && e->twin->face == nullptr && c->edge != e->edge && c->twin->vertex == e->twin->vertex) {
    MergeSeam(mesh_, c, e, true);
  }
  // Remove's side, the mirror.
  CtbHalfEdge* g = BoundaryHalfEdgeFrom(formerReference, limit);
  CtbHalfEdge* h = OpenTwinHalfEdgeFrom(keep->halfEdge, limit);
  if (g != nullptr && h != nullptr && g->face == nullptr && h->twin->face == nullptr && g->edge != h->edge &&
      g->twin->vertex == h->twin->vertex) {
    MergeSeam(mesh_, g, h, false);
  }

  mesh_->RemoveVertexFromList(remove);
  ReleaseVertex(remove);
  return kMeshEditDone;
}

int CtbTopoMeshEditor::WeldEdges(CtbEdge* first, CtbEdge* second) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (first == nullptr || second == nullptr || first->halfEdge == nullptr || second->halfEdge == nullptr ||
      first == second) {
    return kMeshEditBadArrangement;
  }
  if (EdgesShareFace(first, second)) return kMeshEditShareFace;
  if (!IsBoundaryEdge(first) && !IsBoundaryEdge(second)) return kMeshEditNoBoundaryEdge;

  const auto sideWithFace = [](CtbEdge* e) { return e->halfEdge->face != nullptr ? e->halfEdge : e->halfEdge->twin; };
  CtbHalfEdge* q = sideWithFace(first);
  CtbHalfEdge* p = sideWithFace(second);
  CtbVertex* r = q->vertex;
  CtbVertex* s = q->twin->vertex;
  CtbVertex* u = p->vertex;
  CtbVertex* w = p->twin->vertex;
  // Ends that already coincide need no weld, so only ends still apart are tested for an edge between
  // them (any vertex has an edge "to itself" in the sense of FindEdge).
  if ((r != w && mesh_->FindEdge(r, w) != nullptr) || (s != u && mesh_->FindEdge(s, u) != nullptr)) {
    return kMeshEditAlreadyJoined;
  }

  const auto midpoint = [](const CtbVertex* a, const CtbVertex* b) {
    return CtbVect3<double>((a->x + b->x) * 0.5, (a->y + b->y) * 0.5, (a->z + b->z) * 0.5);
  };
  if (r != w) {
    const CtbVect3<double> middle = midpoint(r, w);
    if (WeldVertices(r, w, &middle) == kMeshEditDone) {
      // w is gone; an end that was w is r now.
      if (s == w) s = r;
      if (u == w) u = r;
    }
  }
  if (s == u) return kMeshEditDone;
  const CtbVect3<double> middle = midpoint(s, u);
  WeldVertices(s, u, &middle);
  return kMeshEditDone;
}

int CtbTopoMeshEditor::WeldFaces(CtbFace* first, CtbFace* second) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (first == nullptr || second == nullptr || first->firstHalfEdge == nullptr ||
      second->firstHalfEdge == nullptr || first == second) {
    return kMeshEditBadArrangement;
  }
  if (FacesShareEdge(first, second)) return kMeshEditAlreadyJoined;
  if (NormalOf(first).Dot(NormalOf(second)) >= 0) return kMeshEditFacesNotOpposed;
  const std::vector<CtbHalfEdge*> loopA = LoopOf(first);
  const std::vector<CtbHalfEdge*> loopB = LoopOf(second);
  if (loopA.size() != loopB.size()) return kMeshEditCornerCountsDiffer;

  // A face with no open edge has nothing to weld to: it is deleted, which is the whole operation.
  for (CtbFace* face : {second, first}) {
    if (!IsInteriorFace(face)) continue;
    Mark(face);
    mesh_->DeleteFace(face);
    return kMeshEditDone;
  }

  const auto [closestA, closestB] = ClosestCornerPair(loopA, loopB);
  CtbHalfEdge* bestA = closestA >= 0 ? loopA[static_cast<std::size_t>(closestA)] : loopA.front();
  CtbHalfEdge* bestB = closestA >= 0 ? loopB[static_cast<std::size_t>(closestB)] : loopB.front();

  // The corner pairs, and the rim edges open on their outer side on both faces.
  std::vector<std::pair<CtbVertex*, CtbVertex*>> pairs;
  std::vector<CtbEdge*> openRims;
  CtbHalfEdge* a = bestA;
  CtbHalfEdge* b = bestB;
  for (std::size_t step = 0; step < loopA.size(); ++step) {
    pairs.emplace_back(a->vertex, b->vertex);
    if (a->twin->face == nullptr && b->next->twin->face == nullptr) {
      openRims.push_back(a->edge);
      openRims.push_back(b->next->edge);
    }
    a = a->next;
    b = b->previous;
  }

  mesh_->DetachFace(first);
  mesh_->DetachFace(second);
  // The rims open on both faces have no face left at all. They go before the welds, so that the seams
  // the welds close are found among edges that still border a face.
  for (CtbEdge* e : openRims) {
    mesh_->RemoveEdgeFromList(e);
    ReleaseEdge(e);
  }

  // A vertex welded away is met again as the vertex it was welded into. The table goes by address:
  // its keys are released vertices.
  PointerTable<CtbVertex*> weldedInto;
  const auto current = [&weldedInto](CtbVertex* v) {
    for (CtbVertex* into = weldedInto.Get(v); into != nullptr; into = weldedInto.Get(v)) v = into;
    return v;
  };
  for (auto [keep, remove] : pairs) {
    keep = current(keep);
    remove = current(remove);
    if (keep == remove) continue;
    const CtbVect3<double> middle((keep->x + remove->x) * 0.5, (keep->y + remove->y) * 0.5,
                                  (keep->z + remove->z) * 0.5);
    // A corner left with no edge at all (its rims are gone) simply joins the other at the middle.
    if (keep->halfEdge == nullptr) std::swap(keep, remove);
    if (remove->halfEdge == nullptr) {
      keep->x = middle.x;
      keep->y = middle.y;
      keep->z = middle.z;
      mesh_->RemoveVertexFromList(remove);
      ReleaseVertex(remove);
      weldedInto.Put(remove, keep);
      continue;
    }
    if (WeldVertices(keep, remove, &middle) == kMeshEditDone) weldedInto.Put(remove, keep);
  }
  return kMeshEditDone;
}
