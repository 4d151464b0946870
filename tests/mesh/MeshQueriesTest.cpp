#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshQueries.h"
#include "tests/mesh/MeshTestUtil.h"

namespace {

using mesh_test::CheckMeshInvariants;
using mesh_test::Collect;
using mesh_test::Elements;
using mesh_test::MakeVertices;
using mesh_test::MeshTest;
using V = CtbVect3<double>;

// Two triangles A, B, C and A, C, D sharing the edge AC in the plane z = 0, and a loose edge D, E.
class Pair : public MeshTest {
 protected:
  void SetUp() override {
    v = MakeVertices({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {-1, 3, 0}});
    CtbTopoMeshCreator creator(&mesh);
    first = creator.MakeTriangle(v[0], v[1], v[2]);
    second = creator.MakeTriangle(v[0], v[2], v[3]);
    loose = creator.GetEdgeForFace(v[3], v[4]);
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
  }
  CtbEdge* Edge(int a, int b) { return mesh.FindEdge(v[a], v[b]); }

  CtbTopoMesh mesh;
  std::vector<CtbVertex*> v;
  CtbFace* first = nullptr;
  CtbFace* second = nullptr;
  CtbEdge* loose = nullptr;
};

TEST_F(Pair, ConnectivityQueries) {
  CtbEdge* ac = Edge(0, 2);
  ASSERT_NE(ac, nullptr);
  EXPECT_EQ(Edge(2, 0), ac);
  EXPECT_EQ(Edge(1, 3), nullptr);
  EXPECT_EQ(FindEdge(v[0], v[0]), Edge(0, 1));  // any edge at A: the first of its list
  EXPECT_EQ(CommonVertexOfEdges(Edge(0, 1), Edge(1, 2)), v[1]);
  EXPECT_EQ(CommonVertexOfEdges(Edge(0, 1), loose), nullptr);
  EXPECT_EQ(CommonVertexOfEdges(nullptr, loose), nullptr);
  EXPECT_EQ(CommonEdgeOfFaces(first, second), ac);
  EXPECT_EQ(CommonEdgeOfFaces(second, first), ac);
  EXPECT_TRUE(FacesShareEdge(first, second));
  // A face shares every edge with itself: the first of its loop answers.
  EXPECT_EQ(CommonEdgeOfFaces(first, first), first->firstHalfEdge->edge);
  EXPECT_EQ(CommonFaceOfVertices(v[1], v[3]), nullptr);
  EXPECT_EQ(CommonFaceOfVertices(v[0], v[3]), second);
  EXPECT_TRUE(VerticesShareFace(v[1], v[2]));
  EXPECT_FALSE(VerticesShareFace(v[1], v[4]));
  EXPECT_TRUE(EdgesShareFace(Edge(0, 1), ac));
  EXPECT_FALSE(EdgesShareFace(Edge(0, 1), Edge(2, 3)));
  EXPECT_TRUE(EdgesShareVertex(loose, Edge(2, 3)));
  EXPECT_FALSE(EdgesShareVertex(loose, Edge(0, 1)));
  EXPECT_TRUE(IsBoundaryVertex(v[0]));
  EXPECT_TRUE(IsBoundaryFace(first));
  EXPECT_FALSE(IsInteriorFace(first));
  EXPECT_EQ(FindHalfEdgeToVertex(first, v[2])->vertex, v[2]);
  EXPECT_EQ(FindHalfEdgeToVertex(first, v[3]), nullptr);
}

TEST_F(Pair, LoopsLengthsAndUnitVectors) {
  const std::vector<CtbHalfEdge*> loop = LoopOf(first);
  ASSERT_EQ(loop.size(), 3u);
  EXPECT_EQ(loop[0], first->firstHalfEdge);
  for (std::size_t k = 0; k < loop.size(); ++k) EXPECT_EQ(loop[k]->next, loop[(k + 1) % loop.size()]);
  EXPECT_TRUE(LoopOf(nullptr).empty());
  EXPECT_DOUBLE_EQ(LengthOf(Edge(0, 2)), std::sqrt(8.0));
  EXPECT_DOUBLE_EQ(LengthOf(loose), std::sqrt(2.0));
  const V u = Unit(V(3, 0, -4));
  EXPECT_NEAR(u.x, 0.6, 1e-15);
  EXPECT_EQ(u.y, 0);
  EXPECT_NEAR(u.z, -0.8, 1e-15);
  // A zero vector has no direction: it stays zero rather than becoming not-a-number.
  EXPECT_EQ(Unit(V(0, 0, 0)), V(0, 0, 0));
}

TEST_F(Pair, CornerTextureCoordinates) {
  CtbUV* uv = new CtbUV(V(0.5, 0.25, 1));
  mesh.AddUV(uv);
  FindHalfEdgeToVertex(first, v[1])->SetUVRecord(0, uv);
  EXPECT_EQ(GetFaceCornerUV(first, v[1]), V(0.5, 0.25, 1));
  EXPECT_EQ(GetFaceCornerUV(first, v[2]), V(0, 0, 0));
  EXPECT_EQ(GetFaceCornerUV(first, v[4]), V(0, 0, 0));
}

TEST_F(MeshTest, EdgesAroundAClosedVertex) {
  CtbTopoMesh mesh;
  std::vector<CtbVertex*> corners;
  mesh_test::BuildTetrahedron(mesh, corners);
  for (CtbVertex* corner : corners) {
    CtbCollection<CtbEdge*> edges;
    CollectEdgesAroundVertex(corner, edges);
    ASSERT_EQ(edges.Count(), 3);
    for (CtbEdge* e : edges) EXPECT_TRUE(e->GetHalfEdgeTo(corner)->vertex == corner);
    EXPECT_TRUE(IsInteriorFace(mesh.GetFace(0)));
  }
}

// The faces each listed edge has on its primary and its twin side, and what the loop test answers.
struct LoopCase {
  std::string name;
  std::vector<std::string> sides;  // per edge: two letters, '-' for no face, else the face's letter
  char found;                      // '-' for none
};

class EdgeLoopBreak : public MeshTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(EdgeLoopBreak, FindsTheFaceEveryEdgeBordersOnOneSide) {
  // Stand-alone edges whose sides are given faces by hand: the test reads only the face pointers.
  CtbTopoMesh mesh;
  std::vector<CtbFace*> faces = {new CtbFace(), new CtbFace()};
  for (CtbFace* f : faces) mesh.AddFace(f);
  const auto faceOf = [&](char letter) -> CtbFace* { return letter == '-' ? nullptr : faces[letter - 'F']; };
  CtbCollection<CtbEdge*> loop;
  for (const std::string& sides : GetParam().sides) {
    CtbVertex* a = new CtbVertex();
    CtbVertex* b = new CtbVertex();
    mesh.AddVertex(a);
    mesh.AddVertex(b);
    CtbEdge* e = new CtbEdge(a, b);
    mesh.AddEdge(e);
    e->halfEdge->face = faceOf(sides[0]);
    e->halfEdge->twin->face = faceOf(sides[1]);
    loop.Append(e);
  }
  EXPECT_EQ(EdgeLoopFindBreak(loop), faceOf(GetParam().found));
  EXPECT_EQ(loop.GetCursor(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeLoopBreak,
    testing::Values(LoopCase{"FaceOnEveryPrimary", {"F-", "F-", "F-"}, 'F'},
                    LoopCase{"OneEdgeIsNoLoop", {"F-"}, '-'},
                    LoopCase{"EmptyList", {}, '-'},
                    LoopCase{"FaceOnEveryTwin", {"-F", "-F", "-F"}, '-'},
                    LoopCase{"EarlierOnTwinLaterOnPrimary", {"-F", "F-"}, 'F'},
                    LoopCase{"InteriorEdge", {"F-", "FG", "F-"}, '-'},
                    LoopCase{"InteriorFirstEdge", {"FG", "F-"}, '-'},
                    LoopCase{"DifferentFaces", {"F-", "G-"}, '-'},
                    LoopCase{"NoFaces", {"--", "--", "--"}, '-'},
                    LoopCase{"LastPairDecides", {"F-", "F-", "G-"}, '-'}),
    [](const testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

TEST_F(Pair, LoopOfCornersFindsTheFaceOnlyFromItsOwnSide) {
  // The creator's faces lie on the half-edges it made pointing along the loop; the loop of corners
  // finds a face only where every edge has it on its primary side.
  auto reversed = Collect({v[2], v[1], v[0]});
  EXPECT_EQ(FindFaceOfVertexLoop(reversed), nullptr);
  auto unjoined = Collect({v[1], v[3], v[4]});
  EXPECT_EQ(FindFaceOfVertexLoop(unjoined), nullptr);
  // Hand-made face on primaries: the edges A-B, B-C, C-A as A to B, B to C, C to A.
  CtbTopoMesh single;
  auto w = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CtbEdge* ab = new CtbEdge(w[0], w[1]);
  CtbEdge* bc = new CtbEdge(w[1], w[2]);
  CtbEdge* ca = new CtbEdge(w[2], w[0]);
  for (CtbVertex* vertex : w) single.AddVertex(vertex);
  for (CtbEdge* e : {ab, bc, ca}) single.AddEdge(e);
  auto reverseLoop = Collect({ca, bc, ab});
  CtbFace* onPrimaries = new CtbFace(reverseLoop);
  single.AddFace(onPrimaries);
  EXPECT_EQ(CheckMeshInvariants(single), "");
  EXPECT_EQ(ab->halfEdge->face, onPrimaries);
  auto corners = Collect({w[0], w[1], w[2]});
  EXPECT_EQ(FindFaceOfVertexLoop(corners), onPrimaries);
  EXPECT_EQ(CtbTopoMeshCreator(&single).MakeFace(corners), nullptr);
}

TEST_F(MeshTest, FacesShareMaterialTable) {
  struct Case {
    std::vector<int> a, b;
    bool share;
  };
  const std::vector<Case> cases = {{{}, {}, true},       {{5}, {5, 7}, true}, {{5, 7}, {5}, true},
                                   {{5}, {7}, false},    {{}, {5}, false},    {{5}, {}, false},
                                   {{1, 9}, {9}, true}};
  for (const Case& c : cases) {
    CtbFace a, b;
    for (int id : c.a) a.AddMaterial(id);
    for (int id : c.b) b.AddMaterial(id);
    EXPECT_EQ(FacesShareMaterial(&a, &b), c.share) << c.a.size() << " against " << c.b.size();
  }
}

struct SegmentCase {
  std::string name;
  V p0, p1, q0, q1;
  bool cross, meet;
  V point;
};

class Segments : public testing::TestWithParam<SegmentCase> {};

TEST_P(Segments, CrossStrictlyOrMeetWithEnds) {
  const SegmentCase& c = GetParam();
  const V untouched(-9, -9, -9);
  V out = untouched;
  EXPECT_EQ(SegmentsCross(&c.p0, &c.p1, &c.q0, &c.q1, &out), c.cross);
  if (c.cross) {
    EXPECT_NEAR(out.x, c.point.x, 1e-12);
    EXPECT_NEAR(out.y, c.point.y, 1e-12);
    EXPECT_NEAR(out.z, c.point.z, 1e-12);
  } else {
    EXPECT_EQ(out, untouched);
  }
  out = untouched;
  EXPECT_EQ(SegmentsMeet(&c.p0, &c.p1, &c.q0, &c.q1, &out), c.meet);
  if (c.meet) {
    EXPECT_NEAR(out.x, c.point.x, 1e-12);
    EXPECT_NEAR(out.y, c.point.y, 1e-12);
    EXPECT_NEAR(out.z, c.point.z, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Segments,
    testing::Values(
        SegmentCase{"SquareDiagonals", {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, true, true, {0.5, 0.5, 0}},
        SegmentCase{"MeetAtAnEnd", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, false, true, {1, 0, 0}},
        SegmentCase{"TouchInside", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}, false, true, {1, 0, 0}},
        SegmentCase{"Parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, false, {}},
        SegmentCase{"Collinear", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, false, false, {}},
        SegmentCase{"LinesCrossOutside", {0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, false, false, {}},
        SegmentCase{"InAVerticalPlane", {0, 5, 0}, {0, 5, 2}, {0, 4, 1}, {0, 6, 1}, true, true, {0, 5, 1}},
        SegmentCase{"InAnotherVerticalPlane", {0, 0, 0}, {2, 0, 2}, {0, 0, 2}, {2, 0, 0}, true, true, {1, 0, 1}},
        SegmentCase{"TiltedPlane", {0, 0, 0}, {2, 2, 2}, {2, 0, 0}, {0, 2, 2}, true, true, {1, 1, 1}}),
    [](const testing::TestParamInfo<SegmentCase>& info) { return info.param.name; });

struct ContainsCase {
  std::string name;
  V point;
  bool inside;
};

class FaceContains : public MeshTest, public testing::WithParamInterface<ContainsCase> {};

TEST_P(FaceContains, PointProjectedWithTheFace) {
  // An L-shaped face in the plane x = 1 (dropping x), corners counter-clockwise seen from +x.
  CtbTopoMesh mesh;
  auto v = MakeVertices({{1, 0, 0}, {1, 2, 0}, {1, 2, 1}, {1, 1, 1}, {1, 1, 2}, {1, 0, 2}});
  CtbCollection<CtbVertex*> loop;
  for (CtbVertex* corner : v) loop.Append(corner);
  CtbFace* face = CtbTopoMeshCreator(&mesh).MakeFace(loop);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(CtbFace::ContainsPoint(&GetParam().point, face), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceContains,
    testing::Values(ContainsCase{"InsideTheFoot", {1, 1.5, 0.5}, true},
                    ContainsCase{"InsideTheLeg", {1, 0.5, 1.5}, true},
                    ContainsCase{"InTheNotch", {1, 1.5, 1.5}, false},
                    ContainsCase{"OffThePlaneButInside", {7, 0.5, 0.5}, true},
                    ContainsCase{"OnAnEdge", {1, 1, 0}, false},
                    ContainsCase{"OnACorner", {1, 2, 1}, false},
                    ContainsCase{"OnTheInnerCorner", {1, 1, 1}, false},
                    ContainsCase{"Beyond", {1, 3, 0.5}, false},
                    ContainsCase{"LevelWithACorner", {1, -1, 1}, false}),
    [](const testing::TestParamInfo<ContainsCase>& info) { return info.param.name; });

TEST_F(MeshTest, CentroidOfAConvexFaceIsInside) {
  CtbTopoMesh mesh;
  auto v = MakeVertices({{0, 0, 0}, {3, 0, 1}, {4, 2, 2}, {1, 3, 1}});
  auto loop = Collect({v[0], v[1], v[2], v[3]});
  CtbFace* face = CtbTopoMeshCreator(&mesh).MakeFace(loop);
  V centroid;
  face->GetCentroid(centroid);
  EXPECT_TRUE(CtbFace::ContainsPoint(&centroid, face));
}

// A roof of two triangles over the edge A = (0, 0, 0), B = (4, 0, 0), rising to y = -1 and y = 1.
class Roof : public MeshTest {
 protected:
  void SetUp() override {
    v = MakeVertices({{0, 0, 0}, {4, 0, 0}, {2, -2, -1}, {2, 2, -1}});
    CtbTopoMeshCreator creator(&mesh);
    ASSERT_NE(creator.MakeTriangle(v[0], v[2], v[1]), nullptr);
    ASSERT_NE(creator.MakeTriangle(v[0], v[1], v[3]), nullptr);
  }
  CtbTopoMesh mesh;
  std::vector<CtbVertex*> v;
};

TEST_F(Roof, PathOverTheRidgeCrossesItAtThePointUnderTheLine) {
  const V c(1, -1, -0.5), d(3, 1, -0.5);
  V out;
  ASSERT_TRUE(CrossEdgeOnSurface(v[0], v[1], &c, &d, &out));
  EXPECT_NEAR(out.x, 2, 1e-12);
  EXPECT_NEAR(out.y, 0, 1e-12);
  EXPECT_NEAR(out.z, 0, 1e-12);
}

TEST_F(Roof, PathOnOneSideOrPastTheEndDoesNotCross) {
  V out(9, 9, 9);
  const V c(1, -1, -0.5), sameSide(3, -0.5, -0.25);
  EXPECT_FALSE(CrossEdgeOnSurface(v[0], v[1], &c, &sameSide, &out));
  const V beyondC(5, -1, -0.5), beyondD(7, 1, -0.5);
  EXPECT_FALSE(CrossEdgeOnSurface(v[0], v[1], &beyondC, &beyondD, &out));
  EXPECT_EQ(out, V(9, 9, 9));
}

}  // namespace
