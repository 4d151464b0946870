// Ready-made shapes: flat grids, sphere, disc, cylinder, cone, subdivided cube, a slab on two end
// panels, and the plain box.
//
// Rings of vertices round an axis are joined as edge chains (each new vertex to the previous one), so
// the fans and bridges of the chain operations close them into bands. A ring vertex q sits at the
// angle -q * sweep / segments.
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbVertex.h"

namespace {

// A full turn as the sweep parameters hold it.
constexpr double kSinglePrecisionTurn = 6.2831854820251465;
// Neighbouring floats near this value lie about 4.8e-7 apart, so within this tolerance only the
// one float nearest to two pi counts as a full turn. Any other sweep, larger ones included, gives
// an open shape.
constexpr double kFullTurnTolerance = 1e-10;
// Thickness of the slab and depth of its panels, as fractions of its length and depth.
constexpr double kSlabThickness = 0.05;
constexpr double kPanelDepth = 0.1;

bool IsFullTurn(float sweep) { return std::fabs(sweep - kSinglePrecisionTurn) < kFullTurnTolerance; }

// Rounds through single precision and widens again, so that the coordinate is one a float can hold
// exactly.
double Single(double value) { return static_cast<float>(value); }

// Pi is rounded to a float too, which makes it slightly larger than M_PI; the sphere's polar
// angles are built on this value.
const double kPi = static_cast<float>(M_PI);

}  // namespace

// A ring (closed) or chain of vertices at the radius and height about the axis (1: y, 2: z), joined
// as an edge chain; the ring's list starts with its closing edge. Returns the first vertex.
CtbVertex* CtbTopoMeshCreator::RingOfVertices(double radius, double height, int axis, int segments, double sweep,
                                              bool closed, CtbCollection<CtbEdge*>& edges,
                                              CtbCollection<CtbVertex*>& vertices) {
  // An open sweep needs a vertex at both ends: two segments over a quarter turn give three
  // vertices at 0, -45 and -90 degrees, while a closed ring of four gives four at 0, -90, -180 and
  // -270.
  const int count = closed ? segments : segments + 1;
  std::vector<CtbEdge*> made;
  for (int q = 0; q < count; ++q) {
    const double phi = -q * sweep / segments;
    const double a = radius * std::cos(phi), b = radius * std::sin(phi);
    CtbVertex* v = axis == 1 ? MakeVertex(a, height, b) : MakeVertex(a, b, height);
    // The previous vertex is looked up by its index in the output list, so both lists must arrive
    // empty.
    if (q > 0) {
      CtbEdge* e = new CtbEdge(v, vertices.GetAt(q - 1));
      mesh_->AddEdge(e);
      made.push_back(e);
    }
    vertices.Append(v);
  }
  // The closing edge can only be made once the last vertex exists, yet it goes into the list
  // first. HubFan orders its ring the same way, so edges at one index span the same angle when two
  // rings are bridged.
  if (closed) {
    CtbEdge* closing = new CtbEdge(vertices.GetAt(0), vertices.GetAt(count - 1));
    mesh_->AddEdge(closing);
    edges.Append(closing);
  }
  for (CtbEdge* e : made) edges.Append(e);
  return vertices.GetAt(0);
}

// The sign of count is ignored, and plane names the coordinate held at zero (0: x, 1: y, 2: z). A
// count of zero or another plane makes nothing and still reports success.
bool CtbTopoMeshCreator::MakeGrid(float spacing, int count, int plane) {
  const int n = std::abs(count);
  if (n == 0 || plane < 0 || plane > 2) return true;
  std::map<std::pair<int, int>, CtbVertex*> grid;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      // Half the count is subtracted as a double so that odd counts stay centred: three cells of
      // spacing 1 give -1.5, -0.5, 0.5 and 1.5.
      const double u = spacing * (i - n / 2.0), w = spacing * (j - n / 2.0);
      grid[{i, j}] = plane == 0 ? new CtbVertex(0, u, w) : (plane == 1 ? new CtbVertex(u, 0, w) : new CtbVertex(u, w, 0));
    }
  }
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (i > 0) GetEdgeForFace(grid[{i - 1, j}], grid[{i, j}]);
      if (j > 0) GetEdgeForFace(grid[{i, j - 1}], grid[{i, j}]);
      if (i == 0 || j == 0) continue;
      CtbCollection<CtbVertex*> quad;
      // In x and z the plain corner order would turn about the negative y axis, so this plane
      // takes its corners in another order; with it, the corners of all three planes turn
      // counterclockwise about the positive axis.
      if (plane == 1) {
        for (auto c : {std::pair{i - 1, j}, {i, j}, {i, j - 1}, {i - 1, j - 1}}) quad.Append(grid[c]);
      } else {
        for (auto c : {std::pair{i - 1, j - 1}, {i, j - 1}, {i, j}, {i - 1, j}}) quad.Append(grid[c]);
      }
      MakeFace(quad);
    }
  }
  return true;
}

// Vertices run row by row from the corner at -size / 2, size / 2, with y falling as q grows. Size
// 2 in four columns puts x at -1, -0.5, 0, 0.5 and 1.
bool CtbTopoMeshCreator::MakePlaneGrid(float size, int columns, int rows) {
  if (columns < 1 || rows < 1) return true;
  std::vector<std::vector<CtbVertex*>> at(static_cast<std::size_t>(rows + 1));
  for (int q = 0; q <= rows; ++q) {
    for (int p = 0; p <= columns; ++p) {
      at[q].push_back(MakeVertex(p * double(size) / columns - size / 2.0, size / 2.0 - q * double(size) / rows, 0));
    }
  }
  bool first = true;
  // Neighbouring cells share an edge, so it is looked up before it is made; a cell's right side
  // comes back as the next cell's left. The mesh's entry is taken from the very first edge made.
  const auto edge = [&](CtbVertex* a, CtbVertex* b) {
    CtbEdge* e = mesh_->FindEdge(a, b);
    if (e == nullptr) {
      e = new CtbEdge(a, b);
      mesh_->AddEdge(e);
      if (first) mesh_->entryHalfEdge = e->halfEdge;
      first = false;
    }
    return e;
  };
  for (int q = 0; q < rows; ++q) {
    for (int p = 0; p < columns; ++p) {
      CtbCollection<CtbEdge*> loop;
      loop.Append(edge(at[q][p], at[q][p + 1]));
      loop.Append(edge(at[q][p], at[q + 1][p]));
      loop.Append(edge(at[q + 1][p], at[q + 1][p + 1]));
      loop.Append(edge(at[q + 1][p + 1], at[q][p + 1]));
      MakeFaceFromEdges(loop);
    }
  }
  return true;
}

// Makes the innermost ring together with its spokes and triangles. The count is m for a closed fan
// and m + 1 for an open one, and outer receives the ring edges in the order of RingOfVertices,
// ready to be bridged to the next ring.
void CtbTopoMeshCreator::HubFan(CtbVertex* hub, double rho, double height, int count, int m, float sweep,
                                bool closed, CtbCollection<CtbEdge*>& outer) {
  std::vector<CtbVertex*> ring;
  std::vector<CtbEdge*> spokes;
  std::vector<CtbEdge*> ringEdges;
  for (int q = 0; q < count; ++q) {
    const double phi = -q * double(sweep) / m;
    CtbVertex* v = MakeVertex(rho * std::cos(phi), rho * std::sin(phi), height);
    CtbEdge* spoke = new CtbEdge(v, hub);
    mesh_->AddEdge(spoke);
    if (q > 0) {
      CtbEdge* e = new CtbEdge(v, ring.back());
      mesh_->AddEdge(e);
      ringEdges.push_back(e);
      // The triangle goes from the previous vertex to the hub, out to the new vertex and back
      // along e. This walks the ring edge against the chain, leaving the chain's own direction to
      // the next band, where the ring is passed as the first argument.
      CtbFace* triangle = new CtbFace(spokes.back(), spoke, e);
      mesh_->AddFace(triangle);
      mesh_->entryHalfEdge = triangle->firstHalfEdge;
    }
    ring.push_back(v);
    spokes.push_back(spoke);
  }
  // The last triangle joins the last spoke to the first, and the entry half-edge moves on to it.
  if (closed) {
    CtbEdge* closing = new CtbEdge(ring.front(), ring.back());
    mesh_->AddEdge(closing);
    CtbFace* triangle = new CtbFace(spokes.back(), spokes.front(), closing);
    mesh_->AddFace(triangle);
    mesh_->entryHalfEdge = triangle->firstHalfEdge;
    outer.Append(closing);
  }
  for (CtbEdge* e : ringEdges) outer.Append(e);
}

// The poles are single vertices, so k rings of faces need k - 1 rings of vertices: four rings put
// them at 45, 90 and 135 degrees from the north pole. With fewer than two rings there would be
// none between the poles, and nothing is made.
bool CtbTopoMeshCreator::MakeSphere(float radius, float sweep, int segments, int rings) {
  if (segments < 1 || rings < 2) return true;
  const bool closed = IsFullTurn(sweep);
  const int m = segments, k = rings;
  const int count = closed ? m : m + 1;
  CtbVertex* north = MakeVertex(0, 0, radius);

  // The first ring: each vertex with its spoke to the pole and a triangle with the one before.
  const double polar = kPi / k;
  const double rho = radius * std::sin(polar);
  const double height = Single(radius * std::cos(polar));
  CtbCollection<CtbEdge*> above;
  HubFan(north, rho, height, count, m, sweep, closed, above);

  // With two rings of faces this loop does not run, and the ring from HubFan serves both poles.
  for (int j = 2; j <= k - 1; ++j) {
    const double angle = j * kPi / k;
    CtbCollection<CtbEdge*> edges;
    CtbCollection<CtbVertex*> vertices;
    RingOfVertices(Single(radius * std::sin(angle)), Single(radius * std::cos(angle)), 2, m, sweep, closed, edges,
                   vertices);
    if (closed) {
      BridgeEdgeRings(above, edges);
    } else {
      BridgeEdgeChains(above, edges);
    }
    above = edges;
  }

  CtbVertex* south = MakeVertex(0, 0, -radius);
  // The south fan walks the last ring along its chain, where the band above it, or HubFan when
  // there is only one ring, walked it backwards.
  FanFaces(south, above, closed, false);
  return true;
}

// Built like the upper part of the sphere but flat at z = 0, with evenly spaced rings: radius 6 in
// three rings gives 2, 4 and 6. A single ring is just the fan round the centre.
bool CtbTopoMeshCreator::MakeDisc(float radius, float sweep, int segments, int rings) {
  if (segments < 1 || rings < 1) return true;
  const bool closed = IsFullTurn(sweep);
  const int m = segments, k = rings;
  const int count = closed ? m : m + 1;
  CtbVertex* centre = MakeVertex(0, 0, 0);

  const double rho = Single(double(radius) / k);
  CtbCollection<CtbEdge*> inside;
  HubFan(centre, rho, 0, count, m, sweep, closed, inside);

  for (int j = 2; j <= k; ++j) {
    CtbCollection<CtbEdge*> edges;
    CtbCollection<CtbVertex*> vertices;
    RingOfVertices(Single(double(j) * radius / k), 0, 2, m, sweep, closed, edges, vertices);
    if (closed) {
      BridgeEdgeRings(inside, edges);
    } else {
      BridgeEdgeChains(inside, edges);
    }
    inside = edges;
  }
  return true;
}

namespace {

// The cap on the free side of a ring of edges already bordered on one side: its vertices taken in the
// reverse of the ring's order, rings of vertices at fractions of the way to the centre joined by
// radial edges into quads, and triangles round the centre.
void CapOnFreeSide(CtbTopoMeshCreator& creator, CtbTopoMesh* mesh, CtbCollection<CtbEdge*>& ring,
                   CtbCollection<CtbVertex*>& ringVertices, bool closed, const CtbVect3<double>& centrePoint,
                   int capRings) {
  // outer[k] and outer[k + 1] are the ends of edges[k], walking the ring backwards.
  std::vector<CtbVertex*> outer;
  std::vector<CtbEdge*> edges;
  const int n = ring.Count();
  for (int k = ringVertices.Count() - 1; k >= 0; --k) outer.push_back(ringVertices.GetAt(k));
  if (closed) {
    // Reversing the vertices moves the closing edge from the front to the back. For four vertices
    // the ring holds 0-3, 1-0, 2-1, 3-2; outer becomes 3, 2, 1, 0, 3 and edges 3-2, 2-1, 1-0, 0-3.
    for (int k = n - 1; k >= 1; --k) edges.push_back(ring.GetAt(k));
    edges.push_back(ring.GetAt(0));
    outer.push_back(outer.front());
  } else {
    for (int k = n - 1; k >= 0; --k) edges.push_back(ring.GetAt(k));
  }
  // Only the border ring is marked, before edges is replaced by the smooth inner rings below.
  for (CtbEdge* e : edges) e->sharp = 1;
  const int count = static_cast<int>(edges.size());

  CtbVertex* centre = creator.MakeVertex(centrePoint.x, centrePoint.y, centrePoint.z);
  // Works inwards, each ring lying at j / capRings of the way from the centre to the one outside
  // it. Since outer is replaced on every pass, the fractions multiply; with one cap ring only the
  // triangles remain.
  for (int j = capRings - 1; j >= 1; --j) {
    const double f = static_cast<double>(j) / capRings;
    std::vector<CtbVertex*> inner;
    for (int k = 0; k < count; ++k) {
      const CtbVect3<double> p = centrePoint + (outer[k]->Position() - centrePoint) * f;
      inner.push_back(creator.MakeVertex(p.x, p.y, p.z));
    }
    if (closed) {
      // Repeating the first vertex lets inner[k + 1] wrap round without a special case; the radial
      // edges and spokes are closed the same way.
      inner.push_back(inner.front());
    } else {
      const CtbVect3<double> p = centrePoint + (outer[count]->Position() - centrePoint) * f;
      inner.push_back(creator.MakeVertex(p.x, p.y, p.z));
    }
    std::vector<CtbEdge*> radial;
    // A closed ring has as many radial edges as ring edges; an open one has one more, for its far
    // end.
    for (int k = 0; k < (closed ? count : count + 1); ++k) {
      radial.push_back(new CtbEdge(outer[k], inner[k]));
      mesh->AddEdge(radial.back());
    }
    if (closed) radial.push_back(radial.front());
    std::vector<CtbEdge*> innerEdges;
    for (int k = 0; k < count; ++k) {
      CtbEdge* e = new CtbEdge(inner[k], inner[k + 1]);
      mesh->AddEdge(e);
      innerEdges.push_back(e);
      CtbCollection<CtbEdge*> loop;
      loop.Append(e);
      loop.Append(radial[k]);
      loop.Append(edges[k]);
      loop.Append(radial[k + 1]);
      creator.MakeFaceFromEdges(loop);
    }
    outer = inner;
    edges = innerEdges;
  }

  std::vector<CtbEdge*> spokes;
  for (int k = 0; k < (closed ? count : count + 1); ++k) {
    spokes.push_back(new CtbEdge(centre, outer[k]));
    mesh->AddEdge(spokes.back());
  }
  if (closed) spokes.push_back(spokes.front());
  for (int k = 0; k < count; ++k) creator.MakeTriangleFromEdges(spokes[k], edges[k], spokes[k + 1]);
}

}  // namespace

// Rings run from the top down. The top one is capped as soon as it exists, each later one is
// bridged to the ring above it, and the last is left to CapOnFreeSide. Segments or divisions below
// one make nothing and still report success.
bool CtbTopoMeshCreator::MakeCylinder(float radius, float height, float sweep, int segments, int divisions,
                                      int capRings) {
  if (segments < 1 || divisions < 1) return true;
  const bool closed = IsFullTurn(sweep);
  // Zero or a negative number of cap rings falls back to one, which is a plain fan on each end.
  const int m = segments, n = divisions, e = std::max(capRings, 1);
  CtbCollection<CtbEdge*> previous;
  CtbCollection<CtbVertex*> previousVertices;
  for (int i = 0; i <= n; ++i) {
    const double y = Single(height / 2.0 - i * double(height) / n);
    CtbCollection<CtbEdge*> edges;
    CtbCollection<CtbVertex*> vertices;
    RingOfVertices(radius, y, 1, m, sweep, closed, edges, vertices);
    if (i == 0) {
      for (CtbEdge* edge : edges) edge->sharp = 1;
      // The top cap: rings towards the centre, each bridged inside the one around it, and a fan.
      const CtbVect3<double> centrePoint(0, height / 2.0, 0);
      CtbVertex* centre = MakeVertex(centrePoint.x, centrePoint.y, centrePoint.z);
      CtbCollection<CtbEdge*> outside = edges;
      // The fractions here are always applied to the rim's own vertices, so three cap rings place
      // the inner ones at 2/3 and 1/3 of the radius.
      for (int j = e - 1; j >= 1; --j) {
        const double f = static_cast<double>(j) / e;
        CtbCollection<CtbEdge*> innerEdges;
        CtbCollection<CtbVertex*> innerVertices;
        std::vector<CtbEdge*> made;
        for (int q = 0; q < vertices.Count(); ++q) {
          const CtbVect3<double> p = centrePoint + (vertices.GetAt(q)->Position() - centrePoint) * f;
          CtbVertex* v = MakeVertex(p.x, p.y, p.z);
          if (q > 0) {
            made.push_back(new CtbEdge(v, innerVertices.GetAt(q - 1)));
            mesh_->AddEdge(made.back());
          }
          innerVertices.Append(v);
        }
        if (closed) {
          CtbEdge* closing = new CtbEdge(innerVertices.GetAt(0), innerVertices.GetAt(innerVertices.Count() - 1));
          mesh_->AddEdge(closing);
          innerEdges.Append(closing);
        }
        for (CtbEdge* edge : made) innerEdges.Append(edge);
        if (closed) {
          BridgeEdgeRings(outside, innerEdges);
        } else {
          BridgeEdgeChains(outside, innerEdges);
        }
        outside = innerEdges;
      }
      if (closed) {
        MakeFan(centre, outside);
      } else {
        MakeOpenFan(centre, outside);
      }
    } else if (closed) {
      // The new ring goes first and the one above second. The top cap has already walked the rim
      // along its chain, so the wall must take it backwards, and each following ring then gets
      // both directions in turn.
      BridgeEdgeRings(edges, previous);
    } else {
      BridgeEdgeChains(edges, previous);
    }
    previous = edges;
    previousVertices = vertices;
  }
  // The last ring was walked along its chain by the wall, so its cap has to go round the other
  // way.
  CapOnFreeSide(*this, mesh_, previous, previousVertices, closed, CtbVect3<double>(0, -height / 2.0, 0), e);
  return true;
}

bool CtbTopoMeshCreator::MakeCone(float radius, float height, int segments, int divisions, int baseRings) {
  // A ring of fewer than three edges would be refused by MakeFan, so the cone is not begun at all.
  if (segments < 3 || divisions < 1) return true;
  const int m = segments, n = divisions, e = std::max(baseRings, 1);
  const double turn = 2 * M_PI;
  CtbVertex* apex = MakeVertex(0, height / 2.0, 0);
  CtbCollection<CtbEdge*> previous;
  CtbCollection<CtbVertex*> previousVertices;
  for (int i = 1; i <= n; ++i) {
    const double y = Single(height / 2.0 - i * double(height) / n);
    CtbCollection<CtbEdge*> edges;
    CtbCollection<CtbVertex*> vertices;
    // The radius grows in step with the descent: radius 3 and height 6 in three divisions give
    // radii 1, 2 and 3 at y = 1, -1 and -3. The apex is a single vertex, which is why the count
    // starts at 1.
    RingOfVertices(i * double(radius) / n, y, 1, m, turn, true, edges, vertices);
    if (i == 1) {
      MakeFan(apex, edges);
    } else {
      BridgeEdgeRings(edges, previous);
    }
    previous = edges;
    previousVertices = vertices;
  }
  CapOnFreeSide(*this, mesh_, previous, previousVertices, true, CtbVect3<double>(0, -height / 2.0, 0), e);
  return true;
}

namespace {

// The surface of a box on a grid of coordinates (xs, ys, zs, each in the order the grid counts them),
// one quad per cell of each side, facing outwards; each grid point on the surface gets one vertex, the
// sides z first, then y, then x. With sharpBorders, edges along the box's twelve edges are sharp.
void BuildBoxSurface(CtbTopoMeshCreator& creator, CtbTopoMesh* mesh, const std::vector<double>& xs,
                     const std::vector<double>& ys, const std::vector<double>& zs, bool sharpBorders) {
  const int nx = static_cast<int>(xs.size()) - 1, ny = static_cast<int>(ys.size()) - 1,
            nz = static_cast<int>(zs.size()) - 1;
  std::map<std::tuple<int, int, int>, CtbVertex*> at;
  // Makes a grid point on its first request and returns the same vertex afterwards, so sides that
  // meet share their border. The map lives for one call, so separate boxes never share vertices.
  const auto point = [&](int t, int i, int d) {
    auto& v = at[{t, i, d}];
    if (v == nullptr) v = creator.MakeVertex(xs[t], ys[i], zs[d]);
    return v;
  };
  // These three passes must cover the whole surface, because the quads below only read the map. On
  // a 2 by 2 by 2 grid they make 18, 6 and 2 vertices: 26 of the 27 points, without the centre.
  for (int d : {0, nz}) {
    for (int t = 0; t <= nx; ++t) {
      for (int i = 0; i <= ny; ++i) point(t, i, d);
    }
  }
  for (int i : {0, ny}) {
    for (int t = 0; t <= nx; ++t) {
      for (int d = 0; d <= nz; ++d) point(t, i, d);
    }
  }
  for (int t : {0, nx}) {
    for (int i = 0; i <= ny; ++i) {
      for (int d = 0; d <= nz; ++d) point(t, i, d);
    }
  }
  // An edge lies along one of the box's twelve edges when the two coordinates it does not change are
  // both extreme.
  const auto onBorder = [&](const std::tuple<int, int, int>& a, const std::tuple<int, int, int>& b) {
    const bool xExtreme = std::get<0>(a) == 0 || std::get<0>(a) == nx;
    const bool yExtreme = std::get<1>(a) == 0 || std::get<1>(a) == ny;
    const bool zExtreme = std::get<2>(a) == 0 || std::get<2>(a) == nz;
    if (std::get<0>(a) != std::get<0>(b)) return yExtreme && zExtreme;
    if (std::get<1>(a) != std::get<1>(b)) return xExtreme && zExtreme;
    return xExtreme && yExtreme;
  };
  bool first = true;
  const auto quad = [&](std::tuple<int, int, int> c0, std::tuple<int, int, int> c1, std::tuple<int, int, int> c2,
                        std::tuple<int, int, int> c3) {
    const std::tuple<int, int, int> corners[4] = {c0, c1, c2, c3};
    CtbCollection<CtbEdge*> loop;
    for (int k = 0; k < 4; ++k) {
      const auto& a = corners[k];
      const auto& b = corners[(k + 1) % 4];
      CtbVertex* va = at[a];
      CtbVertex* vb = at[b];
      // The quad on the other side may have made this edge already. Sharpness is set only at
      // creation, which is enough because it depends on the edge's position and not on the quad
      // asking for it.
      CtbEdge* e = mesh->FindEdge(va, vb);
      if (e == nullptr) {
        e = new CtbEdge(va, vb);
        mesh->AddEdge(e);
        if (sharpBorders && onBorder(a, b)) e->sharp = 1;
      }
      loop.Append(e);
    }
    CtbFace* face = creator.MakeFaceFromEdges(loop);
    // The entry is the first face that was actually made. Each call starts afresh, so with several
    // boxes the last one decides.
    if (face != nullptr && first) {
      mesh->entryHalfEdge = face->firstHalfEdge;
      first = false;
    }
  };
  // Which way a cell's corners run so that it faces out depends on whether the grid coordinates
  // ascend; the cross product of the cell's sides decides.
  const auto emit = [&](std::tuple<int, int, int> c0, std::tuple<int, int, int> c1, std::tuple<int, int, int> c2,
                        std::tuple<int, int, int> c3, const CtbVect3<double>& outwards) {
    const auto pos = [&](const std::tuple<int, int, int>& c) {
      return CtbVect3<double>(xs[std::get<0>(c)], ys[std::get<1>(c)], zs[std::get<2>(c)]);
    };
    // Taken from real coordinates and not grid indices, so a descending axis flips the sign and
    // the corners are then passed on in reverse.
    const CtbVect3<double> n = (pos(c1) - pos(c0)).Cross(pos(c2) - pos(c1));
    if (n.Dot(outwards) > 0) {
      quad(c0, c1, c2, c3);
    } else {
      quad(c3, c2, c1, c0);
    }
  };
  // These spans are signed. With zs running from 1 down to -1, sz is -2, so the side at d = 0 gets
  // an outward direction of +2 along z, which is right because that side lies at z = 1.
  const double sx = xs[nx] - xs[0], sy = ys[ny] - ys[0], sz = zs[nz] - zs[0];
  for (int d : {0, nz}) {
    const CtbVect3<double> out(0, 0, (d == 0 ? -1 : 1) * sz);
    for (int t = 0; t < nx; ++t) {
      for (int i = 0; i < ny; ++i) emit({t, i, d}, {t + 1, i, d}, {t + 1, i + 1, d}, {t, i + 1, d}, out);
    }
  }
  for (int i : {0, ny}) {
    const CtbVect3<double> out(0, (i == 0 ? -1 : 1) * sy, 0);
    for (int t = 0; t < nx; ++t) {
      for (int d = 0; d < nz; ++d) emit({t, i, d}, {t + 1, i, d}, {t + 1, i, d + 1}, {t, i, d + 1}, out);
    }
  }
  for (int t : {0, nx}) {
    const CtbVect3<double> out((t == 0 ? -1 : 1) * sx, 0, 0);
    for (int i = 0; i < ny; ++i) {
      for (int d = 0; d < nz; ++d) emit({t, i, d}, {t, i + 1, d}, {t, i + 1, d + 1}, {t, i, d + 1}, out);
    }
  }
}

// Gives divisions + 1 values with both ends included, ascending or descending: from 1 to -1 in
// four steps gives 1, 0.5, 0, -0.5 and -1. The divisions must not be zero, which the callers
// check.
std::vector<double> Steps(double from, double to, int divisions) {
  std::vector<double> values;
  for (int k = 0; k <= divisions; ++k) values.push_back(from + k * (to - from) / divisions);
  return values;
}

}  // namespace

bool CtbTopoMeshCreator::MakeSubdividedCube(float size, int nx, int ny, int nz) {
  if (nx < 1 || ny < 1 || nz < 1) return true;
  const double s = size;
  // Here x ascends while y and z descend, which sets the order in which vertices and faces are
  // made; the outward facing is worked out by BuildBoxSurface.
  BuildBoxSurface(*this, mesh_, Steps(-s / 2, s / 2, nx), Steps(s / 2, -s / 2, ny), Steps(s / 2, -s / 2, nz), false);
  return true;
}

// Makes three separate boxes that touch without sharing vertices or edges. The panels hang from
// the slab's underside, flush with its ends.
bool CtbTopoMeshCreator::MakeSlabWithEndPanels(float length, float height, float depth, int nx, int ny, int nz) {
  if (nx < 1 || ny < 1 || nz < 1) return true;
  const double a = length, b = height, c = depth;
  // Half the slab's thickness, as y = 0 runs through its middle. Length 10, height 5 and depth 4
  // give 0.25: the slab spans -0.25 to 0.25, the panels reach down to -4.75, and the whole is 5
  // high. Each panel is 0.4 thick.
  const double top = kSlabThickness / 2 * a;
  BuildBoxSurface(*this, mesh_, Steps(-a / 2, a / 2, nx), Steps(-top, top, 1), Steps(-c / 2, c / 2, nz), true);
  BuildBoxSurface(*this, mesh_, Steps(a / 2 - kPanelDepth * c, a / 2, 1), Steps(-top, top - b, ny),
                  Steps(-c / 2, c / 2, nz), true);
  BuildBoxSurface(*this, mesh_, Steps(-a / 2, -a / 2 + kPanelDepth * c, 1), Steps(-top, top - b, ny),
                  Steps(-c / 2, c / 2, nz), true);
  return true;
}

// The parameters come in the order x, z, y, so the second one is the extent along z.
bool CtbTopoMeshCreator::MakeBox(float sizeX, float sizeZ, float sizeY) {
  const double x = sizeX / 2.0, y = sizeY / 2.0, z = sizeZ / 2.0;
  // Corners are numbered from 1 to match the tables below, so entry 0 stays null.
  CtbVertex* v[9] = {nullptr};
  const double corners[8][3] = {{-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z},
                                {-x, -y, z},  {-x, y, z},  {x, y, z},  {x, -y, z}};
  for (int k = 0; k < 8; ++k) v[k + 1] = MakeVertex(corners[k][0], corners[k][1], corners[k][2]);
  const int pairs[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
  std::map<std::pair<int, int>, CtbEdge*> edges;
  std::vector<CtbEdge*> order;
  for (const auto& p : pairs) {
    CtbEdge* e = new CtbEdge(v[p[0]], v[p[1]]);
    e->sharp = 1;
    // Stored under both directions because neighbouring faces pass along an edge in opposite ways.
    // Every pair of successive corners in the face table must occur in pairs, or the lookup would
    // insert a null edge.
    edges[{p[0], p[1]}] = e;
    edges[{p[1], p[0]}] = e;
    order.push_back(e);
  }
  // Corners in successor order from the first half-edge.
  const int faces[6][4] = {{2, 3, 4, 1}, {4, 8, 5, 1}, {8, 7, 6, 5}, {2, 6, 7, 3}, {3, 7, 8, 4}, {1, 5, 6, 2}};
  for (const auto& f : faces) {
    // The face's first half-edge lies on its list's first edge and points to that edge's end shared
    // with the second: a loop starting with the edge into the first corner.
    CtbCollection<CtbEdge*> loop;
    // For the face 2, 3, 4, 1 this appends the edges 1-2, 2-3, 3-4 and 4-1.
    for (int k = 0; k < 4; ++k) loop.Append(edges[{f[(k + 3) % 4], f[k]}]);
    mesh_->AddFace(new CtbFace(loop));
  }
  // The separate list keeps the edges in the order of pairs and holds each once, whereas the map
  // is sorted and holds each twice.
  for (CtbEdge* e : order) mesh_->AddEdge(e);
  mesh_->entryHalfEdge = order.front()->halfEdge;
  return true;
}
