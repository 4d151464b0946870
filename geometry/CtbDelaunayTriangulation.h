#pragma once
// Incremental planar Delaunay triangulation that keeps its whole history (a Delaunay tree).
//
// Every triangle that an insertion destroys stays in a directed graph together with the triangles that
// replaced it; point location descends that graph from the first triangle. The plane is covered from
// the start by a root triangle whose vertices are three points at infinity (stored as direction
// vectors), so every point lies in some triangle; triangles with one or two infinite vertices stand for
// the outside of the convex hull. Visits are marked with integer stamps kept in the triangles, so every
// query writes to the structure.
//
// Where we depart from the textbook structure, deliberately:
//  - Every walk whose depth can grow with the number of triangles (the history descent, the walk over
//    neighbours, the dumps and the teardown) runs on an explicit stack in the order the recursive form
//    would visit, so large sample grids cannot overflow the call stack.
//  - A query point equal to a vertex lies on the closed triangle, so the triangles of that vertex
//    contain it; the renderers' border vertices fall on whole pixels and are queried as such.
//  - An insertion carves its whole cavity before it creates anything. A point equal to any finite
//    vertex of the cavity is a duplicate and inserts nothing, whichever conflicting triangle the
//    descent met first; a cavity that does not close (only possible through rounding) is left alone.
//  - A point on the line of a hull edge conflicts with the infinite triangle beyond that edge only when
//    it lies on the edge, between or at its ends. Taking the whole line into the conflict, as a closed half-plane
//    would, swallows or flattens collinear hull points (the renderers' border points are collinear).
//  - The in-circle test falls back to extended precision when the double result is within its
//    rounding error, and a point equal to one of the triangle's vertices is on its circle exactly.
//  - The two links that name a triangle live inside it instead of being records of their own, and
//    the triangles of one insertion are one piece of memory: the descent then touches one record per
//    child it meets, and an insertion writes fewer bytes of fresh memory.
//  - When memory for the new triangles cannot be obtained the insertion leaves the triangulation as it
//    was and throws std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

class CtbSimpleMemManager;

// A plain 2-D point with the caller's number; 0 marks the three points at infinity.
struct CtbDelaunayVertex {
  double x;
  double y;
  int32_t index;
};

class CtbDelaunayTriangle;

// One entry of a triangle's children list.
struct CtbDelaunayLink {
  CtbDelaunayLink* next;
  CtbDelaunayTriangle* triangle;
};

// A node of the history graph. Vertices run counter-clockwise (x to the right, y up); neighbour i lies
// across the edge opposite vertex i, from vertex i+1 to vertex i+2.
class CtbDelaunayTriangle {
 public:
  // The low three bits of flags: the number of infinite vertices, or kOuterSentinel.
  static constexpr uint8_t kKindMask = 7;
  static constexpr uint8_t kOuterSentinel = 4;
  // Kind 1 only: set when vertex 1 is the infinite one, clear when it is vertex 2.
  static constexpr uint8_t kLastFiniteBit = 8;
  // An insertion has replaced the triangle; it stays in the graph as an interior node.
  static constexpr uint8_t kDeadBit = 16;

  int Kind() const { return flags & kKindMask; }
  bool IsDead() const { return (flags & kDeadBit) != 0; }
  // Whether vertices[i] is an inserted point rather than a direction at infinity.
  bool IsFiniteVertex(int i) const;

  // Whether p lies in or on the circumcircle (kind 0), beyond the finite edge (kind 1: the open
  // half-plane, plus the closed edge itself for points on its line) or in the closed half-plane (kind 2).
  bool conflict(const CtbDelaunayVertex* p);
  // Whether p lies inside or on the triangle, with the tolerance of SideOfEdge; the stored coordinates
  // are used whatever the kind.
  bool Contains(const CtbDelaunayVertex* p);
  // The first live triangle in conflict with p met by the descent from this one, or null.
  CtbDelaunayTriangle* FindConflict(const CtbDelaunayVertex* p);
  // Depth-first walk over neighbours for a triangle that contains p; skips triangles that already
  // carry this triangle's stamp.
  CtbDelaunayTriangle* FindContaining(const CtbDelaunayVertex* p);
  // Tests the triangles at the end of every neighbour path of up to 7 steps, shortest first.
  CtbDelaunayTriangle* FindContainingNear(const CtbDelaunayVertex* p);

  CtbDelaunayVertex Circumcentre() const;
  CtbDelaunayVertex Centroid() const;

  // Heap-built triangulations only, before the triangle is deleted: detaches the two links naming
  // this triangle (they go with its storage) and empties its children list head.
  void ReleaseLinks();
  // Puts a link for every descendant not yet stamped at the head of list, from the allocator when one
  // is given (else from the heap, and the caller deletes them).
  void CollectDescendants(CtbDelaunayLink*& list, CtbSimpleMemManager* allocator);

  // The steps of the two debug outputs of the triangulation.
  void DumpVertices();
  void WritePostScriptEdges(std::ostream& out);

  // The fields are ordered for the history descent, which reads the link it came through, the
  // flags, the stamp and the vertices of every child it meets, and nothing else unless it goes
  // deeper: those come first, so they mostly share one cache line; the neighbours, read only on
  // live triangles, come last.
  //
  // The two links that name this triangle, one in its father's children list and one in its
  // stepfather's. They live inside the triangle rather than as records of their own, so following
  // a children list touches only the children's own records and a new triangle is one piece of
  // memory. Unused (triangle null) on the root and the sentinels.
  CtbDelaunayLink fatherLink;
  CtbDelaunayLink stepfatherLink;
  uint8_t flags;
  int32_t stamp;
  CtbDelaunayVertex* vertices[3];
  // Triangles created across this one's edges, as father or stepfather; newest first.
  CtbDelaunayLink* children;
  CtbDelaunayTriangle* neighbours[3];
};

// Which side of the edge from a to b the point p lies on: 1 inner side (for a counter-clockwise triangle
// whose edge is taken clockwise), -1 outer side, 0 on the edge within 2^-21 or a degenerate edge, 2 when
// p equals a and 3 when it equals b.
int SideOfEdge(CtbDelaunayVertex p, CtbDelaunayVertex a, CtbDelaunayVertex b);

class CtbDelaunayTriangulation {
 public:
  // With an allocator, every triangle, link and direction vertex comes from it and the triangulation
  // is discarded with the allocator's blocks (its destructor is not run). Without one, they come from
  // the heap and belong to the triangulation, as do the inserted vertices.
  explicit CtbDelaunayTriangulation(CtbSimpleMemManager* allocator);
  ~CtbDelaunayTriangulation();
  CtbDelaunayTriangulation(const CtbDelaunayTriangulation&) = delete;
  CtbDelaunayTriangulation& operator=(const CtbDelaunayTriangulation&) = delete;

  // Adds p (kept by pointer, not copied). Nothing happens when no live triangle conflicts with p or p
  // equals an inserted vertex of its cavity.
  CtbDelaunayTriangulation& Insert(CtbDelaunayVertex* p);
  // The live triangle found in conflict with p by the descent, or null.
  CtbDelaunayTriangle* Locate(const CtbDelaunayVertex* p);
  // A finite triangle that contains p, or null when the descent ends on an infinite triangle.
  CtbDelaunayTriangle* LocateFinite(const CtbDelaunayVertex* p);
  // The bounded neighbour search started at the root.
  CtbDelaunayTriangle* LocateNear(const CtbDelaunayVertex* p);

  // Debug listing of the history graph (index, x and y of each vertex) on the standard output stream.
  void DumpVertices();
  // Debug drawing of the current triangulation's finite edges as a PostScript page.
  void WritePostScript(std::ostream& out);

  CtbDelaunayTriangle* Root() const { return root_; }
  CtbDelaunayTriangle* Sentinel(int i) const { return root_->neighbours[i]; }
  int32_t Stamp() const { return stamp_; }

 private:
  int32_t NextStamp();
  // With an allocator: room for count new triangles in a row, from the reserve; throws
  // std::bad_alloc, having changed nothing, when the allocator has no more.
  CtbDelaunayTriangle* ReserveFan(std::size_t count);
  CtbDelaunayTriangle* NewTriangle();

  // Incremented by every operation that walks the graph; the triangles visited take its value.
  int32_t stamp_ = 0;
  // Its neighbours are the three outer sentinels, for good.
  CtbDelaunayTriangle* root_ = nullptr;
  // Filled only without an allocator: the vertices the triangulation now owns.
  std::vector<CtbDelaunayVertex*> insertedVertices_;
  // Filled only during destruction, as the record of the links met.
  std::vector<CtbDelaunayLink*> links_;
  CtbSimpleMemManager* allocator_ = nullptr;
  // With an allocator: the unused part of the piece the next fans are carved from.
  char* reserveNext_ = nullptr;
  char* reserveEnd_ = nullptr;
};
