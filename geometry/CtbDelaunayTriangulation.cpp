#include "geometry/CtbDelaunayTriangulation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <new>
#include <ostream>
#include <vector>

#include "core/CtbSimpleMemManager.h"

namespace {

// Distance (in cross-product units) within which a point counts as lying on an edge: 2^-21.
constexpr double kEdgeTolerance = 4.76837158203125e-7;
// Relative rounding error bounds of the double predicates (a little above the proven bounds of
// 10 and 3 units in the last place); within them the sign is recomputed in extended precision.
constexpr double kInCircleErrorBound = 2e-15;
constexpr double kCrossErrorBound = 1e-15;
constexpr int kNearSearchSteps = 7;
constexpr double kOneThird = 0.3333333333333333;
// The directions of the three points at infinity; 0.8660254 is kept as written, not sqrt(3)/2.
constexpr double kInfinityDirections[3][2] = {{1.0, 0.0}, {-0.5, 0.8660254}, {-0.5, -0.8660254}};

// A stack that lives in the caller's frame while it is small and moves to the heap when a walk goes
// deep, so that the common short walks never allocate. The inline slots are left uninitialised:
// clearing them cost more than the short walks themselves.
template <typename T, std::size_t InlineCount>
class ScratchStack {
 public:
  ScratchStack() = default;
  ScratchStack(const ScratchStack&) = delete;
  ScratchStack& operator=(const ScratchStack&) = delete;

  void Push(const T& value) {
    if (size_ == capacity_) Grow();
    data_[size_++] = value;
  }
  void Pop() { --size_; }
  T& Top() { return data_[size_ - 1]; }
  bool Empty() const { return size_ == 0; }
  std::size_t Size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }

 private:
  void Grow() {
    std::vector<T> bigger(capacity_ * 2);
    for (std::size_t i = 0; i < size_; ++i) bigger[i] = data_[i];
    heap_.swap(bigger);
    data_ = heap_.data();
    capacity_ *= 2;
  }

  T inline_[InlineCount];
  std::vector<T> heap_;
  T* data_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = InlineCount;
};

// A triangle with the next child link still to visit: one level of a descent through the history.
struct HistoryFrame {
  CtbDelaunayTriangle* triangle;
  CtbDelaunayLink* next;
};

// A triangle with the next neighbour slot still to visit: one level of a walk over neighbours.
struct NeighbourFrame {
  CtbDelaunayTriangle* triangle;
  int next;
};

bool SamePosition(const CtbDelaunayVertex& a, const CtbDelaunayVertex& b) {
  return a.x == b.x && a.y == b.y;
}

// Whether p lies beyond the finite edge from o to e of a triangle with one infinite vertex, that is
// (p - o) x (o - e) > 0, or on the edge itself. The limit of the circumcircle is the open half-plane
// plus the closed edge, so a point on the edge's line beyond its ends stays out, and collinear hull
// points are linked end to end instead of being swallowed or joined by flat triangles.
bool BeyondFiniteEdge(const CtbDelaunayVertex& p, const CtbDelaunayVertex& o, const CtbDelaunayVertex& e) {
  const double left = (p.x - o.x) * (o.y - e.y);
  const double right = (p.y - o.y) * (o.x - e.x);
  const double cross = left - right;
  const double bound = kCrossErrorBound * (std::fabs(left) + std::fabs(right));
  if (cross > bound) return true;
  if (cross < -bound) return false;
  const long double wide =
      (static_cast<long double>(p.x) - o.x) * (static_cast<long double>(o.y) - e.y) -
      (static_cast<long double>(p.y) - o.y) * (static_cast<long double>(o.x) - e.x);
  if (wide != 0) return wide > 0;
  const double fromO = (p.x - o.x) * (e.x - o.x) + (p.y - o.y) * (e.y - o.y);
  const double fromE = (p.x - e.x) * (o.x - e.x) + (p.y - e.y) * (o.y - e.y);
  return fromO >= 0 && fromE >= 0;
}

// Whether p lies in or on the circle through a0, a1, a2 (counter-clockwise).
bool InCircumcircle(const CtbDelaunayVertex& a0, const CtbDelaunayVertex& a1,
                    const CtbDelaunayVertex& a2, const CtbDelaunayVertex& p) {
  const double ax = a1.x - a0.x, ay = a1.y - a0.y;
  const double bx = a2.x - a0.x, by = a2.y - a0.y;
  const double dx = p.x - a0.x, dy = p.y - a0.y;
  const double a2n = ax * ax + ay * ay, b2n = bx * bx + by * by, d2n = dx * dx + dy * dy;
  const double t1 = ax * by, t2 = ay * bx;
  const double u1 = b2n * ay, u2 = a2n * by;
  const double v1 = a2n * bx, v2 = b2n * ax;
  const double det = (t1 - t2) * d2n + dx * (u1 - u2) + dy * (v1 - v2);
  // The sum of the magnitudes of the determinant's terms, which bounds its rounding error. The
  // products are shared with the determinant: the squared lengths are never negative, so
  // |b2n * ay| is exactly b2n * |ay|.
  const double permanent = (std::fabs(t1) + std::fabs(t2)) * d2n + std::fabs(dx) * (std::fabs(u1) + std::fabs(u2)) +
                           std::fabs(dy) * (std::fabs(v1) + std::fabs(v2));
  const double bound = kInCircleErrorBound * permanent;
  if (det < -bound) return true;
  if (det > bound) return false;
  // A vertex is on the circle exactly, whatever rounding would make of it. Its determinant is 0
  // before rounding, so it always lands here, and the common decided cases skip the comparisons.
  if (SamePosition(p, a0) || SamePosition(p, a1) || SamePosition(p, a2)) return true;
  using Wide = long double;
  const Wide wax = Wide(a1.x) - a0.x, way = Wide(a1.y) - a0.y;
  const Wide wbx = Wide(a2.x) - a0.x, wby = Wide(a2.y) - a0.y;
  const Wide wdx = Wide(p.x) - a0.x, wdy = Wide(p.y) - a0.y;
  const Wide wa2 = wax * wax + way * way, wb2 = wbx * wbx + wby * wby, wd2 = wdx * wdx + wdy * wdy;
  const Wide wdet = (wax * wby - way * wbx) * wd2 + wdx * (wb2 * way - wa2 * wby) +
                    wdy * (wa2 * wbx - wb2 * wax);
  return wdet <= 0;
}

// The conflict test of every kind, inlined into the walks that make most of them.
inline bool InConflict(const CtbDelaunayTriangle* t, const CtbDelaunayVertex& p) {
  const int kind = t->flags & CtbDelaunayTriangle::kKindMask;
  if (kind == 0) return InCircumcircle(*t->vertices[0], *t->vertices[1], *t->vertices[2], p);
  const CtbDelaunayVertex& p0 = *t->vertices[0];
  switch (kind) {
    case 1:
      if (t->flags & CtbDelaunayTriangle::kLastFiniteBit) return BeyondFiniteEdge(p, *t->vertices[2], p0);
      return BeyondFiniteEdge(p, p0, *t->vertices[1]);
    case 2: {
      const CtbDelaunayVertex& p1 = *t->vertices[1];
      const CtbDelaunayVertex& p2 = *t->vertices[2];
      return (p.x - p0.x) * (p1.x + p2.x) + (p.y - p0.y) * (p1.y + p2.y) >= 0;
    }
    case 3:
      return true;
    case CtbDelaunayTriangle::kOuterSentinel:
      return false;
    default:
      std::cout << "conflict() problems" << std::endl;
      return true;
  }
}

// Whether p is on the inner side of the edge from a to b or within the tolerance of it, that is
// SideOfEdge(p, a, b) >= 0. The equality cases of SideOfEdge need no test of their own: a
// degenerate edge or a p equal to an end makes the cross product exactly 0 (or not a number, for
// infinite coordinates, which SideOfEdge also accepts), and 0 is within the tolerance. That holds
// because the build never fuses a product and a difference into one rounding (-ffp-contract=off).
inline bool NotOutside(const CtbDelaunayVertex& p, const CtbDelaunayVertex& a, const CtbDelaunayVertex& b) {
  const double c = (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x);
  return !(c < -kEdgeTolerance);
}

inline bool ContainsPoint(const CtbDelaunayTriangle* t, const CtbDelaunayVertex& p) {
  return NotOutside(p, *t->vertices[0], *t->vertices[2]) && NotOutside(p, *t->vertices[1], *t->vertices[0]) &&
         NotOutside(p, *t->vertices[2], *t->vertices[1]);
}

// Kind and last-finite bit of a triangle made across edge i of a father, by the father's kind.
uint8_t ChildFlags(uint8_t fatherFlags, int edge) {
  constexpr uint8_t kLast = CtbDelaunayTriangle::kLastFiniteBit;
  static constexpr uint8_t kTable[5][3] = {
      {0, 0, 0},                  // kind 0
      {1, 1 | kLast, 0},          // kind 1, vertex 2 infinite
      {1 | kLast, 0, 1},          // kind 1, vertex 1 infinite
      {2, 1 | kLast, 1},          // kind 2
      {2, 2, 2},                  // kind 3, the root
  };
  const int kind = fatherFlags & CtbDelaunayTriangle::kKindMask;
  int row = kind;
  if (kind == 1) row = (fatherFlags & kLast) ? 2 : 1;
  else if (kind >= 2) row = kind + 1;
  if (row > 4) row = 4;  // sentinels never die, so never father a triangle
  return kTable[row][edge];
}

// The index of the neighbour across the edge from v to its counter-clockwise successor in t.
int ClockwiseIndex(const CtbDelaunayTriangle* t, const CtbDelaunayVertex* v) {
  if (t->vertices[0] == v) return 2;
  if (t->vertices[1] == v) return 0;
  return 1;
}

// A piece of the block allocator aligned to align bytes (8 or more). Pieces follow each other
// unpadded, and ours are multiples of 8 bytes, so a piece starts 8-aligned unless someone carved an
// odd-sized piece before it; align - 8 bytes of slack then always suffice.
void* AllocateAligned(CtbSimpleMemManager* allocator, std::size_t bytes, std::size_t align) {
  const std::size_t rounded = (bytes + 7) & ~std::size_t(7);
  const std::size_t slack = align - 8;
  void* piece = allocator->Allocate(rounded + slack);
  if (piece == nullptr) throw std::bad_alloc();
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(piece);
  std::uintptr_t address = (start + align - 1) & ~(std::uintptr_t(align) - 1);
  if (address - start <= slack) return reinterpret_cast<void*>(address);
  // An odd start: take a piece large enough to align inside in any case.
  piece = allocator->Allocate(rounded + align - 1);
  if (piece == nullptr) throw std::bad_alloc();
  start = reinterpret_cast<std::uintptr_t>(piece);
  address = (start + align - 1) & ~(std::uintptr_t(align) - 1);
  return reinterpret_cast<void*>(address);
}

// Default stream formatting of a number (six significant digits), independent of any locale.
void WriteNumber(std::ostream& out, double value) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  out.write(buffer, result.ptr - buffer);
}

void WriteNumber(std::ostream& out, int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.write(buffer, result.ptr - buffer);
}

void WriteSegment(std::ostream& out, const CtbDelaunayVertex& a, const CtbDelaunayVertex& b) {
  WriteNumber(out, a.x);
  out << ' ';
  WriteNumber(out, a.y);
  out << " moveto ";
  WriteNumber(out, b.x);
  out << ' ';
  WriteNumber(out, b.y);
  out << " lineto stroke\n";
}

// The finite edges of a live triangle whose neighbour across has not been drawn yet.
void WriteLiveEdges(const CtbDelaunayTriangle* t, std::ostream& out) {
  const int kind = t->Kind();
  const bool lastFinite = (t->flags & CtbDelaunayTriangle::kLastFiniteBit) != 0;
  const CtbDelaunayVertex& p0 = *t->vertices[0];
  const CtbDelaunayVertex& p1 = *t->vertices[1];
  const CtbDelaunayVertex& p2 = *t->vertices[2];
  if (kind == 0 && t->neighbours[0]->stamp != t->stamp) WriteSegment(out, p1, p2);
  if ((kind == 0 || (kind == 1 && lastFinite)) && t->neighbours[1]->stamp != t->stamp)
    WriteSegment(out, p2, p0);
  if ((kind == 0 || (kind == 1 && !lastFinite)) && t->neighbours[2]->stamp != t->stamp)
    WriteSegment(out, p0, p1);
}

}  // namespace

int SideOfEdge(CtbDelaunayVertex p, CtbDelaunayVertex a, CtbDelaunayVertex b) {
  if (SamePosition(a, b)) return 0;
  if (SamePosition(p, a)) return 2;
  if (SamePosition(p, b)) return 3;
  const double c = (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x);
  if (c > kEdgeTolerance) return 1;
  if (c < -kEdgeTolerance) return -1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Triangle

bool CtbDelaunayTriangle::IsFiniteVertex(int i) const {
  switch (Kind()) {
    case 0:
      return true;
    case 1:
      return i == 0 || i == ((flags & kLastFiniteBit) ? 2 : 1);
    case 2:
      return i == 0;
    default:
      return false;
  }
}

bool CtbDelaunayTriangle::conflict(const CtbDelaunayVertex* p) { return InConflict(this, *p); }

bool CtbDelaunayTriangle::Contains(const CtbDelaunayVertex* p) {
  // Results 2 and 3 of SideOfEdge (p is an end of the edge) count as on the edge: the closed
  // triangle holds its own vertices.
  return ContainsPoint(this, *p);
}

CtbDelaunayTriangle* CtbDelaunayTriangle::FindConflict(const CtbDelaunayVertex* p) {
  if (!InConflict(this, *p)) return nullptr;
  if (!IsDead()) return this;
  // Every triangle of one descent takes the stamp of the triangle it started from. The stack keeps,
  // for each dead triangle being descended, the link of its next child still to visit.
  const int32_t mark = stamp;
  ScratchStack<CtbDelaunayLink*, 64> resume;
  CtbDelaunayLink* link = children;
  for (;;) {
    if (link == nullptr) {
      if (resume.Empty()) return nullptr;
      link = resume.Top();
      resume.Pop();
      continue;
    }
    CtbDelaunayLink* next = link->next;
    // The next sibling's record is read next unless this child is descended into; start its load
    // now, since the records of a deep history are rarely in cache.
    if (next != nullptr) __builtin_prefetch(next);
    CtbDelaunayTriangle* child = link->triangle;
    if (child->stamp != mark) {
      child->stamp = mark;
      if (InConflict(child, *p)) {
        if (!child->IsDead()) return child;
        resume.Push(next);
        link = child->children;
        continue;
      }
    }
    link = next;
  }
}

namespace {

// The first of the neighbours of t that contains p, leaving out one known not to contain it.
CtbDelaunayTriangle* ContainingNeighbour(CtbDelaunayTriangle* t, const CtbDelaunayVertex& p,
                                         const CtbDelaunayTriangle* knownOutside) {
  for (CtbDelaunayTriangle* neighbour : t->neighbours) {
    if (neighbour != nullptr && neighbour != knownOutside && ContainsPoint(neighbour, p)) return neighbour;
  }
  return nullptr;
}

}  // namespace

CtbDelaunayTriangle* CtbDelaunayTriangle::FindContaining(const CtbDelaunayVertex* p) {
  if (ContainsPoint(this, *p)) return this;
  if (CtbDelaunayTriangle* found = ContainingNeighbour(this, *p, this)) return found;
  // Depth first: each triangle met is tested itself and then its neighbours. A triangle is only met
  // as a neighbour of one whose neighbours have all been tested already, so its own test, and the
  // test of the triangle it was reached from, are known to fail and are skipped (the containment
  // test has no side effects).
  ScratchStack<NeighbourFrame, 64> stack;
  stack.Push({this, 0});
  while (!stack.Empty()) {
    NeighbourFrame& top = stack.Top();
    if (top.next == 3) {
      stack.Pop();
      continue;
    }
    CtbDelaunayTriangle* t = top.triangle;
    CtbDelaunayTriangle* m = t->neighbours[top.next++];
    if (m == nullptr || m->stamp == t->stamp) continue;
    m->stamp = t->stamp;
    if (CtbDelaunayTriangle* found = ContainingNeighbour(m, *p, t)) return found;
    stack.Push({m, 0});
  }
  return nullptr;
}

CtbDelaunayTriangle* CtbDelaunayTriangle::FindContainingNear(const CtbDelaunayVertex* p) {
  if (Contains(p)) return this;
  for (int length = 1; length <= kNearSearchSteps; ++length) {
    int path[kNearSearchSteps] = {};
    for (;;) {
      CtbDelaunayTriangle* t = this;
      for (int step = 0; step < length && t != nullptr; ++step) t = t->neighbours[path[step]];
      if (t != nullptr && t->Contains(p)) return t;
      // Next path of this length, in lexicographic order of the neighbour indices.
      int step = length - 1;
      while (step >= 0 && ++path[step] == 3) path[step--] = 0;
      if (step < 0) break;
    }
  }
  return nullptr;
}

CtbDelaunayVertex CtbDelaunayTriangle::Circumcentre() const {
  const double x0 = vertices[0]->x, y0 = vertices[0]->y;
  const double x1 = vertices[1]->x, y1 = vertices[1]->y;
  const double x2 = vertices[2]->x, y2 = vertices[2]->y;
  const double a = x1 * x1 + y1 * y1 - (x0 * x0 + y0 * y0);
  const double b = x2 * x2 + y2 * y2 - (x0 * x0 + y0 * y0);
  const double d = 2 * ((x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0));
  return {(a * (y2 - y0) - b * (y1 - y0)) / d, (b * (x1 - x0) - a * (x2 - x0)) / d, 0};
}

CtbDelaunayVertex CtbDelaunayTriangle::Centroid() const {
  return {(vertices[0]->x + vertices[1]->x + vertices[2]->x) * kOneThird,
          (vertices[0]->y + vertices[1]->y + vertices[2]->y) * kOneThird, 0};
}

void CtbDelaunayTriangle::ReleaseLinks() {
  fatherLink = {nullptr, nullptr};
  stepfatherLink = {nullptr, nullptr};
  children = nullptr;
}

namespace {
// Depth-first walk over the history below `root`, children in list order, each descendant visited
// once: it is stamped with the root's stamp when first reached. `visit(child)` answers whether to
// walk on below that child. An explicit stack, since the history can be as deep as the mesh is
// large.
template <typename Visit>
void WalkHistory(CtbDelaunayTriangle* root, Visit visit) {
  ScratchStack<HistoryFrame, 64> stack;
  stack.Push({root, root->children});
  while (!stack.Empty()) {
    HistoryFrame& top = stack.Top();
    CtbDelaunayLink* link = top.next;
    if (link == nullptr) {
      stack.Pop();
      continue;
    }
    top.next = link->next;
    CtbDelaunayTriangle* child = link->triangle;
    if (child->stamp == root->stamp) continue;
    child->stamp = root->stamp;
    if (visit(child)) stack.Push({child, child->children});
  }
}
}  // namespace

void CtbDelaunayTriangle::CollectDescendants(CtbDelaunayLink*& list, CtbSimpleMemManager* allocator) {
  WalkHistory(this, [&](CtbDelaunayTriangle* child) {
    CtbDelaunayLink* entry = allocator != nullptr
                                 ? new (AllocateAligned(allocator, sizeof(CtbDelaunayLink), 8)) CtbDelaunayLink
                                 : new CtbDelaunayLink;
    entry->triangle = child;
    entry->next = list;
    list = entry;
    return true;
  });
}

void CtbDelaunayTriangle::DumpVertices() {
  if (!IsDead()) return;
  WalkHistory(this, [](CtbDelaunayTriangle* child) {
    if (child->vertices[0]->index != 0 && child->vertices[1]->index != 0 &&
        child->vertices[2]->index != 0) {
      for (const CtbDelaunayVertex* v : child->vertices) {
        WriteNumber(std::cout, v->index);
        std::cout << ' ';
        WriteNumber(std::cout, v->x);
        std::cout << ' ';
        WriteNumber(std::cout, v->y);
        std::cout << std::endl;
      }
    }
    return child->IsDead();
  });
}

void CtbDelaunayTriangle::WritePostScriptEdges(std::ostream& out) {
  if (!IsDead()) {
    WriteLiveEdges(this, out);
    return;
  }
  WalkHistory(this, [&out](CtbDelaunayTriangle* child) {
    if (child->IsDead()) return true;
    WriteLiveEdges(child, out);
    return false;
  });
}

// ---------------------------------------------------------------------------------------------
// Triangulation

CtbDelaunayTriangulation::CtbDelaunayTriangulation(CtbSimpleMemManager* allocator)
    : allocator_(allocator) {
  CtbDelaunayVertex* directions[3];
  for (int i = 0; i < 3; ++i) {
    void* memory = allocator_ != nullptr ? AllocateAligned(allocator_, sizeof(CtbDelaunayVertex), 8)
                                         : ::operator new(sizeof(CtbDelaunayVertex));
    directions[i] = new (memory) CtbDelaunayVertex{kInfinityDirections[i][0], kInfinityDirections[i][1], 0};
  }
  root_ = NewTriangle();
  root_->flags = 3;
  for (int i = 0; i < 3; ++i) root_->vertices[i] = directions[i];
  for (int i = 0; i < 3; ++i) {
    CtbDelaunayTriangle* sentinel = NewTriangle();
    sentinel->flags = CtbDelaunayTriangle::kOuterSentinel;
    for (int k = 0; k < 3; ++k) sentinel->vertices[k] = directions[k];
    sentinel->neighbours[i] = root_;
    root_->neighbours[i] = sentinel;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (j != i) root_->neighbours[i]->neighbours[j] = root_->neighbours[j];
    }
  }
}

CtbDelaunayTriangulation::~CtbDelaunayTriangulation() {
  // With an allocator everything lives in its blocks and goes with them.
  if (allocator_ != nullptr) return;
  root_->stamp = NextStamp();
  for (CtbDelaunayVertex* direction : root_->vertices) ::operator delete(direction);
  for (CtbDelaunayVertex* vertex : insertedVertices_) delete vertex;

  // Every triangle but the root and the sentinels is the child of a dead father.
  std::vector<CtbDelaunayTriangle*> collected;
  std::vector<CtbDelaunayTriangle*> toExpand{root_};
  while (!toExpand.empty()) {
    CtbDelaunayTriangle* t = toExpand.back();
    toExpand.pop_back();
    if (!t->IsDead()) continue;
    for (CtbDelaunayLink* link = t->children; link != nullptr; link = link->next) {
      CtbDelaunayTriangle* child = link->triangle;
      if (child->stamp == stamp_) continue;
      child->stamp = stamp_;
      collected.push_back(child);
      links_.push_back(link);
      toExpand.push_back(child);
    }
  }
  // The links live in the triangles they name, so each goes with its triangle.
  for (CtbDelaunayTriangle* t : collected) {
    t->ReleaseLinks();
    ::operator delete(t);
  }
  CtbDelaunayTriangle* sentinels[3] = {root_->neighbours[0], root_->neighbours[1], root_->neighbours[2]};
  for (CtbDelaunayTriangle* sentinel : sentinels) {
    sentinel->ReleaseLinks();
    ::operator delete(sentinel);
  }
  root_->ReleaseLinks();
  ::operator delete(root_);
}

int32_t CtbDelaunayTriangulation::NextStamp() {
  // Wraps instead of overflowing; a stamp is only ever compared for equality.
  stamp_ = static_cast<int32_t>(static_cast<uint32_t>(stamp_) + 1u);
  return stamp_;
}

CtbDelaunayTriangle* CtbDelaunayTriangulation::NewTriangle() {
  void* memory = allocator_ != nullptr ? AllocateAligned(allocator_, sizeof(CtbDelaunayTriangle), 8)
                                       : ::operator new(sizeof(CtbDelaunayTriangle));
  return new (memory) CtbDelaunayTriangle{{nullptr, nullptr}, {nullptr, nullptr}, 0, 0, {nullptr, nullptr, nullptr},
                                          nullptr, {nullptr, nullptr, nullptr}};
}

namespace {

// Fans are carved from the block allocator in one piece, aligned so that the fields the descent
// reads of a triangle (its first 64 bytes) share one cache line for every other triangle.
constexpr std::size_t kFanAlignment = 32;
// Fans come from a reserve taken from the block allocator this many bytes at a time: one call to
// the allocator for many insertions, and an insertion knows where its fan will go before it
// searches, so it can start fetching those lines (fresh memory, never in cache) while the search
// runs.
constexpr std::size_t kReserveBytes = 16384;
// The bytes of the reserve fetched ahead: a fan is 6 triangles on average.
constexpr std::size_t kFanPrefetchBytes = 8 * sizeof(CtbDelaunayTriangle);
static_assert(sizeof(CtbDelaunayTriangle) % kFanAlignment == 0, "fan records keep the fan's alignment");

}  // namespace

CtbDelaunayTriangle* CtbDelaunayTriangulation::ReserveFan(std::size_t count) {
  const std::size_t bytes = count * sizeof(CtbDelaunayTriangle);
  if (static_cast<std::size_t>(reserveEnd_ - reserveNext_) < bytes) {
    // The rest of the old reserve (less than one fan) is left unused. A reserve stays well below
    // the allocator's block size, so that it rarely leaves the end of a block unused.
    const std::size_t size = std::max(bytes, std::min(kReserveBytes, allocator_->GetBlockSize() / 8));
    reserveNext_ = static_cast<char*>(AllocateAligned(allocator_, size, kFanAlignment));
    reserveEnd_ = reserveNext_ + size;
  }
  auto* fan = reinterpret_cast<CtbDelaunayTriangle*>(reserveNext_);
  reserveNext_ += bytes;
  return fan;
}

namespace {

// An edge of the cavity's boundary: the dead triangle inside it and the index of the edge.
struct CavityEdge {
  CtbDelaunayTriangle* father;
  int edge;
};

// The scratch of one insertion lives on the stack (the triangulation's destructor does not run
// when it has an allocator, so it must not own scratch memory of its own).
using KilledList = ScratchStack<CtbDelaunayTriangle*, 32>;
using BoundaryList = ScratchStack<CavityEdge, 32>;
using CreatedList = ScratchStack<CtbDelaunayTriangle*, 32>;

void Kill(CtbDelaunayTriangle* t, KilledList& killed) {
  t->flags |= CtbDelaunayTriangle::kDeadBit;
  killed.Push(t);
}

void Revive(KilledList& killed) {
  for (std::size_t i = 0; i < killed.Size(); ++i) killed[i]->flags &= ~CtbDelaunayTriangle::kDeadBit;
}

// Kills every triangle in conflict with p that is connected to n and lists the cavity's boundary
// counter-clockwise, starting where the turn around n's creator q stops. False when the walk does not
// close, which only rounding in near-degenerate input can cause.
bool CarveCavity(CtbDelaunayTriangle* n, const CtbDelaunayVertex* p, KilledList& killed,
                 BoundaryList& boundary) {
  Kill(n, killed);
  const CtbDelaunayVertex* q = n->vertices[0];
  int i = ClockwiseIndex(n, q);
  for (;;) {
    CtbDelaunayTriangle* m = n->neighbours[i];
    if (m->IsDead()) return false;  // every triangle around q conflicts: q would be swallowed
    if (!InConflict(m, *p)) break;
    Kill(m, killed);
    n = m;
    i = ClockwiseIndex(n, q);
  }
  boundary.Push({n, i});
  const CtbDelaunayVertex* r = n->vertices[(i + 2) % 3];
  // A closing walk crosses each dead triangle a bounded number of times.
  std::size_t steps = 0;
  for (;;) {
    if (++steps > 6 * killed.Size() + 16) return false;
    i = ClockwiseIndex(n, r);
    CtbDelaunayTriangle* m = n->neighbours[i];
    if (m->IsDead()) {
      n = m;
      continue;
    }
    if (InConflict(m, *p)) {
      Kill(m, killed);
      n = m;
      continue;
    }
    boundary.Push({n, i});
    r = n->vertices[(i + 2) % 3];
    if (r == q) return true;
  }
}

bool EqualsFiniteVertex(const CtbDelaunayTriangle* t, const CtbDelaunayVertex* p) {
  for (int k = 0; k < 3; ++k) {
    if (t->IsFiniteVertex(k) && SamePosition(*t->vertices[k], *p)) return true;
  }
  return false;
}

}  // namespace

CtbDelaunayTriangulation& CtbDelaunayTriangulation::Insert(CtbDelaunayVertex* p) {
  const std::size_t ahead = std::min<std::size_t>(kFanPrefetchBytes, reserveEnd_ - reserveNext_);
  for (std::size_t offset = 0; offset < ahead; offset += 64) __builtin_prefetch(reserveNext_ + offset, 1);
  root_->stamp = NextStamp();
  CtbDelaunayTriangle* found = root_->FindConflict(p);
  if (found == nullptr || EqualsFiniteVertex(found, p)) return *this;

  KilledList killed;
  BoundaryList boundary;
  if (!CarveCavity(found, p, killed, boundary)) {
    Revive(killed);
    return *this;
  }
  for (std::size_t k = 0; k < killed.Size(); ++k) {
    if (EqualsFiniteVertex(killed[k], p)) {
      Revive(killed);
      return *this;
    }
  }

  // Obtain every record first, so that running out of memory leaves the triangulation untouched.
  const std::size_t count = boundary.Size();
  CreatedList created;
  try {
    if (allocator_ == nullptr && insertedVertices_.size() == insertedVertices_.capacity()) {
      insertedVertices_.reserve(std::max<std::size_t>(64, 2 * insertedVertices_.capacity()));
    }
    if (allocator_ != nullptr) {
      CtbDelaunayTriangle* fan = ReserveFan(count);
      for (std::size_t k = 0; k < count; ++k) created.Push(fan + k);
    } else {
      for (std::size_t k = 0; k < count; ++k) {
        created.Push(nullptr);
        created[k] = static_cast<CtbDelaunayTriangle*>(::operator new(sizeof(CtbDelaunayTriangle)));
      }
    }
  } catch (const std::bad_alloc&) {
    if (allocator_ == nullptr) {
      for (std::size_t k = 0; k < created.Size(); ++k) ::operator delete(created[k]);
    }
    Revive(killed);
    throw;
  }

  // The fan around p, in boundary order: each one's neighbour 1 is the next, neighbour 2 the
  // previous. Every field of a new record is written once; the records are fresh memory, and
  // writing them is a large part of an insertion.
  for (std::size_t k = 0; k < count; ++k) {
    CtbDelaunayTriangle* father = boundary[k].father;
    const int i = boundary[k].edge;
    CtbDelaunayTriangle* stepfather = father->neighbours[i];
    CtbDelaunayTriangle* t = created[k];

    t->fatherLink = {father->children, t};
    father->children = &t->fatherLink;
    t->stepfatherLink = {stepfather->children, t};
    stepfather->children = &t->stepfatherLink;
    t->flags = ChildFlags(father->flags, i);
    t->stamp = 0;
    t->vertices[0] = p;
    t->vertices[1] = father->vertices[(i + 1) % 3];
    t->vertices[2] = father->vertices[(i + 2) % 3];
    t->children = nullptr;
    t->neighbours[0] = stepfather;
    t->neighbours[1] = created[k + 1 < count ? k + 1 : 0];
    t->neighbours[2] = created[k > 0 ? k - 1 : count - 1];

    const int slot = stepfather->neighbours[0] == father ? 0 : stepfather->neighbours[1] == father ? 1 : 2;
    stepfather->neighbours[slot] = t;
  }
  if (allocator_ == nullptr) insertedVertices_.push_back(p);
  return *this;
}

CtbDelaunayTriangle* CtbDelaunayTriangulation::Locate(const CtbDelaunayVertex* p) {
  root_->stamp = NextStamp();
  return root_->FindConflict(p);
}

CtbDelaunayTriangle* CtbDelaunayTriangulation::LocateFinite(const CtbDelaunayVertex* p) {
  root_->stamp = NextStamp();
  CtbDelaunayTriangle* t = Locate(p);
  if (t == nullptr || t->Kind() != 0) return nullptr;
  return t->FindContaining(p);
}

CtbDelaunayTriangle* CtbDelaunayTriangulation::LocateNear(const CtbDelaunayVertex* p) {
  root_->stamp = NextStamp();
  return root_->FindContainingNear(p);
}

void CtbDelaunayTriangulation::DumpVertices() {
  root_->stamp = NextStamp();
  root_->DumpVertices();
}

void CtbDelaunayTriangulation::WritePostScript(std::ostream& out) {
  out << "%!\n";
  root_->stamp = NextStamp();
  root_->WritePostScriptEdges(out);
  out << "showpage\n";
}
