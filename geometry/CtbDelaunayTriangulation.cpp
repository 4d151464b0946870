#include "geometry/CtbDelaunayTriangulation.h"

#include <algorithm>
#include <array>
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
// deep, so that the common short walks never allocate.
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

  std::array<T, InlineCount> inline_{};
  std::vector<T> heap_;
  T* data_ = inline_.data();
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
  // A vertex is on the circle exactly, whatever rounding would make of it.
  if (SamePosition(p, a0) || SamePosition(p, a1) || SamePosition(p, a2)) return true;
  const double ax = a1.x - a0.x, ay = a1.y - a0.y;
  const double bx = a2.x - a0.x, by = a2.y - a0.y;
  const double dx = p.x - a0.x, dy = p.y - a0.y;
  const double a2n = ax * ax + ay * ay, b2n = bx * bx + by * by, d2n = dx * dx + dy * dy;
  const double det = (ax * by - ay * bx) * d2n + dx * (b2n * ay - a2n * by) + dy * (a2n * bx - b2n * ax);
  const double permanent = (std::fabs(ax * by) + std::fabs(ay * bx)) * d2n +
                           std::fabs(dx) * (b2n * std::fabs(ay) + a2n * std::fabs(by)) +
                           std::fabs(dy) * (a2n * std::fabs(bx) + b2n * std::fabs(ax));
  const double bound = kInCircleErrorBound * permanent;
  if (det < -bound) return true;
  if (det > bound) return false;
  using Wide = long double;
  const Wide wax = Wide(a1.x) - a0.x, way = Wide(a1.y) - a0.y;
  const Wide wbx = Wide(a2.x) - a0.x, wby = Wide(a2.y) - a0.y;
  const Wide wdx = Wide(p.x) - a0.x, wdy = Wide(p.y) - a0.y;
  const Wide wa2 = wax * wax + way * way, wb2 = wbx * wbx + wby * wby, wd2 = wdx * wdx + wdy * wdy;
  const Wide wdet = (wax * wby - way * wbx) * wd2 + wdx * (wb2 * way - wa2 * wby) +
                    wdy * (wa2 * wbx - wb2 * wax);
  return wdet <= 0;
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

// Pieces of a block allocator follow each other unpadded; the records need pointer alignment.
void* AllocateAligned(CtbSimpleMemManager* allocator, std::size_t bytes) {
  constexpr std::size_t kAlign = alignof(CtbDelaunayTriangle);
  const std::size_t rounded = (bytes + kAlign - 1) & ~(kAlign - 1);
  void* piece = allocator->Allocate(rounded);
  if (piece == nullptr) throw std::bad_alloc();
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(piece);
  if (address % kAlign == 0) return piece;
  // Someone carved an odd-sized piece before us: take a larger piece and align inside it.
  piece = allocator->Allocate(rounded + kAlign - 1);
  if (piece == nullptr) throw std::bad_alloc();
  address = (reinterpret_cast<std::uintptr_t>(piece) + kAlign - 1) & ~(std::uintptr_t(kAlign) - 1);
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

bool CtbDelaunayTriangle::conflict(const CtbDelaunayVertex* p) {
  const CtbDelaunayVertex& p0 = *vertices[0];
  const CtbDelaunayVertex& p1 = *vertices[1];
  const CtbDelaunayVertex& p2 = *vertices[2];
  switch (Kind()) {
    case 0:
      return InCircumcircle(p0, p1, p2, *p);
    case 1:
      if (flags & kLastFiniteBit) return BeyondFiniteEdge(*p, p2, p0);
      return BeyondFiniteEdge(*p, p0, p1);
    case 2:
      return (p->x - p0.x) * (p1.x + p2.x) + (p->y - p0.y) * (p1.y + p2.y) >= 0;
    case 3:
      return true;
    case kOuterSentinel:
      return false;
    default:
      std::cout << "conflict() problems" << std::endl;
      return true;
  }
}

bool CtbDelaunayTriangle::Contains(const CtbDelaunayVertex* p) {
  // Results 2 and 3 (p is an end of the edge) count as on the edge: the closed triangle holds its
  // own vertices.
  return SideOfEdge(*p, *vertices[0], *vertices[2]) >= 0 &&
         SideOfEdge(*p, *vertices[1], *vertices[0]) >= 0 &&
         SideOfEdge(*p, *vertices[2], *vertices[1]) >= 0;
}

CtbDelaunayTriangle* CtbDelaunayTriangle::FindConflict(const CtbDelaunayVertex* p) {
  if (!conflict(p)) return nullptr;
  if (!IsDead()) return this;
  ScratchStack<HistoryFrame, 64> stack;
  stack.Push({this, children});
  while (!stack.Empty()) {
    HistoryFrame& top = stack.Top();
    CtbDelaunayLink* link = top.next;
    if (link == nullptr) {
      stack.Pop();
      continue;
    }
    top.next = link->next;
    CtbDelaunayTriangle* child = link->triangle;
    if (child->stamp == top.triangle->stamp) continue;
    child->stamp = top.triangle->stamp;
    if (!child->conflict(p)) continue;
    if (!child->IsDead()) return child;
    stack.Push({child, child->children});
  }
  return nullptr;
}

namespace {

// The triangle itself or the first of its neighbours that contains p.
CtbDelaunayTriangle* ContainingAmongNeighbours(CtbDelaunayTriangle* t, const CtbDelaunayVertex* p) {
  if (t->Contains(p)) return t;
  for (CtbDelaunayTriangle* neighbour : t->neighbours) {
    if (neighbour != nullptr && neighbour->Contains(p)) return neighbour;
  }
  return nullptr;
}

}  // namespace

CtbDelaunayTriangle* CtbDelaunayTriangle::FindContaining(const CtbDelaunayVertex* p) {
  if (CtbDelaunayTriangle* found = ContainingAmongNeighbours(this, p)) return found;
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
    if (CtbDelaunayTriangle* found = ContainingAmongNeighbours(m, p)) return found;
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
  delete fatherLink;
  delete stepfatherLink;
  fatherLink = nullptr;
  stepfatherLink = nullptr;
  children = nullptr;
}

void CtbDelaunayTriangle::CollectDescendants(CtbDelaunayLink*& list, CtbSimpleMemManager* allocator) {
  ScratchStack<HistoryFrame, 64> stack;
  stack.Push({this, children});
  while (!stack.Empty()) {
    HistoryFrame& top = stack.Top();
    CtbDelaunayLink* link = top.next;
    if (link == nullptr) {
      stack.Pop();
      continue;
    }
    top.next = link->next;
    CtbDelaunayTriangle* child = link->triangle;
    if (child->stamp == top.triangle->stamp) continue;
    child->stamp = top.triangle->stamp;
    CtbDelaunayLink* entry = allocator != nullptr
                                 ? new (AllocateAligned(allocator, sizeof(CtbDelaunayLink))) CtbDelaunayLink
                                 : new CtbDelaunayLink;
    entry->triangle = child;
    entry->next = list;
    list = entry;
    stack.Push({child, child->children});
  }
}

void CtbDelaunayTriangle::DumpVertices() {
  if (!IsDead()) return;
  ScratchStack<HistoryFrame, 64> stack;
  stack.Push({this, children});
  while (!stack.Empty()) {
    HistoryFrame& top = stack.Top();
    CtbDelaunayLink* link = top.next;
    if (link == nullptr) {
      stack.Pop();
      continue;
    }
    top.next = link->next;
    CtbDelaunayTriangle* child = link->triangle;
    if (child->stamp == top.triangle->stamp) continue;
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
    child->stamp = top.triangle->stamp;
    if (child->IsDead()) stack.Push({child, child->children});
  }
}

void CtbDelaunayTriangle::WritePostScriptEdges(std::ostream& out) {
  if (!IsDead()) {
    WriteLiveEdges(this, out);
    return;
  }
  ScratchStack<HistoryFrame, 64> stack;
  stack.Push({this, children});
  while (!stack.Empty()) {
    HistoryFrame& top = stack.Top();
    CtbDelaunayLink* link = top.next;
    if (link == nullptr) {
      stack.Pop();
      continue;
    }
    top.next = link->next;
    CtbDelaunayTriangle* child = link->triangle;
    if (child->stamp == top.triangle->stamp) continue;
    child->stamp = top.triangle->stamp;
    if (child->IsDead()) {
      stack.Push({child, child->children});
    } else {
      WriteLiveEdges(child, out);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Triangulation

CtbDelaunayTriangulation::CtbDelaunayTriangulation(CtbSimpleMemManager* allocator)
    : allocator_(allocator) {
  CtbDelaunayVertex* directions[3];
  for (int i = 0; i < 3; ++i) {
    void* memory = allocator_ != nullptr ? AllocatePiece(sizeof(CtbDelaunayVertex))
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
  for (CtbDelaunayTriangle* t : collected) {
    t->ReleaseLinks();
    delete t;
  }
  CtbDelaunayTriangle* sentinels[3] = {root_->neighbours[0], root_->neighbours[1], root_->neighbours[2]};
  for (CtbDelaunayTriangle* sentinel : sentinels) {
    sentinel->ReleaseLinks();
    delete sentinel;
  }
  root_->ReleaseLinks();
  delete root_;
}

int32_t CtbDelaunayTriangulation::NextStamp() {
  // Wraps instead of overflowing; a stamp is only ever compared for equality.
  stamp_ = static_cast<int32_t>(static_cast<uint32_t>(stamp_) + 1u);
  return stamp_;
}

void* CtbDelaunayTriangulation::AllocatePiece(std::size_t bytes) {
  return AllocateAligned(allocator_, bytes);
}

CtbDelaunayTriangle* CtbDelaunayTriangulation::NewTriangle() {
  void* memory = allocator_ != nullptr ? AllocatePiece(sizeof(CtbDelaunayTriangle))
                                       : ::operator new(sizeof(CtbDelaunayTriangle));
  return new (memory) CtbDelaunayTriangle{0, 0, {nullptr, nullptr, nullptr}, nullptr, nullptr, nullptr,
                                          {nullptr, nullptr, nullptr}};
}

CtbDelaunayLink* CtbDelaunayTriangulation::NewLink() {
  void* memory = allocator_ != nullptr ? AllocatePiece(sizeof(CtbDelaunayLink))
                                       : ::operator new(sizeof(CtbDelaunayLink));
  return new (memory) CtbDelaunayLink{nullptr, nullptr};
}

void CtbDelaunayTriangulation::DiscardTriangle(CtbDelaunayTriangle* t) {
  if (allocator_ == nullptr) delete t;
}

void CtbDelaunayTriangulation::DiscardLink(CtbDelaunayLink* link) {
  if (allocator_ == nullptr) delete link;
}

namespace {

// An edge of the cavity's boundary: the dead triangle inside it and the index of the edge.
struct CavityEdge {
  CtbDelaunayTriangle* father;
  int edge;
};

// The records of one new triangle, obtained before anything is changed.
struct FanPieces {
  CtbDelaunayTriangle* triangle;
  CtbDelaunayLink* fatherLink;
  CtbDelaunayLink* stepfatherLink;
};

using KilledList = ScratchStack<CtbDelaunayTriangle*, 32>;
using BoundaryList = ScratchStack<CavityEdge, 32>;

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
    if (!m->conflict(p)) break;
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
    if (m->conflict(p)) {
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
  ScratchStack<FanPieces, 32> pieces;
  try {
    if (allocator_ == nullptr && insertedVertices_.size() == insertedVertices_.capacity()) {
      insertedVertices_.reserve(std::max<std::size_t>(64, 2 * insertedVertices_.capacity()));
    }
    for (std::size_t k = 0; k < count; ++k) {
      pieces.Push({nullptr, nullptr, nullptr});
      pieces[k].triangle = NewTriangle();
      pieces[k].fatherLink = NewLink();
      pieces[k].stepfatherLink = NewLink();
    }
  } catch (const std::bad_alloc&) {
    for (std::size_t k = 0; k < pieces.Size(); ++k) {
      if (pieces[k].triangle != nullptr) DiscardTriangle(pieces[k].triangle);
      if (pieces[k].fatherLink != nullptr) DiscardLink(pieces[k].fatherLink);
      if (pieces[k].stepfatherLink != nullptr) DiscardLink(pieces[k].stepfatherLink);
    }
    Revive(killed);
    throw;
  }

  // The fan around p, in boundary order: each one's neighbour 1 is the next, neighbour 2 the previous.
  CtbDelaunayTriangle* first = nullptr;
  CtbDelaunayTriangle* last = nullptr;
  for (std::size_t k = 0; k < count; ++k) {
    CtbDelaunayTriangle* father = boundary[k].father;
    const int i = boundary[k].edge;
    CtbDelaunayTriangle* stepfather = father->neighbours[i];
    CtbDelaunayTriangle* created = pieces[k].triangle;
    created->flags = ChildFlags(father->flags, i);

    CtbDelaunayLink* fatherLink = pieces[k].fatherLink;
    fatherLink->triangle = created;
    fatherLink->next = father->children;
    father->children = fatherLink;
    CtbDelaunayLink* stepfatherLink = pieces[k].stepfatherLink;
    stepfatherLink->triangle = created;
    stepfatherLink->next = stepfather->children;
    stepfather->children = stepfatherLink;
    created->fatherLink = fatherLink;
    created->stepfatherLink = stepfatherLink;

    const int slot = stepfather->neighbours[0] == father ? 0 : stepfather->neighbours[1] == father ? 1 : 2;
    stepfather->neighbours[slot] = created;

    created->vertices[0] = p;
    created->vertices[1] = father->vertices[(i + 1) % 3];
    created->vertices[2] = father->vertices[(i + 2) % 3];
    created->neighbours[0] = stepfather;
    if (first == nullptr) {
      first = created;
    } else {
      created->neighbours[2] = last;
      last->neighbours[1] = created;
    }
    last = created;
  }
  first->neighbours[2] = last;
  last->neighbours[1] = first;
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
