#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/CtbHotSpot.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbPolygon3D.h"
#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbMatrix33.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"

namespace {

using Gray8 = CtbImageT<CtbGrayT<unsigned char>>;
using Gray16 = CtbImageT<CtbGrayT<unsigned short>>;

CtbPolygon2D Polygon(const std::vector<CtbVect2<double>>& points, int fill = 1) {
  CtbPolygon2D polygon;
  for (const auto& p : points) polygon.AppendNode(p);
  polygon.SetFillValue(fill);
  return polygon;
}

template <class Image>
int PixelAt(Image& image, int x, int y) {
  using Channel = typename Image::Traits::Channel;
  return reinterpret_cast<Channel*>(image.GetRows()[y])[x];
}

// The set pixels of an 8-bit image as rows of '#' and '.'.
std::vector<std::string> Picture(Gray8& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.GetHeight(); ++y) {
    std::string row;
    for (int x = 0; x < image.GetWidth(); ++x) row += PixelAt(image, x, y) != 0 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(Polygon2DRasterize, SquareFillsItsRowsAndColumnsUpToButNotIncludingTheFarEdges) {
  Gray8 image(8, 6, true);
  CtbPolygon2D square = Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 7);
  square.Rasterize(&image, false);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(image, x, y), (x < 4 && y < 4) ? 7 : 0) << x << "," << y;
  }
}

TEST(Polygon2DRasterize, SixteenBitImagesTakeTheFillValueAndColourImagesAreLeftAlone) {
  Gray16 grey(4, 4, true);
  CtbPolygon2D square = Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 65535);
  square.Rasterize(&grey, false);
  EXPECT_EQ(PixelAt(grey, 1, 1), 65535);
  EXPECT_EQ(PixelAt(grey, 3, 3), 0);

  CtbImageT<CtbColor> colour(4, 4, true);
  square.Rasterize(&colour, false);
  const auto* bytes = static_cast<const unsigned char*>(colour.GetBits());
  for (int i = 0; i < colour.GetRowBytes() * 4; ++i) ASSERT_EQ(bytes[i], 0);
}

struct DrawsNothingCase {
  const char* name;
  std::vector<CtbVect2<double>> nodes;
};

class Polygon2DDrawsNothing : public testing::TestWithParam<DrawsNothingCase> {};

TEST_P(Polygon2DDrawsNothing, LeavesTheImageClear) {
  Gray8 image(6, 6, true);
  CtbPolygon2D polygon = Polygon(GetParam().nodes, 9);
  polygon.Rasterize(&image, true);
  for (const std::string& row : Picture(image)) EXPECT_EQ(row, "......");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Polygon2DDrawsNothing,
    testing::Values(DrawsNothingCase{"NoNode", {}}, DrawsNothingCase{"OneNode", {{2, 2}}},
                    DrawsNothingCase{"AllOnOneRow", {{0, 2}, {5, 2}, {3, 2}}},
                    DrawsNothingCase{"EntirelyBelow", {{0, 10}, {5, 10}, {5, 20}, {0, 20}}},
                    DrawsNothingCase{"EntirelyLeft", {{-9, 0}, {-3, 0}, {-3, 5}, {-9, 5}}}),
    [](const testing::TestParamInfo<DrawsNothingCase>& info) { return std::string(info.param.name); });

TEST(Polygon2DRasterize, WrapBringsColumnsBeyondTheRightBorderRoundToTheLeft) {
  Gray8 wrapped(8, 1, true);
  Gray8 clipped(8, 1, true);
  CtbPolygon2D span = Polygon({{6, 0}, {10, 0}, {10, 1}, {6, 1}});
  span.Rasterize(&wrapped, true);
  span.Rasterize(&clipped, false);
  EXPECT_EQ(Picture(wrapped)[0], "##....##");
  EXPECT_EQ(Picture(clipped)[0], "......##");
}

TEST(Polygon2DRasterize, PolygonReachingFarBeyondTheImageIsClippedToIt) {
  Gray8 image(6, 4, true);
  CtbPolygon2D tall = Polygon({{2, -1e9}, {5, -1e9}, {5, 3}, {2, 3}});
  tall.Rasterize(&image, false);
  EXPECT_EQ(Picture(image), (std::vector<std::string>{"..###.", "..###.", "..###.", "......"}));

  Gray8 wide(6, 2, true);
  CtbPolygon2D broad = Polygon({{-1e15, 0}, {1e15, 0}, {1e15, 1}, {-1e15, 1}});
  broad.Rasterize(&wide, true);
  EXPECT_EQ(Picture(wide), (std::vector<std::string>{"######", "......"}));
}

TEST(Polygon2DRasterize, TriangleFollowsItsSlantedEdges) {
  Gray8 image(7, 4, true);
  CtbPolygon2D triangle = Polygon({{0, 0}, {6, 0}, {0, 6}});
  triangle.Rasterize(&image, false);
  EXPECT_EQ(Picture(image), (std::vector<std::string>{"######.", "#####..", "####...", "###...."}));
}

TEST(Polygon2DBoundingRect, TruncatedExtremesOfTheNodesOrNullWithoutNodes) {
  CtbPolygon2D empty;
  EXPECT_EQ(empty.GetBoundingRect(), nullptr);
  CtbPolygon2D polygon = Polygon({{1.7, 5.2}, {-2.5, 3.9}, {8.9, -0.5}});
  std::unique_ptr<CtbRect> r(polygon.GetBoundingRect());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->left, -2);
  EXPECT_EQ(r->top, 0);
  EXPECT_EQ(r->right, 8);
  EXPECT_EQ(r->bottom, 5);
}

struct ContainsCase {
  const char* name;
  double x;
  double y;
  bool inside;
};

class Polygon2DContains : public testing::TestWithParam<ContainsCase> {};

TEST_P(Polygon2DContains, AnswersFromTheRasterisedPolygon) {
  // An L shape: the square (10, 10)-(30, 30) without its upper-right quarter.
  CtbPolygon2D shape = Polygon({{10, 10}, {20, 10}, {20, 20}, {30, 20}, {30, 30}, {10, 30}});
  EXPECT_EQ(shape.Contains(GetParam().x, GetParam().y), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, Polygon2DContains,
                         testing::Values(ContainsCase{"LowerLeftQuarter", 15, 25, true},
                                         ContainsCase{"UpperLeftQuarter", 15, 15, true},
                                         ContainsCase{"LowerRightQuarter", 25, 25, true},
                                         ContainsCase{"MissingQuarter", 25, 15, false},
                                         ContainsCase{"OutsideTheBoundingRect", 35, 15, false},
                                         ContainsCase{"FarAway", -1e9, 1e9, false}),
                         [](const testing::TestParamInfo<ContainsCase>& info) { return std::string(info.param.name); });

TEST(Polygon2DContains, NoNodesOrAFlatPolygonContainNothing) {
  CtbPolygon2D empty;
  EXPECT_FALSE(empty.Contains(0, 0));
  CtbPolygon2D flat = Polygon({{0, 5}, {10, 5}});
  EXPECT_FALSE(flat.Contains(5, 5));
}

TEST(ContourNodes, InsertBeforeTheIteratorAppendAtTheEndEveryNewNodeUnselected) {
  CtbPolygon2D polygon;
  polygon.AppendNode({1, 1});
  polygon.AppendNode({3, 3});
  CtbContourNodesIterator<CtbVect2<double>> it;
  polygon.GetNodesIterator(it);
  *it.GetSelectedFlag() = true;
  it.Next();
  polygon.InsertNode(it, {2, 2});
  polygon.GetNodesIterator(it);
  while (!it.IsDone()) it.Next();
  polygon.InsertNode(it, {4, 4});

  ASSERT_EQ(polygon.GetNodeCount(), 4);
  const std::vector<double> xs{1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(polygon.GetNode(i).x, xs[i]);
  EXPECT_TRUE(polygon.IsNodeSelected(0));
  EXPECT_FALSE(polygon.IsNodeSelected(1));
  EXPECT_EQ(polygon.GetLastNode().x, 4);

  CtbContourNodesIterator<CtbVect2<double>> a;
  CtbContourNodesIterator<CtbVect2<double>> b;
  polygon.GetNodesIterator(a);
  polygon.GetNodesIterator(b);
  EXPECT_TRUE(a == b);
  b.Next();
  EXPECT_FALSE(a == b);
  polygon.ClearNodes();
  EXPECT_EQ(polygon.GetNodeCount(), 0);
}

TEST(Polygon3D, SphericalToImagePutsTheForwardDirectionAtTheCentre) {
  const CtbVect2<double> centre = CtbPolygon3D::SphericalToImage(0, 0, 1, 3600, 1000);
  EXPECT_DOUBLE_EQ(centre.x, 1800);
  EXPECT_DOUBLE_EQ(centre.y, 500);
  // A quarter turn to the right and straight behind.
  EXPECT_DOUBLE_EQ(CtbPolygon3D::SphericalToImage(1, 0, 0, 3600, 1000).x, 2700);
  EXPECT_DOUBLE_EQ(CtbPolygon3D::SphericalToImage(0, 0, -1, 3600, 1000).x, 3600);
}

CtbPolygon3D DirectionSquare(double halfAngle) {
  const double t = std::tan(halfAngle);
  CtbPolygon3D polygon;
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{-t, -t}, {t, -t}, {t, t}, {-t, t}}) {
    const double n = std::sqrt(x * x + y * y + 1);
    polygon.AppendNode({x / n, y / n, 1 / n});
  }
  return polygon;
}

TEST(Polygon3D, RasterizeThroughACameraDrawsTheProjectedOutlineWithFillOne) {
  CtbPolygon3D square = DirectionSquare(std::atan(0.25));
  square.SetFillValue(9);
  const CtbDisto1Camera camera = CtbCameraParameters(20, 20, 40, 0, CtbMatrix33::Identity()).GetCamera();
  Gray8 image(40, 40, true);
  square.Rasterize(&image, false, nullptr);
  EXPECT_EQ(PixelAt(image, 20, 20), 0);  // no camera, nothing drawn
  square.Rasterize(&image, false, &camera);
  // Directions at tan = 0.25 land 10 pixels from the principal point.
  EXPECT_EQ(PixelAt(image, 10, 10), 1);
  EXPECT_EQ(PixelAt(image, 29, 29), 1);
  EXPECT_EQ(PixelAt(image, 30, 20), 0);
  EXPECT_EQ(PixelAt(image, 9, 20), 0);
}

TEST(Polygon3D, RasterizeTurnsTheDirectionsByTheCameraRotation) {
  // The camera looks along world +x: its rotation maps +x onto its optical axis.
  const CtbMatrix33 lookRight(0, 0, -1, 0, 1, 0, 1, 0, 0);
  const CtbDisto1Camera camera = CtbCameraParameters(20, 20, 40, 0, lookRight).GetCamera();
  CtbPolygon3D square;
  const double t = 0.25;
  for (const auto& [a, b] : std::vector<std::pair<double, double>>{{-t, -t}, {t, -t}, {t, t}, {-t, t}}) {
    square.AppendNode({1, b, -a});  // around world +x
  }
  Gray8 image(40, 40, true);
  square.Rasterize(&image, false, &camera);
  EXPECT_EQ(PixelAt(image, 20, 20), 1);
  EXPECT_EQ(PixelAt(image, 10, 10), 1);
  EXPECT_EQ(PixelAt(image, 31, 20), 0);
}

TEST(Polygon3D, RasterizeIntoDrawsOnlyIntoACylinderAndSkipsThePoles) {
  CtbPolygon3D square = DirectionSquare(0.2);
  square.SetFillValue(3);
  const CtbCameraParameters identity;
  Gray8 sphere(360, 180, true);
  square.RasterizeInto(&sphere, CtbPolygon3D::kSphere, 360, 180, -1, 0, &identity);
  square.RasterizeInto(&sphere, CtbPolygon3D::kCylinder, 360, 180, -1, 0, nullptr);
  for (const std::string& row : Picture(sphere)) ASSERT_EQ(row.find('#'), std::string::npos);

  Gray8 cylinder(360, 180, true);
  square.RasterizeInto(&cylinder, CtbPolygon3D::kCylinder, 360, 180, -1, 0, &identity);
  EXPECT_EQ(PixelAt(cylinder, 180, 90), 3);
  EXPECT_EQ(PixelAt(cylinder, 100, 90), 0);

  // A node straight up has no longitude: it is passed over, the rest still draws.
  CtbPolygon3D withPole = DirectionSquare(0.2);
  withPole.AppendNode({0, 1, 0});
  withPole.SetFillValue(4);
  Gray8 poles(360, 180, true);
  withPole.RasterizeInto(&poles, CtbPolygon3D::kCylinder, 360, 180, -1, 0, &identity);
  EXPECT_EQ(PixelAt(poles, 180, 90), 4);

  // With offsets the panorama's pixel (u, v) lands at (u - x offset, v - y offset).
  Gray8 cropped(100, 100, true);
  square.RasterizeInto(&cropped, CtbPolygon3D::kCylinder, 360, 180, 40, 130, &identity);
  EXPECT_EQ(PixelAt(cropped, 50, 50), 3);
}

CtbCameraParameters CubeCamera(int face) {
  return CtbCameraParameters(face / 2, face / 2, face / 2.0, 0, CtbMatrix33::Identity());
}

TEST(HotSpot, AnOutlineInsideTheFrontFaceStaysOnTheFrontFace) {
  constexpr int kFace = 200;
  CtbHotSpot spot;
  for (const CtbVect3<double>& d : {CtbVect3<double>(-0.5, -0.5, 1), CtbVect3<double>(0.5, -0.5, 1),
                                    CtbVect3<double>(0.5, 0.5, 1), CtbVect3<double>(-0.5, 0.5, 1)}) {
    spot.AppendNode(d);
  }
  spot.ComputeCubeFaces(kFace, kFace, CubeCamera(kFace), 5);
  const CtbPolygon2D* front = spot.GetFacePolygon(2);
  ASSERT_NE(front, nullptr);
  ASSERT_EQ(front->GetNodeCount(), 4);
  EXPECT_EQ(front->GetNode(0).x, 50);
  EXPECT_EQ(front->GetNode(0).y, 50);
  EXPECT_EQ(front->GetNode(2).x, 150);
  EXPECT_EQ(front->GetNode(2).y, 150);
  EXPECT_EQ(front->GetFillValue(), 5);
  EXPECT_EQ(spot.GetFillValue(), 5);
  for (int face = 3; face <= 7; ++face) EXPECT_EQ(spot.GetFacePolygon(face)->GetNodeCount(), 0) << face;
  EXPECT_EQ(spot.GetFacePolygon(1), nullptr);
  EXPECT_EQ(spot.GetLastFacePoint(2).x, 0);  // no border was crossed
}

TEST(HotSpot, AnOutlineAcrossTheFrontAndRightFacesIsCutAtTheirSharedBorder) {
  constexpr int kFace = 200;
  CtbHotSpot spot;
  // From the front face (x/z < 1) to the right face (x/z > 1) and back.
  for (const CtbVect3<double>& d : {CtbVect3<double>(0.5, -0.2, 1), CtbVect3<double>(1, -0.2, 0.5),
                                    CtbVect3<double>(1, 0.2, 0.5), CtbVect3<double>(0.5, 0.2, 1)}) {
    spot.AppendNode(d);
  }
  spot.ComputeCubeFaces(kFace, kFace, CubeCamera(kFace), 1);
  const CtbPolygon2D* front = spot.GetFacePolygon(2);
  const CtbPolygon2D* right = spot.GetFacePolygon(3);
  ASSERT_GT(front->GetNodeCount(), 2);
  ASSERT_GT(right->GetNodeCount(), 2);
  int frontOnBorder = 0;
  int rightOnBorder = 0;
  for (int i = 0; i < front->GetNodeCount(); ++i) frontOnBorder += front->GetNode(i).x == kFace;
  for (int i = 0; i < right->GetNodeCount(); ++i) rightOnBorder += right->GetNode(i).x == 0;
  EXPECT_EQ(frontOnBorder, 2);
  EXPECT_EQ(rightOnBorder, 2);
  for (int face = 4; face <= 7; ++face) EXPECT_EQ(spot.GetFacePolygon(face)->GetNodeCount(), 0) << face;
  EXPECT_EQ(CtbHotSpot::FindCubeFace(CubeCamera(kFace), {0, -1, 0}, kFace, kFace), 6);
  EXPECT_EQ(CtbHotSpot::FindCubeFace(CubeCamera(kFace), {-1, 0, 0}, kFace, kFace), 5);
}

// The cube's geometry written out on its own: for each face the direction it looks along and the
// directions of its image's x and y axes, in camera coordinates (x right, y down, z forward). Every
// face's image is oriented so that neighbouring faces meet along whole borders: the top face's lower
// border touches the front face's upper border, the bottom face's upper border its lower one.
struct FaceAxes {
  int face;
  CtbVect3<double> forward, right, down;
};
const FaceAxes kFaceAxes[] = {
    {2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {3, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {4, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {5, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {6, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  {7, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
};

// The face a camera-space direction falls on: the axis of its largest component.
int DominantFace(const CtbVect3<double>& d) {
  const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  if (az >= ax && az >= ay) return d.z > 0 ? 2 : 4;
  if (ax >= ay) return d.x > 0 ? 3 : 5;
  return d.y < 0 ? 6 : 7;
}

// Pinhole projection onto a face of `size` pixels with a 90-degree field; false behind the face.
bool ProjectOnFace(const CtbVect3<double>& d, int face, int size, CtbVect2<double>& out) {
  for (const FaceAxes& axes : kFaceAxes) {
    if (axes.face != face) continue;
    const double depth = d.Dot(axes.forward);
    if (depth <= 1e-9) return false;
    const double half = size / 2.0;
    out = {half + half * d.Dot(axes.right) / depth, half + half * d.Dot(axes.down) / depth};
    return true;
  }
  return false;
}

// Checks the hot spot's face outlines against the outline's edges sampled densely along their arcs
// and projected face by face as above: every border the outline crosses shows on both faces (within
// the truncation to whole pixels), every face the outline passes over has an outline, no other face
// has one, and every point of a face outline is a corner of the face or lies on the outline's path.
void ExpectFaceOutlinesFollowTheEdges(const std::vector<CtbVect3<double>>& nodes, const CtbMatrix33& rotation) {
  constexpr int kFace = 200;
  constexpr int kSamples = 4000;
  constexpr double kTolerance = 2.0;
  CtbHotSpot spot;
  for (const CtbVect3<double>& node : nodes) spot.AppendNode(node);
  const CtbCameraParameters camera(kFace / 2, kFace / 2, kFace / 2.0, 0, rotation);
  spot.ComputeCubeFaces(kFace, kFace, camera, 1);

  const auto near = [&](const CtbPolygon2D& polygon, const CtbVect2<double>& p) {
    for (int i = 0; i < polygon.GetNodeCount(); ++i) {
      const CtbVect2<double>& q = polygon.GetNode(i);
      if (std::fabs(q.x - p.x) <= kTolerance && std::fabs(q.y - p.y) <= kTolerance) return true;
    }
    return false;
  };
  std::map<int, std::vector<CtbVect2<double>>> path;  // projected samples, per face they fall on
  std::set<int> visited;
  int crossings = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const CtbVect3<double> a = rotation.MultVect(nodes[i]);
    const CtbVect3<double> b = rotation.MultVect(nodes[(i + 1) % nodes.size()]);
    CtbVect3<double> previous;
    for (int k = 0; k <= kSamples; ++k) {
      const double t = double(k) / kSamples;
      const CtbVect3<double> d = a * (1 - t) + b * t;  // along the great circle through a and b
      const int face = DominantFace(d);
      visited.insert(face);
      CtbVect2<double> p;
      for (const FaceAxes& axes : kFaceAxes) {
        if (ProjectOnFace(d, axes.face, kFace, p) && p.x > -kTolerance && p.y > -kTolerance &&
            p.x < kFace + kTolerance && p.y < kFace + kTolerance) {
          path[axes.face].push_back(p);
        }
      }
      if (k > 0 && DominantFace(previous) != face) {
        ++crossings;
        const int from = DominantFace(previous);
        CtbVect2<double> onFrom, onTo;
        ASSERT_TRUE(ProjectOnFace(previous, from, kFace, onFrom));
        ASSERT_TRUE(ProjectOnFace(d, face, kFace, onTo));
        EXPECT_TRUE(near(*spot.GetFacePolygon(from), onFrom))
            << "edge " << i << " leaves face " << from << " at " << onFrom.x << "," << onFrom.y;
        EXPECT_TRUE(near(*spot.GetFacePolygon(face), onTo))
            << "edge " << i << " enters face " << face << " at " << onTo.x << "," << onTo.y;
      }
      previous = d;
    }
  }
  EXPECT_GT(crossings, 0);
  for (int face = 2; face <= 7; ++face) {
    const CtbPolygon2D& polygon = *spot.GetFacePolygon(face);
    if (visited.count(face) == 0) {
      EXPECT_EQ(polygon.GetNodeCount(), 0) << "face " << face << " is not on the outline's path";
      continue;
    }
    EXPECT_GE(polygon.GetNodeCount(), 3) << "face " << face;
    for (int n = 0; n < polygon.GetNodeCount(); ++n) {
      const CtbVect2<double> q = polygon.GetNode(n);
      const bool corner = (q.x == 0 || q.x == kFace) && (q.y == 0 || q.y == kFace);
      bool onPath = false;
      for (const CtbVect2<double>& p : path[face]) {
        if (std::fabs(q.x - p.x) <= kTolerance && std::fabs(q.y - p.y) <= kTolerance) {
          onPath = true;
          break;
        }
      }
      EXPECT_TRUE(corner || onPath) << "face " << face << " node " << n << " at " << q.x << "," << q.y;
    }
  }
}

TEST(HotSpot, ATallOutlineFromNearTheZenithToNearTheNadirIsCutOverTheFrontFace) {
  // Two edges run from the top face to the bottom face, which share no border: each passes over
  // the front face, which must receive both crossings.
  const std::vector<CtbVect3<double>> strip = {{-0.2, -5, 1}, {0.2, -5, 1}, {0.2, 5, 1}, {-0.2, 5, 1}};
  ExpectFaceOutlinesFollowTheEdges(strip, CtbMatrix33::Identity());

  CtbHotSpot spot;
  for (const CtbVect3<double>& node : strip) spot.AppendNode(node);
  spot.ComputeCubeFaces(200, 200, CubeCamera(200), 1);
  const CtbPolygon2D* front = spot.GetFacePolygon(2);
  ASSERT_EQ(front->GetNodeCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(front->GetNode(i).x, i < 2 ? 120 : 80, 1) << i;
    EXPECT_TRUE(front->GetNode(i).y == 0 || front->GetNode(i).y == 200) << i;
  }
}

CtbMatrix33 Yaw(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return CtbMatrix33(c, 0, -s, 0, 1, 0, s, 0, c);
}

TEST(HotSpot, TallOutlinesSeenFromTurnedCamerasFollowTheirEdges) {
  // Turned about the vertical axis, the edges between top and bottom pass over the front, the right
  // or the left face.
  const std::vector<CtbVect3<double>> strip = {{-0.2, -5, 1}, {0.2, -5, 1}, {0.2, 5, 1}, {-0.2, 5, 1}};
  for (const double angle : {0.35, 1.2, -1.3}) {
    SCOPED_TRACE("yaw " + std::to_string(angle));
    ExpectFaceOutlinesFollowTheEdges(strip, Yaw(angle));
  }
  ExpectFaceOutlinesFollowTheEdges({{0.1, -6, 0.3}, {0.3, -6, 0.5}, {0.4, 4, 0.6}, {0.05, 4, 0.5}}, Yaw(0.1));
  // Across the back: the edges between top and bottom pass over the back face.
  ExpectFaceOutlinesFollowTheEdges({{-0.2, -5, -1}, {0.2, -5, -1}, {0.2, 5, -1}, {-0.2, 5, -1}},
                                   CtbMatrix33::Identity());
}

TEST(HotSpot, IntersectEdgePlaneGivesTheUnitDirectionOfTheCrossing) {
  // The plane x = z through the origin; the line from (0, 0, 1) to (2, 0, 1) meets it at (1, 0, 1).
  const CtbVect3<double> p =
      CtbHotSpot::IntersectEdgePlane({0, 0, 1}, {2, 0, 1}, {0, 0, 0}, {1, 0, 1}, {1, 1, 1});
  EXPECT_NEAR(p.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  EXPECT_NEAR(p.z, std::sqrt(0.5), 1e-12);
  const CtbVect3<double> parallel =
      CtbHotSpot::IntersectEdgePlane({0, 0, 1}, {0, 1, 1}, {0, 0, 0}, {1, 0, 1}, {1, 1, 1});
  EXPECT_EQ(parallel.Dot(parallel), 0);
}

TEST(HotSpot, CopyAssignmentLeavesTheTargetAndViewOfTheDestination) {
  CtbHotSpot source;
  source.AppendNode({0, 0, 1});
  source.SetUrl("http://a");
  source.SetDescription("door");
  source.addressType = CtbHotSpot::kAddressMail;
  source.SetTarget("frame");
  source.SetTargetKind(CtbHotSpot::kTargetName);
  source.SetViewLink(true);
  source.SetViewPan(30);
  source.SetName("Spot");
  source.id = 7;

  CtbHotSpot destination;
  destination.SetTarget("kept");
  destination.SetViewPan(-5);
  destination = source;
  EXPECT_EQ(destination.GetUrl(), "http://a");
  EXPECT_EQ(destination.GetDescription(), "door");
  EXPECT_EQ(destination.addressType, CtbHotSpot::kAddressMail);
  EXPECT_EQ(destination.GetNodeCount(), 1);
  EXPECT_EQ(destination.GetName(), "Spot");
  EXPECT_EQ(destination.id, 7);
  EXPECT_EQ(destination.GetTarget(), "kept");
  EXPECT_EQ(destination.GetTargetKind(), CtbHotSpot::kTargetSame);
  EXPECT_FALSE(destination.IsViewLink());
  EXPECT_EQ(destination.GetViewPan(), -5);

  const CtbHotSpot copy(source);  // a new copy takes everything
  EXPECT_EQ(copy.GetTarget(), "frame");
  EXPECT_EQ(copy.GetViewPan(), 30);
}

TEST(HotSpot, NewHotSpotDefaults) {
  CtbHotSpot spot;
  EXPECT_EQ(spot.GetContourType(), CtbContour::kType3D);
  EXPECT_EQ(spot.addressType, CtbHotSpot::kAddressHttp);
  EXPECT_EQ(spot.GetTargetKind(), CtbHotSpot::kTargetSame);
  EXPECT_EQ(spot.GetFillValue(), 1);
  EXPECT_FALSE(spot.Contains(0, 0));
  EXPECT_EQ(spot.GetFacePolygon(7)->GetFillValue(), 1);
}

TEST(MaskContour, ImageOfAFrameWithoutContoursIsClearAndOfTheShotsSize) {
  CtbMaskContour mask(5, 3, 8);
  EXPECT_EQ(mask.GetKind(), 0);
  std::unique_ptr<CtbImage> image(mask.GetMaskImage(0));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 5);
  EXPECT_EQ(image->GetHeight(), 3);
  EXPECT_EQ(image->GetPixelType(), kPixelGray8);
  for (const std::string& row : Picture(static_cast<Gray8&>(*image))) EXPECT_EQ(row, ".....");
  EXPECT_TRUE(mask.IsEmptyAt(0));
}

TEST(MaskContour, ContoursAreDrawnAtFullGreyAndKeepThatFillValue) {
  CtbPolygon2D left = Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  CtbPolygon2D right = Polygon({{3, 0}, {4, 0}, {4, 1}, {3, 1}});
  CtbMaskContour mask(5, 3, 16);
  mask.AddContour(&left, 70, 2);
  mask.AddContour(&right, 71, 2);
  EXPECT_FALSE(mask.IsEmptyAt(2));
  std::unique_ptr<CtbImage> image(mask.GetMaskImage(2));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelGray16);
  auto& grey = static_cast<Gray16&>(*image);
  EXPECT_EQ(PixelAt(grey, 1, 1), 65535);
  EXPECT_EQ(PixelAt(grey, 3, 0), 65535);
  EXPECT_EQ(PixelAt(grey, 2, 2), 0);
  EXPECT_EQ(left.GetFillValue(), 65535);
  EXPECT_EQ(right.GetFillValue(), 65535);

  CtbMaskContour mask8(5, 3, 8);
  mask8.AddContour(&left, 70, 0);
  std::unique_ptr<CtbImage> image8(mask8.GetMaskImage(0));
  EXPECT_EQ(left.GetFillValue(), 255);
}

TEST(MaskContour, DepthOtherThanEightOrSixteenGivesNoImage) {
  CtbMaskContour mask(5, 3, 32);
  CtbPolygon2D square = Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  mask.AddContour(&square, 1, 0);
  EXPECT_EQ(mask.GetMaskImage(0), nullptr);
  EXPECT_EQ(mask.GetMaskImage(1), nullptr);
}

TEST(MaskContour, OneKeyHoldsOneContourAndRemovalDeletesNothing) {
  CtbPolygon2D first;
  CtbPolygon2D second;
  CtbMaskContour mask(4, 4, 8);
  mask.AddContour(&first, 9, 0);
  mask.AddContour(&second, 9, 0);
  ASSERT_EQ(mask.GetContours(0).size(), 1u);
  EXPECT_EQ(mask.GetContours(0).at(9), &second);

  const CtbMaskContour& constMask = mask;
  EXPECT_TRUE(constMask.GetContours(5).empty());
  EXPECT_EQ(mask.GetFrameMap().count(5), 0u);  // the const form creates nothing
  mask.RemoveContour(9, 0);
  EXPECT_TRUE(mask.IsEmptyAt(0));
  EXPECT_EQ(second.GetNodeCount(), 0);  // still alive
}

}  // namespace
