// Marker deformation: targets where the marker groups' directions fall, meshes over targets and
// borders, displacements that move a rendered point from its target back to where it was observed.
#include <cmath>
#include <new>
#include <set>

#include <gtest/gtest.h>

#include "geometry/CtbDelaunayTriangulation.h"
#include "stitch/DeformationMesh.h"
#include "tests/stitch/RenderTestScene.h"

namespace {

using namespace rendertest;

// Two overlapping views, 40 degrees apart.
struct PairScene {
  Computation computation;
  Scene scene;
  testsupport::SceneCamera left, right;
  PairScene() {
    left.WithSize(320, 240).WithTurn(-20, 0, 0);
    right.WithSize(320, 240).WithTurn(20, 0, 0);
    left.focal = right.focal = 300;
    scene.Add(1, left, computation);
    scene.Add(2, right, computation);
  }
  CqlRendererSphere& Renderer() { return computation; }
};

TEST(RendererDeformation, AMarkerSeenOnceIsItsOwnTarget) {
  PairScene s;
  CqlRenderingData request;
  request.projection = CqlRenderingData::kSphere;
  CqlMarkerLists markers;
  markers[1].push_back({7, CtbVect2<double>(100.25, 80.5)});
  ASSERT_TRUE(s.Renderer().PrepareDeformation(s.scene.mosaic, request, markers));
  ASSERT_EQ(request.targets[1].count(7), 1u);
  EXPECT_NEAR(request.targets[1][7].x, 100.25, 1e-6);
  EXPECT_NEAR(request.targets[1][7].y, 80.5, 1e-6);
  EXPECT_NEAR(request.displacements[1][7].x, 0, 1e-6);
  EXPECT_NEAR(request.displacements[1][7].y, 0, 1e-6);
}

TEST(RendererDeformation, AMarkerSeenTwiceMeetsAtTheMeanDirection) {
  PairScene s;
  // One world direction, observed exactly in the left view and 3 pixels off in the right one.
  double d[3] = {0.05, -0.1, 1};
  CtbVect2<double> inLeft, inRight;
  ASSERT_TRUE(s.left.PixelOfDirection(d, inLeft));
  ASSERT_TRUE(s.right.PixelOfDirection(d, inRight));
  CqlMarkerLists markers;
  markers[1].push_back({3, inLeft});
  markers[2].push_back({3, CtbVect2<double>(inRight.x + 3, inRight.y)});
  CqlRenderingData request;
  request.projection = CqlRenderingData::kSphere;
  ASSERT_TRUE(s.Renderer().PrepareDeformation(s.scene.mosaic, request, markers));
  // The targets are the same direction seen in both views.
  double t1[3], t2[3];
  s.left.DirectionOfPixel(request.targets[1][3].x, request.targets[1][3].y, t1);
  s.right.DirectionOfPixel(request.targets[2][3].x, request.targets[2][3].y, t2);
  EXPECT_NEAR(t1[0] * t2[0] + t1[1] * t2[1] + t1[2] * t2[2], 1.0, 1e-12);
  // And each displacement leads from the target back to the observation: about 1.5 pixels each.
  EXPECT_NEAR(request.displacements[1][3].x, -request.displacements[2][3].x, 0.2);
  EXPECT_NEAR(std::fabs(request.displacements[2][3].x), 1.5, 0.2);

  // A point rendered at the target is read from the observation.
  double x = request.targets[2][3].x, y = request.targets[2][3].y;
  EXPECT_TRUE(s.Renderer().ApplyDeformation(x, y, 320, 240, request, 2));
  EXPECT_NEAR(x, inRight.x + 3, 1e-6);
  EXPECT_NEAR(y, inRight.y, 1e-6);
}

TEST(RendererDeformation, MeshesHoldTheTargetsAndTheBorderEveryFiftyPixels) {
  PairScene s;
  // A shot 120 wide gets border vertices at x = 0, 50, 100 and 120.
  s.scene.mosaic.AddShot(120, 90, 3, 0, 1, nullptr, 1.0f, 1, testsupport::CameraParametersOf(s.left));
  CqlRenderer::Targets targets;
  targets[3][4] = CtbVect2<double>(30, 30);
  targets[3][9] = CtbVect2<double>(60, 40);
  targets[3][12] = CtbVect2<double>(90, 50);
  CtbSimpleMemManager allocator(1 << 20);
  CtbDelaunayTriangulation* mesh = s.Renderer().BuildDeformationMesh(s.scene.mosaic, targets, 3, allocator);
  ASSERT_NE(mesh, nullptr);
  // The first three targets were on one line: the first one moved a little.
  EXPECT_NE(targets[3][4].x, 30);
  EXPECT_NEAR(targets[3][4].x, 30.0001734659149, 1e-12);
  std::set<std::pair<double, double>> border;
  ForEachMeshBorderPoint(120, 90, [&](double x, double y) { border.insert({x, y}); });
  const std::set<std::pair<double, double>> expected = {{0, 0},  {0, 90},  {50, 0}, {50, 90},  {100, 0},
                                                        {100, 90}, {120, 0}, {120, 90}, {0, 50}, {120, 50}};
  EXPECT_EQ(border, expected);
  // Every border point lies in the mesh, on its outer edge.
  for (const auto& [x, y] : border) {
    const CtbDelaunayVertex p{x, y, -1};
    EXPECT_NE(FindMeshTriangle(*mesh, p), nullptr) << x << "," << y;
  }
}

TEST(RendererDeformation, PointsOnTheImageBorderAreDeformedLikeTheirNeighbours) {
  PairScene s;
  CqlMarkerLists markers;
  double d[3] = {0.05, -0.1, 1};
  CtbVect2<double> inLeft, inRight;
  ASSERT_TRUE(s.left.PixelOfDirection(d, inLeft));
  ASSERT_TRUE(s.right.PixelOfDirection(d, inRight));
  markers[1].push_back({3, inLeft});
  markers[2].push_back({3, CtbVect2<double>(inRight.x + 8, inRight.y + 8)});
  CqlRenderingData request;
  request.projection = CqlRenderingData::kSphere;
  ASSERT_TRUE(s.Renderer().PrepareDeformation(s.scene.mosaic, request, markers));
  EXPECT_GT(request.borderCounter, 0);
  // Along the left border of the right view, points on the border itself and just inside it find
  // displacements alike.
  for (double y : {0.0, 37.5, 120.0, 239.0}) {
    double bx = 0, by = y, ix = 0.5, iy = y;
    const bool onBorder = s.Renderer().ApplyDeformation(bx, by, 320, 240, request, 2);
    const bool inside = s.Renderer().ApplyDeformation(ix, iy, 320, 240, request, 2);
    EXPECT_EQ(onBorder, inside) << y;
  }
}

// A renderer whose meshes cannot get memory.
class StarvedComputation : public Computation {
public:
  CtbDelaunayTriangulation* BuildDeformationMesh(const CtbMosaic&, Targets&, int, CtbSimpleMemManager&) override {
    throw std::bad_alloc();
  }
};

TEST(RendererDeformation, MeshesWithoutMemoryFailThePreparationCleanly) {
  StarvedComputation computation;
  Scene scene;
  testsupport::SceneCamera view;
  view.WithSize(100, 80);
  scene.Add(1, view, computation);
  CqlRenderingData request;
  request.projection = CqlRenderingData::kSphere;
  CqlMarkerLists markers;
  markers[1].push_back({2, CtbVect2<double>(10, 10)});
  EXPECT_FALSE(computation.PrepareDeformationByProjection(scene.mosaic, request, markers));
  EXPECT_TRUE(request.meshes.empty());
}

TEST(RendererDeformation, ATriangleOfNoAreaLeavesThePointAlone) {
  PairScene s;
  CqlRenderingData request;
  void* memory = request.memManager.Allocate(sizeof(CtbDelaunayTriangulation));
  auto* mesh = new (memory) CtbDelaunayTriangulation(&request.memManager);
  // A sliver: doubled area below one square pixel.
  static CtbDelaunayVertex a{10, 10, 1}, b{40, 10.01, 2}, c{70, 10.03, 3};
  mesh->Insert(&a).Insert(&b).Insert(&c);
  request.meshes[1] = mesh;
  request.displacements[1] = {{1, CtbVect2<double>(2, 2)}, {2, CtbVect2<double>(2, 2)}, {3, CtbVect2<double>(2, 2)}};
  double x = 40, y = 10.01;
  EXPECT_FALSE(s.Renderer().ApplyDeformation(x, y, 320, 240, request, 1));
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 10.01);
}

}  // namespace
