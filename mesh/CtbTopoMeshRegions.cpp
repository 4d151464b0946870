// Regions of faces around a seed face: by similar normal (smoothed by erosion and dilation), by
// distance within a disc of a share of the mesh's area, and by facing direction; and two tests on a
// region (a cone of normals, faces mostly surrounded by the region).
//
// The floods go depth first in the order of each face's neighbours, as a recursive walk would, but
// keep their own stack so that a large mesh cannot exhaust the call stack.
#include <cmath>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshElementList.h"
#include "mesh/MeshQueries.h"

namespace {

// A pass of the erosion or the dilation stops a region from changing for ever.
constexpr int kMaxPasses = 100;
constexpr double kPi = 3.14159265358979323846;

CtbVect3<double> UnitNormal(const CtbFace* face) {
  CtbVect3<double> n;
  face->ComputeNormal(n);
  const double length = std::sqrt(n.Dot(n));
  return length > 0 ? n / length : n;
}

// Visits the faces reachable from the seed that do not carry the stamp yet: each is marked, and the
// flood passes on into its neighbours when accept says so.
template <class Accept>
void Flood(CtbFace* seed, int32_t stamp, Accept accept) {
  struct Frame {
    CtbCollection<CtbFace*> neighbours;
    int next = 0;
  };
  std::vector<Frame> stack;
  auto visit = [&](CtbFace* f) {
    if (f->mark == stamp) return;
    f->mark = stamp;
    if (!accept(f)) return;
    stack.emplace_back();
    f->CollectNeighbourFaces(stack.back().neighbours);
  };
  visit(seed);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.neighbours.Count()) {
      stack.pop_back();
      continue;
    }
    // visit may grow the stack, so the frame is not used after the call.
    CtbFace* next = top.neighbours.GetAt(top.next++);
    visit(next);
  }
}

// How many of the face's neighbours (as listed, an edge at a time) carry the stamp, and how many it has.
int NeighboursMarked(const CtbFace* f, int32_t stamp, int& total) {
  CtbCollection<CtbFace*> neighbours;
  f->CollectNeighbourFaces(neighbours);
  total = neighbours.Count();
  int marked = 0;
  for (const CtbFace* n : neighbours) marked += n->mark == stamp ? 1 : 0;
  return marked;
}

}  // namespace

void CtbTopoMesh::SelectSmoothRegion(CtbFace* seed, double tolerance, CtbCollection<CtbFace*>& out) {
  if (seed == nullptr || seed->firstHalfEdge == nullptr) return;
  const CtbVect3<double> n = UnitNormal(seed);
  CtbCollection<CtbFace*> region;
  Flood(seed, ++visitStamp, [&](CtbFace* f) {
    if (!(UnitNormal(f).Dot(n) > 1 - tolerance)) return false;
    region.Append(f);
    return true;
  });

  const int32_t in = ++visitStamp;
  for (CtbFace* f : region) f->mark = in;
  // Erosion: a face with fewer than a third of its neighbours in the region leaves it.
  bool changed = true;
  for (int pass = 0; pass < kMaxPasses && changed; ++pass) {
    changed = false;
    for (CtbFace* f : region) {
      int total = 0;
      if (NeighboursMarked(f, in, total) * 3 < total) {
        f->mark = in - 1;
        changed = true;
      }
    }
  }
  // Dilation: a face with more than half of its neighbours in the region joins it.
  changed = true;
  for (int pass = 0; pass < kMaxPasses && changed; ++pass) {
    changed = false;
    for (CtbFace* f : Faces()) {
      if (f->mark == in) {
        out.Append(f);
        continue;
      }
      int total = 0;
      if (NeighboursMarked(f, in, total) * 2 > total) {
        f->mark = in;
        out.Append(f);
        changed = true;
      }
    }
  }
}

void CtbTopoMesh::SelectDiscRegion(CtbFace* seed, int percent, double angleDegrees, CtbCollection<CtbFace*>& out) {
  if (seed == nullptr || seed->firstHalfEdge == nullptr) return;
  const double area = GetTotalArea();
  out.Clear();
  out.Append(seed);
  // The radius of a disc holding that share of the area; a negative share holds nothing.
  const double share = percent > 0 ? percent * 0.01 * area : 0;
  const double radius = std::sqrt(share / kPi);

  CtbCollection<CtbFace*> within(out);
  CtbVect3<double> centre;
  seed->GetCentroid(centre);
  Flood(seed, ++visitStamp, [&](CtbFace* f) {
    CtbCollection<CtbVertex*> corners;
    f->CollectVertices(corners);
    for (const CtbVertex* v : corners) {
      const CtbVect3<double> d = v->Position() - centre;
      if (!(std::sqrt(d.Dot(d)) <= radius)) return false;
    }
    within.Append(f);
    return true;
  });
  if (angleDegrees == 0 || AllFacesWithinAngle(seed, within, angleDegrees)) out = within;
  out.Rewind();
}

void CtbTopoMesh::CollectFacesFacingLike(CtbFace* face, double tolerance, CtbCollection<CtbFace*>& out) {
  if (face == nullptr) return;
  const CtbVect3<double> n = UnitNormal(face);
  for (CtbFace* f : Faces()) {
    if (UnitNormal(f).Dot(n) > 1 - tolerance) out.Append(f);
  }
}

bool AllFacesWithinAngle(const CtbFace* face, CtbCollection<CtbFace*> faces, double angleDegrees) {
  if (face == nullptr) return false;
  const CtbVect3<double> n = UnitNormal(face);
  const double limit = std::cos(angleDegrees * kPi / 360);
  for (const CtbFace* f : faces) {
    if (f != nullptr && UnitNormal(f).Dot(n) < limit) return false;
  }
  return true;
}

bool FilterRegionByNeighbours(CtbFace* seed, CtbCollection<CtbFace*>& region) {
  const CtbCollection<CtbFace*> working(region);
  // An open side has no face across it, which is never a member.
  RecordTable<CtbFace, bool> members(static_cast<std::size_t>(working.Count()));
  for (const CtbFace* f : working) {
    if (f != nullptr) members.Put(f, true);
  }
  region.Clear();
  if (seed != nullptr) region.Append(seed);
  for (CtbFace* f : working) {
    if (f == nullptr) continue;
    CtbCollection<CtbEdge*> edges;
    f->CollectEdges(edges);
    int inside = 0;
    for (const CtbEdge* e : edges) inside += members.Contains(e->GetOtherFace(f)) ? 1 : 0;
    const int d = edges.Count();
    const bool keep = (d >= 5 && inside >= d - 2) || (d == 4 && inside >= 3) || (d == 3 && inside >= 2);
    if (keep) region.Append(f);
  }
  return region.Count() < working.Count();
}
