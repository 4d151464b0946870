#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "geometry/CtbCubeFaces.h"
#include "tests/geometry/GeometryTestUtil.h"

using namespace cube_faces;

namespace {

constexpr int kFace = 512;

// A 90-degree camera on a 512 x 512 face: the six faces then tile the sphere.
CtbCameraParameters CubeCamera(const CtbMatrix33& rotation = CtbMatrix33::Identity()) {
  return CtbCameraParameters(kFace / 2.0, kFace / 2.0, kFace / 2.0, 0.0, rotation);
}

struct RecordingSink : FaceOutlineSink_Itf {
  void AppendFaceNode(int face, const CtbVect2<double>& point) override { outlines[face].push_back(point); }
  std::map<int, std::vector<CtbVect2<double>>> outlines;
};

CtbVect3<double> Unit(double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  return CtbVect3<double>(x / n, y / n, z / n);
}

}  // namespace

TEST(CubeFaceCamera, FrontFaceProjectsLikeTheShotsOwnCamera) {
  const CtbCameraParameters p(300, 200, 700, -0.05, geometrytest::RodriguesRotation({0.1, 0.4, -0.2}, 0.5));
  const CtbVect3<double> v = Unit(0.3, -0.2, 1);
  const CtbVect2<double> own = p.GetCamera().Project(v);
  const CtbVect2<double> front = FaceProject(v, 2, p);
  EXPECT_NEAR(front.x, own.x, 1e-9);
  EXPECT_NEAR(front.y, own.y, 1e-9);
}

TEST(CubeFaceCamera, BackFaceSeesTheDirectionBehindAtThePrincipalPoint) {
  const CtbCameraParameters p(310, 190, 650, 0.0, geometrytest::RodriguesRotation({0.2, -0.3, 0.1}, 0.4));
  // The direction behind the camera: minus the optical axis in world coordinates.
  const CtbVect3<double> behind = -p.rotation.Transpose().MultVect(CtbVect3<double>(0, 0, 1));
  const CtbVect2<double> q = FaceProject(behind, 4, p);
  EXPECT_NEAR(q.x, 310, 1e-9);
  EXPECT_NEAR(q.y, 190, 1e-9);
}

TEST(CubeFaceCamera, EachAxisFallsOnItsFace) {
  const CtbCameraParameters p = CubeCamera();
  const struct { CtbVect3<double> direction; int face; } cases[] = {
      {{0, 0, 1}, 2}, {{1, 0, 0}, 3}, {{0, 0, -1}, 4}, {{-1, 0, 0}, 5}, {{0, -1, 0}, 6}, {{0, 1, 0}, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(FaceOfDirection(p, c.direction, kFace, kFace), c.face) << "face " << c.face;
    const CtbVect2<double> centre = FaceProject(c.direction, c.face, p);
    EXPECT_NEAR(centre.x, kFace / 2.0, 1e-9);
    EXPECT_NEAR(centre.y, kFace / 2.0, 1e-9);
  }
}

TEST(CubeFaceCamera, FaceRelationTable) {
  EXPECT_EQ(FaceRelation(3, 2), 5);
  EXPECT_EQ(FaceRelation(2, 3), 3);
  EXPECT_EQ(FaceRelation(5, 5), 2);
  EXPECT_EQ(FaceRelation(2, 4), 4);
  EXPECT_EQ(FaceRelation(6, 2), 7);
  // Top and bottom share no border, like front and back.
  EXPECT_EQ(FaceRelation(6, 7), 4);
  EXPECT_EQ(FaceRelation(7, 6), 4);
  EXPECT_EQ(FaceRelation(4, 2), 4);
  EXPECT_EQ(FaceRelation(8, 2), -1);
  EXPECT_EQ(FaceRelation(2, 1), -1);
}

TEST(CubeFaceCamera, EdgeRaysBoundTheSharedBorder) {
  const CtbCameraParameters p = CubeCamera();
  CtbVect3<double> r1;
  CtbVect3<double> r2;
  ASSERT_TRUE(FaceEdgeRays(2, kRightEdge, p, kFace, kFace, r1, r2));
  // The front face's right border is the cube edge x = z between the top and bottom corners.
  EXPECT_NEAR(r1.x / r1.z, 1.0, 1e-9);
  EXPECT_NEAR(r2.x / r2.z, 1.0, 1e-9);
  EXPECT_NEAR(r1.y / r1.z, -1.0, 1e-9);
  EXPECT_NEAR(r2.y / r2.z, 1.0, 1e-9);
  EXPECT_FALSE(FaceEdgeRays(2, kSameFace, p, kFace, kFace, r1, r2));
  EXPECT_FALSE(FaceEdgeRays(2, kOppositeFace, p, kFace, kFace, r1, r2));
}

TEST(CubeFaceOutline, SnapsOnlyWithinTheTolerance) {
  CtbVect2<double> s = SnapToFace({1e-11, 511.99999999999}, 512, 1024);
  EXPECT_EQ(s.x, 0.0);
  EXPECT_EQ(s.y, 511.99999999999);
  s = SnapToFace({1e-11, 511.99999999999}, 512, 512);
  EXPECT_EQ(s.y, 512.0);
  s = SnapToFace({1e-9, -1e-9}, 512, 512);
  EXPECT_EQ(s.x, 1e-9);
  EXPECT_EQ(s.y, -1e-9);
}

TEST(CubeFaceOutline, AppendTruncatesTowardsZero) {
  RecordingSink sink;
  CubeFaceOutliner outliner(sink, CubeCamera(), kFace, kFace);
  outliner.AppendFacePoint(3, 10.9, -3.7);
  ASSERT_EQ(sink.outlines[3].size(), 1u);
  EXPECT_EQ(sink.outlines[3][0], (CtbVect2<double>{10, -3}));
}

TEST(CubeFaceOutline, JumpBetweenBordersAddsTheCorner) {
  for (const bool after : {false, true}) {
    RecordingSink sink;
    CubeFaceOutliner outliner(sink, CubeCamera(), kFace, kFace);
    outliner.SetLastPoint(2, {100, 0});
    outliner.AddFacePoint({512, 300}, 2, after);
    const std::vector<CtbVect2<double>> expected =
        after ? std::vector<CtbVect2<double>>{{512, 0}, {512, 300}}
              : std::vector<CtbVect2<double>>{{512, 300}, {512, 0}};
    EXPECT_EQ(sink.outlines[2], expected) << "after " << after;
    EXPECT_EQ(outliner.LastPoint(2), (CtbVect2<double>{512, 300}));
  }
}

TEST(CubeFaceOutline, NoCornerWithoutALastPointOrAlongOneBorder) {
  RecordingSink sink;
  CubeFaceOutliner outliner(sink, CubeCamera(), kFace, kFace);
  outliner.AddFacePoint({512, 300}, 2, false);   // no last point yet
  outliner.AddFacePoint({512, 400}, 2, false);   // same x: no jump
  outliner.AddFacePoint({200, 250}, 2, false);   // on no border: no corner is defined
  EXPECT_EQ(sink.outlines[2].size(), 3u);
}

// Cuts a closed outline of directions onto the faces the way the hot spots do: points inside a face
// are appended, edges between faces are split at the borders.
std::map<int, std::vector<CtbVect2<double>>> CutOutline(const std::vector<CtbVect3<double>>& outline,
                                                         const CtbCameraParameters& p) {
  RecordingSink sink;
  CubeFaceOutliner outliner(sink, p, kFace, kFace);
  for (size_t i = 0; i < outline.size(); ++i) {
    const CtbVect3<double>& a = outline[i];
    const CtbVect3<double>& b = outline[(i + 1) % outline.size()];
    const int fa = FaceOfDirection(p, a, kFace, kFace);
    const int fb = FaceOfDirection(p, b, kFace, kFace);
    const CtbVect2<double> q = FaceProject(a, fa, p);
    outliner.AppendFacePoint(fa, q.x, q.y);
    if (fa != fb) outliner.SplitEdgeAtFaces(a, fa, b, fb);
  }
  return sink.outlines;
}

TEST(CubeFaceOutline, CrossingLandsOnTheSharedBorderOfBothFaces) {
  const CtbCameraParameters p = CubeCamera();
  RecordingSink sink;
  CubeFaceOutliner outliner(sink, p, kFace, kFace);
  outliner.SplitEdgeAtFaces(Unit(0.5, 0.2, 1), 2, Unit(1, 0.2, 0.5), 3);
  ASSERT_EQ(sink.outlines[2].size(), 1u);
  ASSERT_EQ(sink.outlines[3].size(), 1u);
  EXPECT_EQ(sink.outlines[2][0].x, kFace);   // the front face's right border
  EXPECT_EQ(sink.outlines[3][0].x, 0);       // the right face's left border
  EXPECT_NEAR(sink.outlines[2][0].y, sink.outlines[3][0].y, 1.0);
}

struct ThroughThirdFace {
  const char* name;
  CtbVect3<double> from;
  CtbVect3<double> to;
  int third;
};

class CubeFaceOutlineThroughThirdFace : public ::testing::TestWithParam<ThroughThirdFace> {};

// An edge that passes over a corner region of a third face leaves its crossings on that third face,
// whatever the two end faces are (not on a face named after a border of them).
TEST_P(CubeFaceOutlineThroughThirdFace, CrossingsLandOnTheFaceTheEdgePassesOver) {
  const CtbCameraParameters p = CubeCamera();
  const ThroughThirdFace& c = GetParam();
  const CtbVect3<double> from = Unit(c.from.x, c.from.y, c.from.z);
  const CtbVect3<double> to = Unit(c.to.x, c.to.y, c.to.z);
  const int fa = FaceOfDirection(p, from, kFace, kFace);
  const int fb = FaceOfDirection(p, to, kFace, kFace);
  ASSERT_NE(fa, fb);
  ASSERT_EQ(FaceOfDirection(p, from + to, kFace, kFace), c.third);

  RecordingSink sink;
  CubeFaceOutliner outliner(sink, p, kFace, kFace);
  outliner.SplitEdgeAtFaces(from, fa, to, fb);
  for (const auto& [face, points] : sink.outlines) {
    EXPECT_TRUE(face == fa || face == fb || face == c.third) << "points on face " << face;
    for (const CtbVect2<double>& q : points) {
      EXPECT_TRUE(q.x >= 0 && q.x <= kFace && q.y >= 0 && q.y <= kFace)
          << "face " << face << " point " << q.x << ", " << q.y;
    }
  }
  // Entering and leaving the third face; a corner between them when they lie on different borders.
  EXPECT_GE(sink.outlines[c.third].size(), 2u);
  EXPECT_EQ(sink.outlines[fa].size(), 1u);
  EXPECT_EQ(sink.outlines[fb].size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CubeFaceOutlineThroughThirdFace,
    ::testing::Values(ThroughThirdFace{"FrontToRightOverTop", {0.2, -0.9, 1}, {1, -0.9, 0.2}, 6},
                      ThroughThirdFace{"TopToRightOverFront", {0.2, -1, 0.9}, {1, -0.2, 0.9}, 2},
                      ThroughThirdFace{"BottomToLeftOverBack", {-0.2, 1, -0.9}, {-1, 0.2, -0.9}, 4},
                      ThroughThirdFace{"FrontToBackOverRight", {0.6, 0.1, 1}, {0.6, 0.1, -1}, 3}),
    [](const ::testing::TestParamInfo<ThroughThirdFace>& info) { return std::string(info.param.name); });

TEST(CubeFaceOutline, ClosedOutlineAroundTheFrontTopRightCornerStaysOnItsFaces) {
  const CtbCameraParameters p = CubeCamera();
  // A small loop around the corner shared by the front, right and top faces.
  const CtbVect3<double> corner = Unit(1, -1, 1);
  std::vector<CtbVect3<double>> loop;
  for (int i = 0; i < 12; ++i) {
    const double angle = 2 * M_PI * i / 12;
    const CtbVect3<double> u = Unit(1, 1, 0);
    const CtbVect3<double> w = corner.Cross(u);
    loop.push_back(corner + u * (0.2 * std::cos(angle)) + w * (0.2 * std::sin(angle)));
  }
  const auto outlines = CutOutline(loop, p);
  for (const auto& [face, points] : outlines) {
    EXPECT_TRUE(face == 2 || face == 3 || face == 6) << "points on face " << face;
    for (const CtbVect2<double>& q : points)
      EXPECT_TRUE(q.x >= 0 && q.x <= kFace && q.y >= 0 && q.y <= kFace) << "face " << face;
  }
  EXPECT_GE(outlines.count(2) + outlines.count(3) + outlines.count(6), 3u);
}
