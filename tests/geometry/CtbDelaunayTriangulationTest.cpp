#include "geometry/CtbDelaunayTriangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CtbSimpleMemManager.h"
#include "mth/CrtRandom.h"
#include "tests/support/TempFolder.h"

namespace {

using Triangle = CtbDelaunayTriangle;
using Vertex = CtbDelaunayVertex;

// Live triangles of the current triangulation, found through the history graph with a visited set of
// our own (so the check does not lean on the stamps under test).
std::vector<Triangle*> LiveTriangles(CtbDelaunayTriangulation& dt) {
  std::vector<Triangle*> live;
  std::set<Triangle*> seen{dt.Root()};
  std::vector<Triangle*> work{dt.Root()};
  while (!work.empty()) {
    Triangle* t = work.back();
    work.pop_back();
    if (!t->IsDead()) live.push_back(t);
    for (CtbDelaunayLink* link = t->children; link != nullptr; link = link->next) {
      if (seen.insert(link->triangle).second) work.push_back(link->triangle);
    }
  }
  return live;
}

std::vector<Triangle*> LiveFiniteTriangles(CtbDelaunayTriangulation& dt) {
  std::vector<Triangle*> finite;
  for (Triangle* t : LiveTriangles(dt)) {
    if (t->Kind() == 0) finite.push_back(t);
  }
  return finite;
}

// Each live finite triangle as its sorted vertex numbers, for comparing two states.
std::multiset<std::array<int32_t, 3>> TriangleSignature(CtbDelaunayTriangulation& dt) {
  std::multiset<std::array<int32_t, 3>> signature;
  for (Triangle* t : LiveFiniteTriangles(dt)) {
    std::array<int32_t, 3> ids = {t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index};
    std::sort(ids.begin(), ids.end());
    signature.insert(ids);
  }
  return signature;
}

double Cross(const Vertex& o, const Vertex& a, const Vertex& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double SignedArea(const Triangle* t) {
  return 0.5 * Cross(*t->vertices[0], *t->vertices[1], *t->vertices[2]);
}

// Convex hull (counter-clockwise, collinear points dropped) by the monotone chain.
std::vector<Vertex> ConvexHull(std::vector<Vertex> points) {
  std::sort(points.begin(), points.end(),
            [](const Vertex& a, const Vertex& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end(),
                           [](const Vertex& a, const Vertex& b) { return a.x == b.x && a.y == b.y; }),
               points.end());
  if (points.size() < 3) return points;
  std::vector<Vertex> hull(2 * points.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  hull.resize(k - 1);
  return hull;
}

double PolygonArea(const std::vector<Vertex>& polygon) {
  double area = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vertex& a = polygon[i];
    const Vertex& b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return 0.5 * area;
}

// Whether q lies strictly inside the convex counter-clockwise polygon, by at least margin.
bool StrictlyInsideHull(const std::vector<Vertex>& hull, const Vertex& q, double margin) {
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Vertex& a = hull[i];
    const Vertex& b = hull[(i + 1) % hull.size()];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (Cross(a, b, q) / length <= margin) return false;
  }
  return true;
}

// Whether q is in the closed triangle, with a tolerance relative to its size.
bool GeometricallyContains(const Triangle* t, const Vertex& q) {
  const double scale = 1e-9 * std::fabs(2 * SignedArea(t)) + 1e-12;
  return Cross(*t->vertices[0], *t->vertices[1], q) >= -scale &&
         Cross(*t->vertices[1], *t->vertices[2], q) >= -scale &&
         Cross(*t->vertices[2], *t->vertices[0], q) >= -scale;
}

bool HasVertexAt(const Triangle* t, const Vertex& q) {
  for (const Vertex* v : t->vertices) {
    if (v->x == q.x && v->y == q.y) return true;
  }
  return false;
}

// Points bucketed on a square grid, to find those near a circle quickly.
class PointGrid {
 public:
  PointGrid(const std::vector<Vertex>& points, double cell) : points_(points), cell_(cell) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      const int64_t gx = Cell(points[i].x), gy = Cell(points[i].y);
      cells_[Key(gx, gy)].push_back(i);
      low_ = std::min({low_, gx, gy});
      high_ = std::max({high_, gx, gy});
    }
  }
  // Whether any point lies inside the circle by more than a relative margin (which keeps the
  // rounding of the centre from putting the triangle's own vertices inside).
  bool AnyStrictlyInside(double cx, double cy, double radius) const {
    const double limit = radius * radius * (1 - 1e-7);
    auto inside = [&](std::size_t i) {
      const double dx = points_[i].x - cx, dy = points_[i].y - cy;
      return dx * dx + dy * dy < limit;
    };
    const int64_t x0 = std::max(low_, Cell(cx - radius)), x1 = std::min(high_, Cell(cx + radius));
    const int64_t y0 = std::max(low_, Cell(cy - radius)), y1 = std::min(high_, Cell(cy + radius));
    if (static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) > static_cast<double>(points_.size())) {
      for (std::size_t i = 0; i < points_.size(); ++i) {
        if (inside(i)) return true;
      }
      return false;
    }
    for (int64_t gx = x0; gx <= x1; ++gx) {
      for (int64_t gy = y0; gy <= y1; ++gy) {
        auto found = cells_.find(Key(gx, gy));
        if (found == cells_.end()) continue;
        for (std::size_t i : found->second) {
          if (inside(i)) return true;
        }
      }
    }
    return false;
  }

 private:
  int64_t Cell(double v) const { return static_cast<int64_t>(std::floor(v / cell_)); }
  static int64_t Key(int64_t gx, int64_t gy) { return gx * 1000003 + gy; }
  const std::vector<Vertex>& points_;
  double cell_;
  int64_t low_ = INT64_MAX;
  int64_t high_ = INT64_MIN;
  std::unordered_map<int64_t, std::vector<std::size_t>> cells_;
};

// A triangulation together with the vertices given to it, built with or without a block allocator.
class Built {
 public:
  explicit Built(bool withAllocator) {
    if (withAllocator) {
      allocator_ = std::make_unique<CtbSimpleMemManager>(1 << 20);
      void* memory = allocator_->Allocate(sizeof(CtbDelaunayTriangulation));
      dt_ = new (memory) CtbDelaunayTriangulation(allocator_.get());
    } else {
      dt_ = new CtbDelaunayTriangulation(nullptr);
    }
  }
  ~Built() {
    // With an allocator the triangulation goes with the blocks; its destructor is not run.
    if (allocator_ == nullptr) delete dt_;
    for (Vertex* v : rejected_) delete v;
  }
  Built(const Built&) = delete;
  Built& operator=(const Built&) = delete;

  CtbDelaunayTriangulation& dt() { return *dt_; }

  // Inserts a copy of the point; reports whether the triangulation took it (its record then belongs
  // to the triangulation or the allocator). An insertion that takes the point kills the triangle the
  // descent finds for it; one that does not leaves every triangle alive.
  bool Insert(const Vertex& point) {
    Vertex* v = NewVertex(point);
    Triangle* found = dt_->Locate(v);
    dt_->Insert(v);
    const bool taken = found != nullptr && found->IsDead();
    if (!taken && allocator_ == nullptr) rejected_.push_back(v);
    return taken;
  }

  // Inserts a copy of a point known to be new, without checking it was taken.
  void InsertOwned(const Vertex& point) { dt_->Insert(NewVertex(point)); }

  CtbSimpleMemManager* allocator() { return allocator_.get(); }

 private:
  Vertex* NewVertex(const Vertex& point) {
    return allocator_ != nullptr ? new (allocator_->Allocate(sizeof(Vertex))) Vertex(point) : new Vertex(point);
  }
  std::unique_ptr<CtbSimpleMemManager> allocator_;
  CtbDelaunayTriangulation* dt_ = nullptr;
  std::vector<Vertex*> rejected_;
};

// A coordinate in [0, size) from 30 bits of the engine's own generator.
double RandomCoordinate(double size) {
  const int high = CrtRand();
  const int low = CrtRand();
  return (high * 32768.0 + low) / 1073741824.0 * size;
}

std::vector<Vertex> RandomPoints(std::size_t count, unsigned int seed, double size = 1000.0) {
  CrtSrand(seed);
  std::vector<Vertex> points;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = RandomCoordinate(size);
    points.push_back({x, RandomCoordinate(size), static_cast<int32_t>(i + 1)});
  }
  return points;
}

std::vector<Vertex> GridPoints(int columns, int rows, double step) {
  std::vector<Vertex> points;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      points.push_back({i * step, j * step, static_cast<int32_t>(points.size() + 1)});
    }
  }
  return points;
}

Vertex V(double x, double y, int32_t index = 0) { return {x, y, index}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Invariants on random point sets

struct RandomCase {
  std::size_t points;
  bool withAllocator;
};

class DelaunayInvariants : public testing::TestWithParam<RandomCase> {};

TEST_P(DelaunayInvariants, HoldOnSeededRandomPoints) {
  const RandomCase c = GetParam();
  const std::vector<Vertex> points = RandomPoints(c.points, 1234 + static_cast<uint32_t>(c.points));
  Built b(c.withAllocator);
  for (const Vertex& p : points) b.InsertOwned(p);
  CtbDelaunayTriangulation& dt = b.dt();

  // Every live finite triangle is counter-clockwise and its circumcircle holds no point.
  const std::vector<Triangle*> finite = LiveFiniteTriangles(dt);
  const std::vector<Vertex> hull = ConvexHull(points);
  const double cell = 1000.0 / std::sqrt(static_cast<double>(c.points));
  PointGrid grid(points, cell);
  double area = 0;
  for (const Triangle* t : finite) {
    ASSERT_GT(SignedArea(t), 0);
    area += SignedArea(t);
    const Vertex centre = t->Circumcentre();
    const double radius = std::hypot(t->vertices[0]->x - centre.x, t->vertices[0]->y - centre.y);
    ASSERT_FALSE(grid.AnyStrictlyInside(centre.x, centre.y, radius)) << "triangle " << t->vertices[0]->index
        << " " << t->vertices[1]->index << " " << t->vertices[2]->index;
  }
  // The finite triangles tile the convex hull: areas add up and the count obeys Euler's formula.
  EXPECT_NEAR(area, PolygonArea(hull), 1e-9 * PolygonArea(hull));
  EXPECT_EQ(finite.size(), 2 * points.size() - 2 - hull.size());

  // Interior queries are located in a finite triangle that contains them.
  CrtSrand(99);
  int located = 0;
  for (int i = 0; i < 2000; ++i) {
    const double x = RandomCoordinate(1000.0);
    const Vertex q = V(x, RandomCoordinate(1000.0));
    if (!StrictlyInsideHull(hull, q, 1e-6)) continue;
    Triangle* t = dt.LocateFinite(&q);
    ASSERT_NE(t, nullptr) << "query " << q.x << " " << q.y;
    EXPECT_EQ(t->Kind(), 0);
    EXPECT_TRUE(GeometricallyContains(t, q));
    ++located;
  }
  EXPECT_GT(located, 0);
}

INSTANTIATE_TEST_SUITE_P(PointCounts, DelaunayInvariants,
                         testing::Values(RandomCase{10, false}, RandomCase{10, true}, RandomCase{100, false},
                                         RandomCase{100, true}, RandomCase{1000, false}, RandomCase{1000, true},
                                         RandomCase{10000, false}, RandomCase{10000, true},
                                         RandomCase{100000, false}, RandomCase{100000, true}),
                         [](const testing::TestParamInfo<RandomCase>& info) {
                           return std::to_string(info.param.points) +
                                  (info.param.withAllocator ? "_BlockAllocator" : "_Heap");
                         });

// ---------------------------------------------------------------------------------------------
// Structure

TEST(DelaunayTriangulation, EmptyTriangulationLocatesTheRootAndNoFiniteTriangle) {
  CtbDelaunayTriangulation dt(nullptr);
  const Vertex q = V(3, 4);
  Triangle* t = dt.Locate(&q);
  ASSERT_EQ(t, dt.Root());
  EXPECT_EQ(t->Kind(), 3);
  EXPECT_EQ(dt.LocateFinite(&q), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dt.Sentinel(i)->Kind(), CtbDelaunayTriangle::kOuterSentinel);
    EXPECT_EQ(dt.Sentinel(i)->neighbours[i], dt.Root());
  }
}

TEST(DelaunayTriangulation, FirstInsertionReplacesTheRootByThreeHalfPlaneTriangles) {
  Built b(false);
  ASSERT_TRUE(b.Insert(V(2, 3, 1)));
  CtbDelaunayTriangulation& dt = b.dt();
  ASSERT_TRUE(dt.Root()->IsDead());
  const Vertex* const* d = dt.Root()->vertices;
  // The children list runs newest first: (p, d2, d0), (p, d1, d2), (p, d0, d1).
  std::vector<Triangle*> children;
  for (CtbDelaunayLink* link = dt.Root()->children; link != nullptr; link = link->next) children.push_back(link->triangle);
  ASSERT_EQ(children.size(), 3u);
  const int expectedSecond[3] = {2, 1, 0};
  for (int k = 0; k < 3; ++k) {
    Triangle* t = children[k];
    EXPECT_EQ(t->Kind(), 2);
    EXPECT_EQ(t->vertices[0]->index, 1);
    EXPECT_EQ(t->vertices[1], d[expectedSecond[k]]);
    EXPECT_EQ(t->vertices[2], d[(expectedSecond[k] + 1) % 3]);
    EXPECT_EQ(t->neighbours[0]->Kind(), CtbDelaunayTriangle::kOuterSentinel);
  }
  EXPECT_EQ(d[1]->y, 0.8660254);
}

TEST(DelaunayTriangulation, CocircularFourthPointReplacesTheTriangleOfTheOtherThree) {
  Built b(false);
  b.Insert(V(1, 0, 1));
  b.Insert(V(0, 1, 2));
  b.Insert(V(-1, 0, 3));
  std::vector<Triangle*> finite = LiveFiniteTriangles(b.dt());
  ASSERT_EQ(finite.size(), 1u);
  Vertex fourth = V(0, -1, 4);
  EXPECT_TRUE(finite[0]->conflict(&fourth));
  ASSERT_TRUE(b.Insert(fourth));
  EXPECT_TRUE(finite[0]->IsDead());
  EXPECT_EQ(LiveFiniteTriangles(b.dt()).size(), 2u);
}

TEST(DelaunayTriangulation, PointOnAHullEdgeConflictsWithTheInfiniteTriangleBeyondOnlyBetweenItsEnds) {
  Built b(false);
  b.Insert(V(0, 0, 1));
  b.Insert(V(10, 0, 2));
  b.Insert(V(0, 10, 3));
  Triangle* beyond = nullptr;
  for (Triangle* t : LiveTriangles(b.dt())) {
    if (t->Kind() != 1) continue;
    std::set<int32_t> finite;
    for (int k = 0; k < 3; ++k) {
      if (t->IsFiniteVertex(k)) finite.insert(t->vertices[k]->index);
    }
    if (finite == std::set<int32_t>{1, 2}) beyond = t;
  }
  ASSERT_NE(beyond, nullptr);
  struct Case {
    Vertex q;
    bool conflict;
  } cases[] = {{V(5, 0), true}, {V(5, -1), true}, {V(30, -1e-9), true}, {V(5, 1), false},
               {V(10, 0), true}, {V(20, 0), false}, {V(-3, 0), false}};
  for (const Case& c : cases) EXPECT_EQ(beyond->conflict(&c.q), c.conflict) << c.q.x << " " << c.q.y;
}

TEST(DelaunayTriangulation, TriangleWithAnUnknownKindReportsAConflictProblem) {
  Vertex a = V(0, 0), bb = V(1, 0), c = V(0, 1), q = V(5, 5);
  Triangle t{};
  t.flags = 5;
  t.vertices[0] = &a;
  t.vertices[1] = &bb;
  t.vertices[2] = &c;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(t.conflict(&q));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "conflict() problems\n");
}

TEST(DelaunayTriangulation, SideOfEdgeClassifiesPointsAgainstAnEdge) {
  struct Case {
    Vertex p, a, b;
    int side;
  } cases[] = {
      {V(0, 1), V(0, 0), V(1, 0), -1},            // left of a to b: the outer side
      {V(0, -1), V(0, 0), V(1, 0), 1},            // right of a to b: the inner side
      {V(0.5, 4e-7), V(0, 0), V(1, 0), 0},        // within 2^-21 of the edge
      {V(0.5, -4e-7), V(0, 0), V(1, 0), 0},
      {V(0.5, 5e-7), V(0, 0), V(1, 0), -1},       // just beyond the tolerance
      {V(0, 0), V(0, 0), V(1, 0), 2},             // p equal to a
      {V(1, 0), V(0, 0), V(1, 0), 3},             // p equal to b
      {V(1, 0), V(1, 0), V(1, 0), 0},             // degenerate edge wins
  };
  for (const Case& c : cases) EXPECT_EQ(SideOfEdge(c.p, c.a, c.b), c.side) << c.p.x << " " << c.p.y;
}

TEST(DelaunayTriangulation, CircumcentreAndCentroidOfATriangle) {
  Vertex a = V(0, 0, 1), bb = V(4, 0, 2), c = V(0, 2, 3);
  Triangle t{};
  t.vertices[0] = &a;
  t.vertices[1] = &bb;
  t.vertices[2] = &c;
  const Vertex centre = t.Circumcentre();
  EXPECT_DOUBLE_EQ(centre.x, 2);
  EXPECT_DOUBLE_EQ(centre.y, 1);
  EXPECT_EQ(centre.index, 0);
  const Vertex centroid = t.Centroid();
  EXPECT_DOUBLE_EQ(centroid.x, 4 * 0.3333333333333333);
  EXPECT_DOUBLE_EQ(centroid.y, 2 * 0.3333333333333333);
}

// ---------------------------------------------------------------------------------------------
// Queries

TEST(DelaunayTriangulation, QueryEqualToAVertexIsContainedByATriangleOfThatVertex) {
  // A grid of whole pixels, like the renderers' border and sample points, and a random set.
  for (const std::vector<Vertex>& points : {GridPoints(12, 9, 50.0), RandomPoints(300, 7)}) {
    Built b(false);
    for (const Vertex& p : points) ASSERT_TRUE(b.Insert(p));
    const std::vector<Vertex> hull = ConvexHull(points);
    for (const Vertex& v : points) {
      Triangle* t = b.dt().Locate(&v);
      ASSERT_NE(t, nullptr);
      Triangle* containing = t->FindContaining(&v);
      ASSERT_NE(containing, nullptr) << v.index;
      EXPECT_TRUE(HasVertexAt(containing, v)) << v.index;
      if (StrictlyInsideHull(hull, v, 1e-6)) {
        Triangle* finite = b.dt().LocateFinite(&v);
        ASSERT_NE(finite, nullptr) << v.index;
        EXPECT_TRUE(HasVertexAt(finite, v));
      }
    }
  }
}

TEST(DelaunayTriangulation, QueryWithinToleranceOfASharedEdgeIsContainedByBothTriangles) {
  Built b(false);
  b.Insert(V(0, 0, 1));
  b.Insert(V(1, 0, 2));
  b.Insert(V(1, 1.1, 3));
  b.Insert(V(0, 1, 4));
  const std::vector<Triangle*> finite = LiveFiniteTriangles(b.dt());
  ASSERT_EQ(finite.size(), 2u);
  // The shared diagonal, found as the edge whose both ends belong to both triangles.
  std::vector<const Vertex*> shared;
  for (const Vertex* v : finite[0]->vertices) {
    if (std::count(std::begin(finite[1]->vertices), std::end(finite[1]->vertices), v)) shared.push_back(v);
  }
  ASSERT_EQ(shared.size(), 2u);
  const double mx = (shared[0]->x + shared[1]->x) / 2, my = (shared[0]->y + shared[1]->y) / 2;
  const double length = std::hypot(shared[1]->x - shared[0]->x, shared[1]->y - shared[0]->y);
  const double nx = -(shared[1]->y - shared[0]->y) / length, ny = (shared[1]->x - shared[0]->x) / length;
  for (double offset : {0.0, 1e-7, -1e-7}) {
    const Vertex q = V(mx + offset * nx, my + offset * ny);
    EXPECT_TRUE(finite[0]->Contains(&q)) << offset;
    EXPECT_TRUE(finite[1]->Contains(&q)) << offset;
    Triangle* located = b.dt().LocateFinite(&q);
    EXPECT_TRUE(located == finite[0] || located == finite[1]);
  }
  const Vertex beyond = V(mx + 1e-3 * nx, my + 1e-3 * ny);
  EXPECT_NE(finite[0]->Contains(&beyond), finite[1]->Contains(&beyond));
}

TEST(DelaunayTriangulation, LocateFiniteAnswersNullWhenTheDescentEndsOnAnInfiniteTriangle) {
  Built b(false);
  for (const Vertex& p : GridPoints(4, 4, 10.0)) b.Insert(p);
  // Points on the bottom hull edge conflict with the finite triangle holding them and with the
  // infinite triangle beyond; where the descent meets the infinite one first, nothing is located.
  int infiniteFirst = 0;
  for (double x = 0.5; x < 30; x += 0.5) {
    const Vertex q = V(x, 0);
    Triangle* t = b.dt().Locate(&q);
    ASSERT_NE(t, nullptr);
    if (t->Kind() == 0) continue;
    ++infiniteFirst;
    EXPECT_EQ(b.dt().LocateFinite(&q), nullptr);
    bool someFiniteContains = false;
    for (Triangle* f : LiveFiniteTriangles(b.dt())) someFiniteContains |= f->Contains(&q);
    EXPECT_TRUE(someFiniteContains);
  }
  EXPECT_GT(infiniteFirst, 0);
}

TEST(DelaunayTriangulation, NeighbourSearchStopsAfterSevenSteps) {
  // A long strip of triangles: two rows of points, the second shifted by half a step.
  Built b(false);
  int32_t index = 1;
  for (int i = 0; i < 40; ++i) {
    b.Insert(V(i, 0, index++));
    b.Insert(V(i + 0.5, 1, index++));
  }
  const Vertex start = V(0.5, 0.3);
  Triangle* first = b.dt().LocateFinite(&start);
  ASSERT_NE(first, nullptr);
  const Vertex near = V(2.0, 0.4);
  const Vertex far = V(30.0, 0.4);
  Triangle* found = first->FindContainingNear(&near);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(GeometricallyContains(found, near));
  EXPECT_EQ(first->FindContainingNear(&far), nullptr);
  // The unbounded walk still gets there.
  b.dt().Locate(&start);
  Triangle* walked = first->FindContaining(&far);
  ASSERT_NE(walked, nullptr);
  EXPECT_TRUE(GeometricallyContains(walked, far));
}

TEST(DelaunayTriangulation, WalkThatFindsNothingCoversALargeTriangulationWithoutDeepRecursion) {
  // Points sorted by x give a deep history, and a walk for a point no triangle contains visits every
  // live triangle: both would exhaust the call stack if they recursed per triangle.
  std::vector<Vertex> points = RandomPoints(5000, 3);
  std::sort(points.begin(), points.end(), [](const Vertex& a, const Vertex& b) { return a.x < b.x; });
  Built b(true);
  for (const Vertex& p : points) b.InsertOwned(p);
  EXPECT_EQ(LiveFiniteTriangles(b.dt()).size(), 2 * points.size() - 2 - ConvexHull(points).size());
  const Vertex inside = V(500, 500);
  Triangle* t = b.dt().LocateFinite(&inside);
  ASSERT_NE(t, nullptr);
  const Vertex nowhere = V(1e7, -1e7);
  EXPECT_EQ(t->FindContaining(&nowhere), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Duplicates and hull vertices

TEST(DelaunayTriangulation, DuplicatedPointsInsertNothing) {
  for (bool withAllocator : {false, true}) {
    for (const std::vector<Vertex>& points : {GridPoints(15, 15, 10.0), RandomPoints(500, 11)}) {
      Built b(withAllocator);
      for (const Vertex& p : points) ASSERT_TRUE(b.Insert(p));
      const auto before = TriangleSignature(b.dt());
      for (const Vertex& p : points) {
        Vertex copy = p;
        copy.index += 100000;
        EXPECT_FALSE(b.Insert(copy)) << p.index;
      }
      EXPECT_EQ(TriangleSignature(b.dt()), before);
    }
  }
}

TEST(DelaunayTriangulation, CollinearPointsMakeNoFiniteTriangleUntilOneLeavesTheLine) {
  Built b(false);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(b.Insert(V(i * 2.0, i * 1.0, i + 1)));
  EXPECT_TRUE(LiveFiniteTriangles(b.dt()).empty());
  ASSERT_TRUE(b.Insert(V(3, 5, 6)));
  const std::vector<Triangle*> finite = LiveFiniteTriangles(b.dt());
  EXPECT_EQ(finite.size(), 4u);
  for (Triangle* t : finite) EXPECT_GT(SignedArea(t), 0);
}

// ---------------------------------------------------------------------------------------------
// Allocation

namespace {

// A block allocator that can be told to refuse, or that starts off misaligned.
class ScriptedAllocator : public CtbSimpleMemManager {
 public:
  ScriptedAllocator() : CtbSimpleMemManager(1 << 16) {}
  void* Allocate(size_t n) override {
    ++calls;
    return refuse ? nullptr : CtbSimpleMemManager::Allocate(n);
  }
  bool refuse = false;
  int calls = 0;
};

}  // namespace

TEST(DelaunayTriangulation, RefusedMemoryLeavesTheTriangulationAsItWas) {
  ScriptedAllocator allocator;
  auto* dt = new (allocator.Allocate(sizeof(CtbDelaunayTriangulation))) CtbDelaunayTriangulation(&allocator);
  const std::vector<Vertex> points = RandomPoints(200, 5);
  std::vector<Vertex*> vertices;
  for (const Vertex& p : points) vertices.push_back(new (allocator.Allocate(sizeof(Vertex))) Vertex(p));
  for (std::size_t i = 0; i < 100; ++i) dt->Insert(vertices[i]);
  // New triangles come from a reserve taken from the allocator a piece at a time, so the refusal
  // shows at the first insertion that needs a new piece.
  allocator.refuse = true;
  std::size_t refused = vertices.size();
  for (std::size_t i = 100; i < vertices.size(); ++i) {
    const auto before = TriangleSignature(*dt);
    try {
      dt->Insert(vertices[i]);
    } catch (const std::bad_alloc&) {
      EXPECT_EQ(TriangleSignature(*dt), before);
      refused = i;
      break;
    }
  }
  ASSERT_LT(refused, vertices.size());
  allocator.refuse = false;
  for (std::size_t i = refused; i < vertices.size(); ++i) dt->Insert(vertices[i]);
  EXPECT_EQ(LiveFiniteTriangles(*dt).size(), 2 * points.size() - 2 - ConvexHull(points).size());
}

TEST(DelaunayTriangulation, RecordsStayAlignedAfterAnOddSizedPieceOfTheSameAllocator) {
  CtbSimpleMemManager shifted(1 << 16);
  shifted.Allocate(5);
  CtbDelaunayTriangulation triangulation(&shifted);
  std::vector<Vertex> points = RandomPoints(500, 8);
  for (Vertex& p : points) triangulation.Insert(&p);
  for (Triangle* t : LiveTriangles(triangulation)) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t) % alignof(Triangle), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&t->fatherLink) % alignof(CtbDelaunayLink), 0u);
  }
  EXPECT_EQ(LiveFiniteTriangles(triangulation).size(), 2 * points.size() - 2 - ConvexHull(points).size());
}

TEST(DelaunayTriangulation, CollectDescendantsListsEveryTriangleOfTheHistoryOnce) {
  Built b(false);
  for (const Vertex& p : RandomPoints(200, 21)) b.Insert(p);
  std::set<Triangle*> all;
  std::vector<Triangle*> work{b.dt().Root()};
  while (!work.empty()) {
    Triangle* t = work.back();
    work.pop_back();
    for (CtbDelaunayLink* link = t->children; link != nullptr; link = link->next) {
      if (all.insert(link->triangle).second) work.push_back(link->triangle);
    }
  }
  b.dt().Root()->stamp = -1;  // a stamp no triangle carries yet
  CtbSimpleMemManager allocator(1 << 16);
  CtbDelaunayLink* list = nullptr;
  b.dt().Root()->CollectDescendants(list, &allocator);
  std::set<Triangle*> collected;
  std::size_t count = 0;
  for (CtbDelaunayLink* link = list; link != nullptr; link = link->next, ++count) collected.insert(link->triangle);
  EXPECT_EQ(count, all.size());
  EXPECT_EQ(collected, all);
}

// ---------------------------------------------------------------------------------------------
// Debug outputs

TEST(DelaunayTriangulation, PostScriptOfThreePointsHoldsThreeSegments) {
  Built b(false);
  b.Insert(V(10, 10, 1));
  b.Insert(V(200, 30, 2));
  b.Insert(V(90, 250, 3));
  std::ostringstream out;
  b.dt().WritePostScript(out);
  const std::string text = out.str();
  ASSERT_EQ(text.rfind("%!\n", 0), 0u);
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text.substr(text.size() - 9), "showpage\n");
  std::istringstream lines(text);
  std::string line;
  std::set<std::string> segments;
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.find("lineto stroke") == std::string::npos) continue;
    ++count;
    EXPECT_NE(line.find(" moveto "), std::string::npos);
  }
  EXPECT_EQ(count, 3);
  EXPECT_NE(text.find("200 30 moveto"), std::string::npos) << text;
}

TEST(DelaunayTriangulation, PostScriptRendersWithGhostscript) {
  if (!testsupport::HaveProgram("gs")) GTEST_SKIP() << "Ghostscript is not installed";
  Built b(false);
  for (const Vertex& p : RandomPoints(400, 17, 550.0)) b.Insert(p);
  std::ostringstream out;
  b.dt().WritePostScript(out);
  testsupport::TempFolder folder;
  const std::string path = folder.Write("mesh.ps", out.str());
  int status = -1;
  const std::string output =
      testsupport::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
}

TEST(DelaunayTriangulation, VertexDumpListsEachFiniteTriangleOfTheHistoryOnce) {
  Built b(false);
  b.Insert(V(0, 0, 1));
  b.Insert(V(4, 0, 2));
  b.Insert(V(0, 3.5, 3));
  b.Insert(V(3, 3, 4));
  testing::internal::CaptureStdout();
  b.dt().DumpVertices();
  const std::string text = testing::internal::GetCapturedStdout();
  std::istringstream lines(text);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size() % 3, 0u);
  std::multiset<std::set<std::string>> triangles;
  for (std::size_t i = 0; i < all.size(); i += 3) triangles.insert({all[i], all[i + 1], all[i + 2]});
  // The first finite triangle (dead since the fourth point) and the two live ones.
  EXPECT_EQ(triangles.size(), 3u);
  EXPECT_EQ(triangles.count({"1 0 0", "2 4 0", "3 0 3.5"}), 1u) << text;
  for (const std::string& line : all) EXPECT_NE(line.rfind("0 ", 0), 0u);
}

TEST(DelaunayTriangulation, CollinearHullPointsAreLinkedEndToEnd) {
  // A grid inserted row by row starts with a whole row on one line, as the renderers' border points do.
  for (bool withAllocator : {false, true}) {
    const std::vector<Vertex> points = GridPoints(7, 5, 50.0);
    Built b(withAllocator);
    for (const Vertex& p : points) ASSERT_TRUE(b.Insert(p)) << p.index;
    const std::vector<Triangle*> finite = LiveFiniteTriangles(b.dt());
    double area = 0;
    for (Triangle* t : finite) {
      EXPECT_GT(SignedArea(t), 0);
      area += SignedArea(t);
    }
    EXPECT_DOUBLE_EQ(area, 300.0 * 200.0);
    // Every one of the 20 border points is a hull vertex.
    EXPECT_EQ(finite.size(), 2 * points.size() - 2 - 20);
  }
}
