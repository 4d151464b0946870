/*
 * Checks what faces and vertices report about themselves on small meshes whose answers can be
 * worked out by hand. A face is made either directly from a ring of edges or through a mesh
 * creator, and is then asked for its loop, normal, area, centroid, corner texture coordinates and
 * materials. Vertices are asked for their normals and for the edges and faces met when turning
 * round them, on a closed cube and on an open fan. Later expectations rest on sound connectivity,
 * so several tests check the mesh invariants before anything else. Whatever was handed to no mesh
 * is freed by the test itself.
 */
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
#include "tests/mesh/MeshTestUtil.h"

namespace {

using mesh_test::CheckMeshInvariants;
using mesh_test::Collect;
using mesh_test::Elements;
using mesh_test::MakeVertices;
using mesh_test::MeshTest;
using mesh_test::Shape;

// Compares each component on its own with an absolute tolerance, so a failure names the coordinate
// that is off.
void ExpectNear(const CtbVect3<double>& actual, const CtbVect3<double>& expected, double tolerance = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The unit square A, B, C, D in the plane z = 0, made from its edges AB, BC, CD, DA.
class SquareFace : public MeshTest {
 protected:
  void SetUp() override {
    v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    for (int k = 0; k < 4; ++k) {
      // The remainder closes the ring: for k = 3 the edge runs from v[3] back to v[0], which gives
      // DA.
      edges.push_back(new CtbEdge(v[k], v[(k + 1) % 4]));
      mesh.AddVertex(v[k]);
    }
    for (CtbEdge* e : edges) mesh.AddEdge(e);
    auto loop = Collect({edges[0], edges[1], edges[2], edges[3]});
    face = new CtbFace(loop);
    mesh.AddFace(face);
  }

  CtbTopoMesh mesh;
  std::vector<CtbVertex*> v;
  std::vector<CtbEdge*> edges;
  CtbFace* face = nullptr;
};

// A half-edge stands for the corner it ends at. The first one lies on AB and so yields B, which is
// why the corners read B, C, D, A while the edges keep the order they were given in.
TEST_F(SquareFace, LoopStartsAtTheSecondCornerOnTheFirstEdge) {
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
  EXPECT_EQ(face->mark, -1);
  EXPECT_EQ(face->vertexCount, 4);
  EXPECT_EQ(face->firstHalfEdge->edge, edges[0]);
  CtbCollection<CtbVertex*> corners;
  face->CollectVertices(corners);
  EXPECT_EQ(Elements(corners), (std::vector<CtbVertex*>{v[1], v[2], v[3], v[0]}));
  CtbCollection<CtbEdge*> loop;
  face->CollectEdges(loop);
  EXPECT_EQ(Elements(loop), edges);
  CtbCollection<CtbHalfEdge*> halfEdges;
  face->CollectHalfEdges(halfEdges);
  ASSERT_EQ(halfEdges.Count(), 4);
  EXPECT_EQ(halfEdges.GetAt(0), face->firstHalfEdge);
  // D is third in B, C, D, A, so its half-edge is number 2, the one on CD.
  EXPECT_EQ(FindCornerHalfEdge(face, v[3]), halfEdges.GetAt(2));
  EXPECT_EQ(FindCornerHalfEdge(face, nullptr), nullptr);
}

TEST_F(SquareFace, NormalCentroidAndArea) {
  CtbVect3<double> out;
  face->ComputeNormal(out);
  // The expected coordinates 0, 0.5 and 1 are exact in binary, so the vectors can be compared
  // without a tolerance.
  EXPECT_EQ(out, CtbVect3<double>(0, 0, 1));
  face->GetCentroid(out);
  EXPECT_EQ(out, CtbVect3<double>(0.5, 0.5, 0));
  EXPECT_DOUBLE_EQ(face->ComputeArea(), 1.0);
}

TEST_F(SquareFace, CornerTextureCoordinatesFollowTheLoopAndSkipCornersWithout) {
  CtbUV* atB = new CtbUV(CtbVect3<double>(1, 0, 1));
  CtbUV* atD = new CtbUV(CtbVect3<double>(0, 1, 1));
  mesh.AddUV(atB);
  mesh.AddUV(atD);
  FindCornerHalfEdge(face, v[1])->SetUVRecord(0, atB);
  FindCornerHalfEdge(face, v[3])->SetUVRecord(0, atD);
  face->UpdateCornerUVs();
  // The loop visits B, C, D, A and only B and D have a record, so two entries come out, B's first.
  // An index into this list is therefore not a corner index.
  EXPECT_EQ(Elements(face->CornerUVs()), (std::vector<CtbVect3<double>>{{1, 0, 1}, {0, 1, 1}}));
}

TEST_F(SquareFace, MaterialIdsHaveNoRepeats) {
  EXPECT_TRUE(face->HasNoMaterial());
  face->AddMaterial(5);
  face->AddMaterial(5);
  face->AddMaterial(7);
  EXPECT_EQ(Elements(face->GetMaterialIds()), (std::vector<int>{5, 7}));
  EXPECT_TRUE(face->HasMaterial(7));
  EXPECT_FALSE(face->RemoveMaterial(9));
  EXPECT_TRUE(face->RemoveMaterial(7));
  face->SetMaterial(3);
  // Removing 7 left only 5, and SetMaterial replaces that list instead of adding to it.
  EXPECT_EQ(Elements(face->GetMaterialIds()), (std::vector<int>{3}));
  EXPECT_TRUE(face->RemoveMaterial(3));
  EXPECT_TRUE(face->HasNoMaterial());
  face->SetMaterialIds(Collect({1, 2}));
  EXPECT_EQ(Elements(face->GetMaterialIds()), (std::vector<int>{1, 2}));
}

// One polygon with its corners in winding order. The normal has length one, or is zero where the
// corners enclose no area.
struct AreaCase {
  std::string name;
  std::vector<CtbVect3<double>> corners;
  double area;
  CtbVect3<double> normal;
};

class FaceGeometry : public MeshTest, public testing::WithParamInterface<AreaCase> {};

TEST_P(FaceGeometry, AreaAndNormal) {
  const AreaCase& c = GetParam();
  CtbTopoMesh mesh;
  std::vector<CtbVertex*> v;
  for (const auto& p : c.corners) v.push_back(new CtbVertex(p.x, p.y, p.z));
  CtbCollection<CtbVertex*> loop;
  for (CtbVertex* corner : v) loop.Append(corner);
  // The vertices are not added to the mesh by hand here, unlike in the square's set-up; the
  // invariant check below covers what the creator registered.
  CtbFace* face = CtbTopoMeshCreator(&mesh).MakeFace(loop);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
  EXPECT_NEAR(face->ComputeArea(), c.area, 1e-12);
  CtbVect3<double> n;
  face->ComputeNormal(n);
  ExpectNear(n, c.normal);
}

const double kRoot2 = std::sqrt(2.0);

// The L is a 2 by 2 square less a unit square, 4 - 1 = 3. The tilted rectangle has sides 3 and (0,
// 1, 1), of length root 2, hence 3 * root 2. Collinear corners must give a zero normal: dividing
// by a zero length would give NaN, which fails the comparison.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceGeometry,
    testing::Values(
        AreaCase{"RightTriangle", {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, 3, {0, 0, 1}},
        AreaCase{"CollinearTriangle", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, 0, {0, 0, 0}},
        AreaCase{"ClockwiseSquare", {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, 4, {0, 0, -1}},
        AreaCase{"LShape", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 3, {0, 0, 1}},
        AreaCase{"TiltedRectangle", {{0, 0, 0}, {3, 0, 0}, {3, 1, 1}, {0, 1, 1}}, 3 * kRoot2, {0, -1 / kRoot2, 1 / kRoot2}},
        AreaCase{"FarFromTheOrigin", {{1e6, 1e6, 5}, {1e6 + 4, 1e6, 5}, {1e6 + 4, 1e6 + 1, 5}, {1e6, 1e6 + 1, 5}}, 4, {0, 0, 1}},
        AreaCase{"CollinearQuad", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 0, {0, 0, 0}}),
    [](const testing::TestParamInfo<AreaCase>& info) { return info.param.name; });

// Corner normals and turning order on the unit cube (outward faces).
class Cube : public MeshTest {
 protected:
  void SetUp() override { mesh_test::BuildCube(mesh, corners); }
  CtbTopoMesh mesh;
  std::vector<CtbVertex*> corners;
};

// The corner normal is the plain sum of unit face normals, not scaled to length one: -x, -y and -z
// add up to (-1, -1, -1).
TEST_F(Cube, CornerNormalSumsTheThreeFacesUnlessTheEdgesAreSharp) {
  ASSERT_EQ(CheckMeshInvariants(mesh, Shape::kManifold), "");
  CtbVertex* origin = corners[0];
  CtbCollection<CtbFace*> faces;
  origin->CollectFaces(faces);
  ASSERT_EQ(faces.Count(), 3);
  for (CtbFace* face : faces) {
    CtbVect3<double> n;
    origin->ComputeCornerNormal(n, face);
    ExpectNear(n, {-1, -1, -1});
  }
  CtbCollection<CtbEdge*> edges;
  origin->CollectEdges(edges);
  // With all three edges sharp, each face is cut off from both neighbours and only its own normal
  // remains.
  for (CtbEdge* e : edges) e->sharp = 1;
  for (CtbFace* face : faces) {
    CtbVect3<double> n, faceNormal;
    origin->ComputeCornerNormal(n, face);
    face->ComputeNormal(faceNormal);
    ExpectNear(n, faceNormal);
  }
  // One sharp edge opens the fan there, and every face is still counted once.
  for (CtbEdge* e : edges) e->sharp = 0;
  // The two faces on either side of this edge are still linked through the third face, so the sum
  // stays (-1, -1, -1) from whichever face it starts.
  edges.GetAt(0)->sharp = 1;
  for (CtbFace* face : faces) {
    CtbVect3<double> n;
    origin->ComputeCornerNormal(n, face);
    ExpectNear(n, {-1, -1, -1});
  }
}

TEST_F(Cube, VertexNormalPointsOutOfTheCorner) {
  CtbVect3<double> n;
  corners[6]->ComputeNormal(n);
  const double third = 1 / std::sqrt(3.0);
  ExpectNear(n, {third, third, third});
  // This must come before GetNormal: ComputeNormal leaves the cache empty, and GetNormal fills it.
  EXPECT_FALSE(corners[6]->HasCachedNormal());
  corners[6]->GetNormal(n);
  EXPECT_TRUE(corners[6]->HasCachedNormal());
  ExpectNear(n, {third, third, third});
}

TEST_F(Cube, TurningRoundAnInteriorVertexMeetsEveryEdgeAndFaceOnce) {
  for (CtbVertex* v : corners) {
    CtbCollection<CtbEdge*> edges;
    v->CollectEdgesAround(edges);
    CtbCollection<CtbFace*> faces;
    v->CollectFacesAround(faces);
    CtbCollection<CtbHalfEdge*> halfEdges;
    v->CollectHalfEdgesAround(halfEdges);
    EXPECT_EQ(edges.Count(), 3);
    EXPECT_EQ(faces.Count(), 3);
    EXPECT_EQ(halfEdges.Count(), 3);
    // Consecutive faces share the edge between them.
    for (int k = 0; k < 3; ++k) {
      CtbFace *a, *b;
      // Face k must border edge k + 1. For k = 2 the index wraps to edge 0, so the walk has to
      // close on itself.
      edges.GetAt((k + 1) % 3)->GetFaces(a, b);
      EXPECT_TRUE(a == faces.GetAt(k) || b == faces.GetAt(k));
    }
  }
}

TEST_F(MeshTest, TurningRoundABoundaryVertexRunsFromOneOpenSideToTheOther) {
  // A fan of three triangles round the centre c: c, p0, p1 / c, p1, p2 / c, p2, p3.
  CtbTopoMesh mesh;
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {-0.5, 1, 0}, {-1, 0, 0}});
  CtbTopoMeshCreator creator(&mesh);
  // Each shared side is run in opposite directions by its two triangles: this one goes from p1 to
  // c, the next from c to p1.
  ASSERT_NE(creator.MakeTriangle(v[0], v[1], v[2]), nullptr);
  ASSERT_NE(creator.MakeTriangle(v[0], v[2], v[3]), nullptr);
  ASSERT_NE(creator.MakeTriangle(v[0], v[3], v[4]), nullptr);
  ASSERT_EQ(CheckMeshInvariants(mesh, Shape::kManifold), "");
  CtbCollection<CtbEdge*> edges;
  v[0]->CollectEdgesAround(edges);
  CtbCollection<CtbFace*> faces;
  v[0]->CollectFacesAround(faces);
  // Round an open vertex there is one edge more than there are faces: three triangles, four edges.
  ASSERT_EQ(edges.Count(), 4);
  EXPECT_EQ(faces.Count(), 3);
  // The ends are the two boundary edges, and the walk passes the faces in order.
  EXPECT_TRUE(edges.GetAt(0)->IsBoundary());
  EXPECT_TRUE(edges.GetAt(3)->IsBoundary());
  EXPECT_FALSE(edges.GetAt(1)->IsBoundary());
  // The middle face is the same from either end, so the direction of the walk is left open.
  EXPECT_EQ(faces.GetAt(1), mesh.GetFace(1));
  // So does a corner of the lone first triangle, whichever side its recorded half-edge is on.
  for (CtbVertex* corner : {v[1], v[4]}) {
    CtbCollection<CtbEdge*> around;
    corner->CollectEdgesAround(around);
    EXPECT_EQ(around.Count(), 2);
  }
}

TEST_F(MeshTest, VertexWithoutHalfEdgesHasNothingAround) {
  CtbVertex* v = new CtbVertex();
  CtbCollection<CtbEdge*> edges;
  v->CollectEdgesAround(edges);
  EXPECT_EQ(edges.Count(), 0);
  // Starts non-zero so that a call that left its output untouched would be noticed.
  CtbVect3<double> n(1, 1, 1);
  v->ComputeNormal(n);
  EXPECT_EQ(n, CtbVect3<double>(0, 0, 0));
  EXPECT_EQ(v->mark, -1);
  // No mesh holds this vertex, so it is released here.
  v->FreeStorage();
  delete v;
}

TEST_F(MeshTest, FaceOnFewerThanThreeEdgesOrABrokenLoopStaysEmpty) {
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}});
  CtbEdge* ab = new CtbEdge(v[0], v[1]);
  CtbEdge* bc = new CtbEdge(v[1], v[2]);
  // Both ends are v[3], which neither other edge touches. The list then has three edges and can
  // only be refused because they do not connect.
  CtbEdge* far = new CtbEdge(v[3], v[3]);
  auto two = Collect({ab, bc});
  CtbFace* empty = new CtbFace(two);
  EXPECT_EQ(empty->firstHalfEdge, nullptr);
  auto broken = Collect({ab, bc, far});
  CtbFace* brokenFace = new CtbFace(broken);
  EXPECT_EQ(brokenFace->firstHalfEdge, nullptr);
  // The refused face must leave the edges as they were, with no half-edge claimed by it or linked
  // into a loop.
  EXPECT_EQ(ab->halfEdge->face, nullptr);
  EXPECT_EQ(bc->halfEdge->twin->next, nullptr);
  CtbVect3<double> out(1, 1, 1);
  empty->GetCentroid(out);
  EXPECT_EQ(out, CtbVect3<double>(0, 0, 0));
  EXPECT_EQ(empty->ComputeArea(), 0);
  // Neither face was added to a mesh, so both are freed by hand, while the edges and vertices go
  // to the mesh below.
  for (CtbFace* f : {empty, brokenFace}) {
    f->FreeStorage();
    delete f;
  }
  CtbTopoMesh mesh;  // releases edges and vertices
  for (CtbVertex* vertex : v) mesh.AddVertex(vertex);
  for (CtbEdge* e : {ab, bc, far}) mesh.AddEdge(e);
}

}  // namespace
