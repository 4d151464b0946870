/*
 * Walks a shot's border in fixed steps, and looks points up in a triangulation, first among its
 * finite triangles and then by stepping inward from the infinite ones around the hull.
 */
#include "stitch/DeformationMesh.h"

void ForEachMeshBorderPoint(int width, int height, const std::function<void(double x, double y)>& visit) {
  for (int x = 0; x <= width; x += kMeshBorderSpacing) {
    visit(x, 0);
    visit(x, height);
  }
  // At width 120 the loop stops at x = 100, so the right-hand corners are added here; at width 100
  // it has already visited them.
  if (width % kMeshBorderSpacing != 0) {
    visit(width, 0);
    visit(width, height);
  }
  // Starts one step in and stops short of the height because the corners have been visited above.
  for (int y = kMeshBorderSpacing; y < height; y += kMeshBorderSpacing) {
    visit(0, y);
    visit(width, y);
  }
}

namespace {

// The live finite triangle across the finite edge of a triangle with one infinite vertex.
CtbDelaunayTriangle* FiniteAcrossHullEdge(CtbDelaunayTriangle* outer) {
  if (outer == nullptr || outer->Kind() != 1) return nullptr;
  // The neighbour stored at the infinite vertex's index is the one across the finite edge.
  const int infinite = (outer->flags & CtbDelaunayTriangle::kLastFiniteBit) ? 1 : 2;
  CtbDelaunayTriangle* inner = outer->neighbours[infinite];
  return inner != nullptr && inner->Kind() == 0 && !inner->IsDead() ? inner : nullptr;
}

}  // namespace

CtbDelaunayTriangle* FindMeshTriangle(CtbDelaunayTriangulation& mesh, const CtbDelaunayVertex& p) {
  if (CtbDelaunayTriangle* t = mesh.LocateFinite(&p)) return t;
  CtbDelaunayTriangle* t = mesh.Locate(&p);
  if (t == nullptr) return nullptr;
  if (t->Kind() == 1) return FiniteAcrossHullEdge(t);
  if (t->Kind() != 2) return nullptr;
  CtbDelaunayTriangle* best = nullptr;
  double bestDistance = 0;
  for (int i = 1; i <= 2; ++i) {
    CtbDelaunayTriangle* inner = FiniteAcrossHullEdge(t->neighbours[i]);
    if (inner == nullptr) continue;
    const CtbDelaunayVertex c = inner->Centroid();
    const double d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
    // Squared distances are enough to compare, and a tie keeps the first candidate.
    if (best == nullptr || d < bestDistance) {
      best = inner;
      bestDistance = d;
    }
  }
  return best;
}
