/*
 * Links a face into the half-edges of a closed edge loop and answers shape and neighbour queries
 * by walking that loop. The constructors that take edges and both relinking methods end in Link,
 * which sets firstHalfEdge only once each corner has been resolved; the queries start there and
 * store nothing. Corner texture coordinates are different: they are a copy that UpdateCornerUVs
 * takes from the half-edges. Material ids are a separate list that linking leaves alone.
 */
#include "mesh/CtbFace.h"

#include <cmath>
#include <utility>
#include <vector>

#include "geometry/CtbTesselator.h"
#include "mesh/CtbEdge.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbRecordPool.h"
#include "mesh/MeshElementList.h"
#include "mesh/CtbVertex.h"
#include "mesh/LoopWalk.h"
#include "mesh/MeshQueries.h"

namespace {

// Room the area computation reserves for the triangles of one face.
constexpr int kAreaTriangles = 100;

// Half the lengths of (a - c) x (b - c) summed over the three sides: the triangle's area as the sum
// of the three triangles it makes with its centroid c.
double TriangleAreaFromCentroid(const CtbVect3<double> (&corners)[3]) {
  const CtbVect3<double> c = (corners[0] + corners[1] + corners[2]) * (1.0 / 3);
  double area = 0;
  // For (0,0,0), (2,0,0), (0,2,0) each side contributes half of 4/3, that is 2/3, and the three
  // add up to 2.
  for (int k = 0; k < 3; ++k) {
    const CtbVect3<double> cross = (corners[k] - c).Cross(corners[(k + 1) % 3] - c);
    area += 0.5 * std::sqrt(cross.Dot(cross));
  }
  return std::fabs(area);
}

}  // namespace

// The size is ignored because pool slots are exactly sizeof(CtbFace), so a derived class with more
// data needs its own operator.
void* CtbFace::operator new(std::size_t) { return CtbRecordPool<CtbFace>::Allocate(); }

void CtbFace::operator delete(void* record) { CtbRecordPool<CtbFace>::Release(record); }

int PoolRecordNumber(const CtbFace* record) { return CtbRecordPool<CtbFace>::RecordNumber(record); }

CtbFace::CtbFace(CtbCollection<CtbEdge*>& loop) { Link(loop); }

CtbFace::CtbFace(CtbEdge* e0, CtbEdge* e1, CtbEdge* e2) { SetTriangle(e0, e1, e2); }

CtbFace::~CtbFace() { FreeStorage(); }

void CtbFace::SetEdgeLoop(CtbCollection<CtbEdge*>& loop) { Link(loop); }

void CtbFace::SetTriangle(CtbEdge* e0, CtbEdge* e1, CtbEdge* e2) {
  CtbCollection<CtbEdge*> loop;
  loop.Append(e0);
  loop.Append(e1);
  loop.Append(e2);
  Link(loop);
}

void CtbFace::Link(CtbCollection<CtbEdge*>& loop) {
  firstHalfEdge = nullptr;
  // Relinking resets the mark and flags too, while cornerUVs_ keeps the former loop's values until
  // UpdateCornerUVs runs.
  mark = -1;
  flagA = 0;
  flagB = 0;
  const int n = loop.Count();
  vertexCount = n;
  // Two edges leave vertexCount at 2 although there is no loop, so emptiness is told by
  // firstHalfEdge, not by the count.
  if (n < 3) return;

  // For each corner, the half-edge arriving on edge k and the one leaving on edge k + 1. All are found
  // before any link is written, so a broken loop leaves every half-edge as it was.
  std::vector<std::pair<CtbHalfEdge*, CtbHalfEdge*>> corners(static_cast<std::size_t>(n));
  loop.Rewind();
  for (int k = 0; k < n; ++k, loop.Next()) {
    CtbEdge* arriving = loop.GetAt(k);
    CtbEdge* leaving = loop.GetAt((k + 1) % n);
    CtbVertex* corner = CommonVertexOfEdges(arriving, leaving);
    CtbHalfEdge* in = HalfEdgeOfEdgeTo(arriving, corner);
    // The leaving edge's half-edge that points to the corner runs backwards for this loop, so its
    // twin is taken. A null passes through TwinHalfEdge and is caught by the test below.
    CtbHalfEdge* out = TwinHalfEdge(HalfEdgeOfEdgeTo(leaving, corner));
    if (in == nullptr || out == nullptr) {
      vertexCount = 0;
      return;
    }
    corners[static_cast<std::size_t>(k)] = {in, out};
  }
  for (auto& [in, out] : corners) {
    in->next = out;
    out->previous = in;
    in->face = this;
    out->face = this;
  }
  // The last corner joins edge n-1 to edge 0, so its outgoing half-edge lies on edge 0. For edges
  // P0P1, P1P2, P2P0 the corners are P1, P2, P0 and the loop starts with the half-edge from P0 to
  // P1.
  firstHalfEdge = corners.back().second;
}

void CtbFace::FreeStorage() {
  firstHalfEdge = nullptr;
  // The contents move into locals that are destroyed on return. The destructor calls this again
  // after an owner's own call, so it has to work on collections already emptied.
  CtbCollection<int> ids(std::move(materialIds_));
  CtbCollection<CtbVect3<double>> uvs(std::move(cornerUVs_));
}

void CtbFace::ComputeNormal(CtbVect3<double>& out) const {
  CtbVect3<double> n;
  // Sums one term per side, from this corner to the next. The unit square (0,0), (1,0), (1,1),
  // (0,1) at z = 0 gives n.z = 2, twice its area, and the normal (0,0,1).
  ForEachHalfEdge(this, [&n](const CtbHalfEdge* h) {
    if (h->next == nullptr) return;
    const CtbVertex* c = h->vertex;
    const CtbVertex* d = h->next->vertex;
    n.x += (c->y - d->y) * (c->z + d->z);
    n.y += (c->z - d->z) * (c->x + d->x);
    n.z += (c->x - d->x) * (c->y + d->y);
  });
  if (n.x == 0 && n.y == 0 && n.z == 0) {
    out = n;
    return;
  }
  out = n / std::sqrt(n.Dot(n));
}

void CtbFace::GetCentroid(CtbVect3<double>& out) const {
  CtbVect3<double> sum;
  int count = 0;
  ForEachHalfEdge(this, [&](const CtbHalfEdge* h) {
    sum = sum + h->vertex->Position();
    ++count;
  });
  out = count == 0 ? CtbVect3<double>() : sum * (1.0 / count);
}

double CtbFace::ComputeArea() const {
  if (firstHalfEdge == nullptr) return 0;
  std::vector<CtbVect3<double>> positions;
  ForEachHalfEdge(this, [&positions](const CtbHalfEdge* h) { positions.push_back(h->vertex->Position()); });
  // The walk must agree with the stored count before the triangle shortcut is taken.
  if (vertexCount == 3 && positions.size() == 3) {
    return TriangleAreaFromCentroid({positions[0], positions[1], positions[2]});
  }
  CtbTesselator2 tesselator;
  tesselator.Reserve(kAreaTriangles);
  // Added in loop order, because the triangles' indices are used below to look up positions.
  for (const CtbVect3<double>& p : positions) tesselator.AddVertex(p.x, p.y, p.z);
  if (!tesselator.Tesselate()) return 0;
  const auto& triangles = tesselator.Triangles();
  double area = 0;
  // Floating-point sums depend on their order, so walking the triangles forwards could change the
  // last digits.
  for (auto t = triangles.rbegin(); t != triangles.rend(); ++t) {
    area += TriangleAreaFromCentroid({positions[(*t)[0]], positions[(*t)[1]], positions[(*t)[2]]});
  }
  return area;
}

void CtbFace::CollectVertices(CtbCollection<CtbVertex*>& out) const {
  ForEachHalfEdge(this, [&out](CtbHalfEdge* h) { out.Append(h->vertex); });
}

void CtbFace::CollectEdges(CtbCollection<CtbEdge*>& out) const {
  ForEachHalfEdge(this, [&out](CtbHalfEdge* h) { out.Append(h->edge); });
}

void CtbFace::CollectHalfEdges(CtbCollection<CtbHalfEdge*>& out) const {
  ForEachHalfEdge(this, [&out](CtbHalfEdge* h) { out.Append(h); });
}

void CtbFace::CollectNeighbourFaces(CtbCollection<CtbFace*>& out) const {
  // Repeats are not filtered: a face that shares two edges with this one is appended for each.
  ForEachHalfEdge(this, [&out](CtbHalfEdge* h) {
    if (h->twin != nullptr && h->twin->face != nullptr) out.Append(h->twin->face);
  });
}

void CtbFace::CollectOppositeVertices(CtbCollection<CtbVertex*>& out) const {
  ForEachHalfEdge(this, [&out](CtbHalfEdge* h) {
    if (h->twin != nullptr && h->twin->face != nullptr && h->twin->next != nullptr) {
      // The twin ends where h starts, so its next leads on to the following corner. In a triangle
      // that is the corner off the shared edge; in a larger face it is only the next one along.
      out.Append(h->twin->next->vertex);
    }
  });
}

void CtbFace::UpdateCornerUVs() {
  cornerUVs_.Clear();
  ForEachHalfEdge(this, [this](const CtbHalfEdge* h) {
    CtbVect3<double> uv;
    // Corners without a record are skipped, so an index here is not a corner number: if the second
    // of four has none, entry 1 belongs to the third.
    if (h->GetUV(uv)) cornerUVs_.Append(uv);
  });
}

void CtbFace::AddMaterial(int id) {
  if (!HasMaterial(id)) materialIds_.Append(id);
}

void CtbFace::SetMaterial(int id) {
  materialIds_.Clear();
  materialIds_.Append(id);
}

void CtbFace::SetMaterialIds(const CtbCollection<int>& ids) { materialIds_ = ids; }

bool CtbFace::RemoveMaterial(int id) { return materialIds_.Remove(id); }

bool CtbFace::HasMaterial(int id) { return materialIds_.Find(id); }

bool CtbFace::HasMaterial(int id) const {
  for (int held : materialIds_) {
    if (held == id) return true;
  }
  return false;
}

bool CtbFace::HasNoMaterial() const { return materialIds_.Count() == 0; }

CtbCollection<int> CtbFace::GetMaterialIds() const { return materialIds_; }

CtbHalfEdge* FindCornerHalfEdge(const CtbFace* face, const CtbVertex* vertex) {
  if (face == nullptr) return nullptr;
  CtbHalfEdge* found = nullptr;
  ForEachHalfEdge(face, [&](CtbHalfEdge* h) {
    // The visitor returns nothing that could end the walk, so the null test keeps the first match.
    if (found == nullptr && h->vertex == vertex) found = h;
  });
  return found;
}
