#include "geometry/CtbTesselator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Point {
  double x, y;
};

// Where the polygon lies in space: the plane z = 0 seen from above or below, or the plane x = 2.
enum class Placement { kUp, kDown, kSideways };

CtbTesselator2 MakeTesselator(const std::vector<Point>& polygon, Placement placement = Placement::kUp) {
  CtbTesselator2 tesselator;
  for (const Point& p : polygon) {
    switch (placement) {
      case Placement::kUp: tesselator.AddVertex(p.x, p.y, 0); break;
      // Mirrored and reversed, so that the same polygon faces -z.
      case Placement::kDown: tesselator.AddVertex(p.x, -p.y, 0); break;
      case Placement::kSideways: tesselator.AddVertex(2, p.y, p.x); break;
    }
  }
  return tesselator;
}

double Cross(const Point& o, const Point& a, const Point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double PolygonArea(const std::vector<Point>& polygon) {
  double area = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return 0.5 * area;
}

// Even-odd test; points on the border count as inside.
bool InsideOrOn(const std::vector<Point>& polygon, const Point& q) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point& a = polygon[i];
    const Point& b = polygon[j];
    const double cross = Cross(a, b, q);
    if (std::fabs(cross) < 1e-12 && std::min(a.x, b.x) - 1e-12 <= q.x && q.x <= std::max(a.x, b.x) + 1e-12 &&
        std::min(a.y, b.y) - 1e-12 <= q.y && q.y <= std::max(a.y, b.y) + 1e-12) {
      return true;
    }
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// The triangles run in the polygon's winding, lie inside it and add up to its area.
void ExpectExactCover(const std::vector<Point>& polygon, const std::vector<std::array<int, 3>>& triangles) {
  const double winding = PolygonArea(polygon) > 0 ? 1 : -1;
  double total = 0;
  for (const std::array<int, 3>& t : triangles) {
    const Point& a = polygon[t[0]];
    const Point& b = polygon[t[1]];
    const Point& c = polygon[t[2]];
    const double area = 0.5 * winding * Cross(a, b, c);
    EXPECT_GE(area, -1e-12) << t[0] << " " << t[1] << " " << t[2];
    total += area;
    if (area > 1e-12) {
      // Points just inside each corner and the centroid stay inside the polygon.
      const Point centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
      EXPECT_TRUE(InsideOrOn(polygon, centroid)) << t[0] << " " << t[1] << " " << t[2];
      for (const Point* corner : {&a, &b, &c}) {
        const Point nearCorner{corner->x + 0.01 * (centroid.x - corner->x), corner->y + 0.01 * (centroid.y - corner->y)};
        EXPECT_TRUE(InsideOrOn(polygon, nearCorner)) << t[0] << " " << t[1] << " " << t[2];
      }
    }
  }
  EXPECT_NEAR(total, std::fabs(PolygonArea(polygon)), 1e-9 * std::fabs(PolygonArea(polygon)));
}

// A subclass that draws convex remainders itself.
class PolygonDrawer : public CtbTesselator2 {
 public:
  bool EmitPolygon(const int* indices, int count) override {
    offered.assign(indices, indices + count);
    return true;
  }
  std::vector<int> offered;
};

}  // namespace

struct CoverCase {
  std::string name;
  std::vector<Point> polygon;
};

class TesselatorCover : public testing::TestWithParam<CoverCase> {};

TEST_P(TesselatorCover, TrianglesCoverThePolygonExactlyInEveryPlacement) {
  const std::vector<Point>& polygon = GetParam().polygon;
  for (Placement placement : {Placement::kUp, Placement::kDown, Placement::kSideways}) {
    CtbTesselator2 tesselator = MakeTesselator(polygon, placement);
    ASSERT_TRUE(tesselator.Tesselate());
    EXPECT_EQ(tesselator.Triangles().size(), polygon.size() - 2);
    ExpectExactCover(polygon, tesselator.Triangles());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Polygons, TesselatorCover,
    testing::Values(
        CoverCase{"Triangle", {{0, 0}, {4, 0}, {1, 3}}},
        CoverCase{"ConvexHexagon", {{0, 0}, {2, -1}, {4, 0}, {4, 2}, {2, 3}, {0, 2}}},
        CoverCase{"LShape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
        CoverCase{"Comb", {{0, 0}, {7, 0}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3}, {4, 3}, {4, 1},
                           {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
        // Given clockwise.
        CoverCase{"Star", {{0, 3}, {1, 1}, {3, 1}, {1.5, -0.2}, {2.2, -2.5}, {0, -1}, {-2.2, -2.5},
                           {-1.5, -0.2}, {-3, 1}, {-1, 1}}},
        CoverCase{"RectangleWithCollinearPoints", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2},
                                                   {1, 2}, {0, 2}, {0, 1}}},
        CoverCase{"ConcaveWithCollinearPoints", {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {3, 2}, {2, 2}, {2, 4},
                                                 {2, 5}, {0, 5}, {0, 3}}}),
    [](const testing::TestParamInfo<CoverCase>& info) { return info.param.name; });

TEST(Tesselator, TooFewVerticesOrNoAreaFailWithoutTriangles) {
  const std::vector<std::vector<Point>> failing = {
      {}, {{0, 0}}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{0, 0}, {2, 0}, {1, 0}, {3, 0}, {5, 0}}};
  for (const std::vector<Point>& polygon : failing) {
    CtbTesselator2 tesselator = MakeTesselator(polygon);
    EXPECT_FALSE(tesselator.Tesselate()) << polygon.size();
    EXPECT_TRUE(tesselator.Triangles().empty());
  }
}

TEST(Tesselator, ThreeVerticesGiveOneTriangleEvenWhenCollinear) {
  CtbTesselator2 tesselator = MakeTesselator({{0, 0}, {1, 1}, {2, 2}});
  EXPECT_TRUE(tesselator.Tesselate());
  ASSERT_EQ(tesselator.Triangles().size(), 1u);
  EXPECT_EQ(tesselator.Triangles()[0], (std::array<int, 3>{0, 1, 2}));
}

TEST(Tesselator, SquareIsCutAtPositionZeroFirst) {
  CtbTesselator2 tesselator = MakeTesselator({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ASSERT_TRUE(tesselator.Tesselate());
  ASSERT_EQ(tesselator.Triangles().size(), 2u);
  EXPECT_EQ(tesselator.Triangles()[0], (std::array<int, 3>{3, 0, 1}));
  EXPECT_EQ(tesselator.Triangles()[1], (std::array<int, 3>{1, 2, 3}));
  for (const TesselatorVertex& v : tesselator.Vertices()) EXPECT_NE(v.earWord, CtbTesselator::kReflex);
}

TEST(Tesselator, LargeEarIsCutOnlyAfterTheOthers) {
  // The sharpest corner (position 2) holds more than three quarters of the area.
  CtbTesselator2 tesselator = MakeTesselator({{0, 0}, {4, 0}, {5, 3}, {0, 1}});
  ASSERT_TRUE(tesselator.Tesselate());
  EXPECT_EQ(tesselator.Triangles()[0], (std::array<int, 3>{3, 0, 1}));
}

TEST(Tesselator, ConvexQuadrilateralCutsItsSharpestCornerFirst) {
  // The corner at position 2 is the sharpest, and its ear is not too large.
  CtbTesselator2 tesselator = MakeTesselator({{0, 0}, {4, 0}, {6, 1}, {0, 1}});
  ASSERT_TRUE(tesselator.Tesselate());
  ASSERT_EQ(tesselator.Triangles().size(), 2u);
  EXPECT_EQ(tesselator.Triangles()[0], (std::array<int, 3>{1, 2, 3}));
}

TEST(Tesselator, ConvexPolygonIsOfferedWholeToTheSubclass) {
  PolygonDrawer drawer;
  for (const Point& p : std::vector<Point>{{0, 0}, {2, 0}, {3, 1}, {1, 2}}) drawer.AddVertex(p.x, p.y, 0);
  EXPECT_TRUE(drawer.Tesselate());
  EXPECT_EQ(drawer.offered, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(drawer.Triangles().empty());
}

TEST(Tesselator, ConcavePolygonIsOfferedOnlyOnceItsRemainderIsConvex) {
  PolygonDrawer drawer;
  for (const Point& p : std::vector<Point>{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}) drawer.AddVertex(p.x, p.y, 0);
  EXPECT_TRUE(drawer.Tesselate());
  EXPECT_FALSE(drawer.Triangles().empty());
  ASSERT_GE(drawer.offered.size(), 4u);
  EXPECT_EQ(drawer.Triangles().size() + drawer.offered.size() - 2, 4u);
}

TEST(Tesselator, RepeatedPointIsCutAwayFirstAsAFlatTriangle) {
  const std::vector<Point> polygon = {{0, 0}, {3, 0}, {3, 0}, {3, 2}, {0, 2}};
  CtbTesselator2 tesselator = MakeTesselator(polygon);
  ASSERT_TRUE(tesselator.Tesselate());
  ASSERT_FALSE(tesselator.Triangles().empty());
  const std::array<int, 3> first = tesselator.Triangles()[0];
  EXPECT_DOUBLE_EQ(Cross(polygon[first[0]], polygon[first[1]], polygon[first[2]]), 0.0);
  EXPECT_TRUE(first[1] == 1 || first[1] == 2);
  ExpectExactCover(polygon, tesselator.Triangles());
}

TEST(Tesselator, ClearEmptiesTheVerticesAndTrianglesForTheNextPolygon) {
  CtbTesselator2 tesselator = MakeTesselator({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ASSERT_TRUE(tesselator.Tesselate());
  ASSERT_EQ(tesselator.Triangles().size(), 2u);
  tesselator.Clear();
  EXPECT_TRUE(tesselator.Vertices().empty());
  EXPECT_TRUE(tesselator.Triangles().empty());
  TesselatorVertex vertex{};
  vertex.attribute[1] = 7;
  vertex.texCoord[3] = 1;
  vertex.vertex = reinterpret_cast<CtbVertex*>(&vertex);
  vertex.earWord = 5;
  vertex.Clear();
  EXPECT_EQ(vertex.attribute[1], 0);
  EXPECT_EQ(vertex.texCoord[3], 0);
  EXPECT_EQ(vertex.vertex, nullptr);
  EXPECT_EQ(vertex.earWord, 0u);
}

TEST(Tesselator, CollectingTesselatorReservesTrianglesNotVertices) {
  CtbTesselator2 tesselator;
  tesselator.Reserve(100);
  EXPECT_EQ(tesselator.Vertices().capacity(), 0u);
  for (const Point& p : std::vector<Point>{{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 1}}) tesselator.AddVertex(p.x, p.y, 0);
  ASSERT_TRUE(tesselator.Tesselate());
  EXPECT_EQ(tesselator.Triangles().size(), 3u);
}
