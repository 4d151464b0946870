#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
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
using mesh_test::EulerCharacteristic;
using mesh_test::MakeVertices;
using mesh_test::MeshTest;
using mesh_test::Shape;

TEST_F(MeshTest, CubeAndTetrahedronAreClosedManifoldsOfEulerCharacteristicTwo) {
  {
    CtbTopoMesh cube;
    std::vector<CtbVertex*> corners;
    mesh_test::BuildCube(cube, corners);
    EXPECT_EQ(CheckMeshInvariants(cube, Shape::kManifold), "");
    EXPECT_EQ(cube.GetVertexCount(), 8);
    EXPECT_EQ(cube.GetEdgeCount(), 12);
    EXPECT_EQ(cube.GetFaceCount(), 6);
    EXPECT_EQ(EulerCharacteristic(cube), 2);
    for (CtbEdge* e : cube.Edges()) EXPECT_FALSE(e->IsBoundary());
  }
  {
    CtbTopoMesh tetrahedron;
    std::vector<CtbVertex*> corners;
    mesh_test::BuildTetrahedron(tetrahedron, corners);
    EXPECT_EQ(CheckMeshInvariants(tetrahedron, Shape::kManifold), "");
    EXPECT_EQ(tetrahedron.GetEdgeCount(), 6);
    EXPECT_EQ(EulerCharacteristic(tetrahedron), 2);
    // Every face points out of the solid: away from its centre (0.25, 0.25, 0.25).
    for (CtbFace* f : tetrahedron.Faces()) {
      CtbVect3<double> n, c;
      f->ComputeNormal(n);
      f->GetCentroid(c);
      EXPECT_GT(n.Dot(c - CtbVect3<double>(0.25, 0.25, 0.25)), 0);
    }
  }
}

// What a sequence of faces does to a mesh of the vertices A, B, C, D, E: each step names its corners
// as letters, and says whether it is made, and how many vertices, edges and faces the mesh then has.
struct Step {
  std::string corners;
  bool made;
  int vertices, edges, faces;
};
struct FaceSequence {
  std::string name;
  bool parallelEdges;
  std::vector<Step> steps;
};

class MakeFaceSequence : public MeshTest, public testing::WithParamInterface<FaceSequence> {};

TEST_P(MakeFaceSequence, RefusesTakenSidesAndReusesFreeOnes) {
  const FaceSequence& sequence = GetParam();
  CtbTopoMesh mesh;
  mesh.duplicateEdges = sequence.parallelEdges ? 1 : 0;
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 2, 0}});
  CtbTopoMeshCreator creator(&mesh);
  for (const Step& step : sequence.steps) {
    CtbCollection<CtbVertex*> loop;
    for (char letter : step.corners) loop.Append(v[letter - 'A']);
    CtbFace* face = creator.MakeFace(loop);
    EXPECT_EQ(face != nullptr, step.made) << step.corners;
    EXPECT_EQ(mesh.GetVertexCount(), step.vertices) << step.corners;
    EXPECT_EQ(mesh.GetEdgeCount(), step.edges) << step.corners;
    EXPECT_EQ(mesh.GetFaceCount(), step.faces) << step.corners;
    EXPECT_EQ(CheckMeshInvariants(mesh), "") << step.corners;
    if (face != nullptr) {
      // Corners in the order given, starting from the second.
      CtbCollection<CtbVertex*> corners;
      face->CollectVertices(corners);
      for (int k = 0; k < corners.Count(); ++k) {
        EXPECT_EQ(corners.GetAt(k), loop.GetAt((k + 1) % loop.Count())) << step.corners;
      }
    }
  }
  mesh_test::ReleaseUnattached(v);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakeFaceSequence,
    testing::Values(
        FaceSequence{"SameTriangleTwiceIsRefused", false, {{"ABC", true, 3, 3, 1}, {"ABC", false, 3, 3, 1}}},
        FaceSequence{"SameTriangleTwiceWithParallelEdges", true, {{"ABC", true, 3, 3, 1}, {"ABC", true, 3, 6, 2}}},
        FaceSequence{"NeighbourReusesTheSharedEdge", false, {{"ABC", true, 3, 3, 1}, {"ACD", true, 4, 5, 2}}},
        FaceSequence{"ReverseReusesEveryEdge", false, {{"ABC", true, 3, 3, 1}, {"ACB", true, 3, 3, 2}}},
        FaceSequence{"RotatedRepeatIsRefused", false, {{"ABC", true, 3, 3, 1}, {"BCA", false, 3, 3, 1}}},
        FaceSequence{"RefusalKeepsWhatWasMadeOnTheWay", false,
                     {{"CDE", true, 3, 3, 1}, {"ABCD", false, 5, 5, 1}, {"BAED", true, 5, 7, 2}}},
        FaceSequence{"ShortOrRepeatingLoopsChangeNothing", false,
                     {{"", false, 0, 0, 0}, {"AB", false, 0, 0, 0}, {"ABBC", false, 0, 0, 0}, {"ABCA", false, 0, 0, 0}}},
        FaceSequence{"QuadsRoundAVertex", false,
                     {{"ABCD", true, 4, 4, 1}, {"DCE", true, 5, 6, 2}, {"ADE", true, 5, 7, 3}}}),
    [](const testing::TestParamInfo<FaceSequence>& info) { return info.param.name; });

TEST_F(MeshTest, TriangleOnAnEmptyMeshAppendsItsCornersEdgesAndFace) {
  CtbTopoMesh mesh;
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CtbTopoMeshCreator creator(&mesh);
  CtbFace* face = creator.MakeTriangle(v[0], v[1], v[2]);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(Elements(mesh.Vertices()), v);
  ASSERT_EQ(mesh.GetEdgeCount(), 3);
  const int ends[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  for (int k = 0; k < 3; ++k) {
    CtbVertex *a, *b;
    mesh.GetEdge(k)->GetVertices(a, b);
    EXPECT_EQ(a, v[ends[k][0]]);
    EXPECT_EQ(b, v[ends[k][1]]);
  }
  EXPECT_EQ(face->firstHalfEdge->vertex, v[1]);
  EXPECT_EQ(creator.MakeTriangle(v[0], v[1], v[2]), nullptr);
  EXPECT_EQ(mesh.GetEdgeCount(), 3);
  EXPECT_EQ(creator.MakeTriangle(v[0], v[0], v[2]), nullptr);
  EXPECT_NE(creator.MakeTriangle(v[0], v[2], v[1]), nullptr);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
}

TEST_F(MeshTest, FaceWithTextureCoordinatesGivesEachCornerItsOwn) {
  CtbTopoMesh mesh;
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  std::vector<CtbUV*> uvs;
  for (int k = 0; k < 4; ++k) {
    uvs.push_back(new CtbUV(CtbVect3<double>(k, 10 + k, 1)));
    mesh.AddUV(uvs.back());
  }
  CtbTopoMeshCreator creator(&mesh);
  auto loop = Collect({v[0], v[1], v[2], v[3]});
  auto tooFew = Collect({uvs[0], uvs[1], uvs[2]});
  EXPECT_EQ(creator.MakeFaceWithUVs(loop, tooFew), nullptr);
  EXPECT_EQ(mesh.GetEdgeCount(), 0);
  auto records = Collect({uvs[0], uvs[1], uvs[2], uvs[3]});
  CtbFace* face = creator.MakeFaceWithUVs(loop, records);
  ASSERT_NE(face, nullptr);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(FindCornerHalfEdge(face, v[k])->GetUVRecord(), uvs[k]);
  EXPECT_EQ(Elements(face->CornerUVs()), (std::vector<CtbVect3<double>>{{1, 11, 1}, {2, 12, 1}, {3, 13, 1}, {0, 10, 1}}));
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
}

TEST_F(MeshTest, TriangleWithTextureCoordinatesMakesARecordPerCorner) {
  CtbTopoMesh mesh;
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CtbTopoMeshCreator creator(&mesh);
  CtbFace* face = creator.MakeTriangleWithUVs(v[0], {0, 0, 1}, v[1], {1, 0, 1}, v[2], {0, 1, 1});
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(Elements(face->CornerUVs()), (std::vector<CtbVect3<double>>{{1, 0, 1}, {0, 1, 1}, {0, 0, 1}}));
  // The records are the mesh's from the start, and a rebuild from the half-edges finds the same ones.
  EXPECT_EQ(mesh.GetUVCount(), 3);
  const std::vector<CtbUV*> made = Elements(mesh.UVs());
  mesh.RebuildUVList();
  EXPECT_EQ(Elements(mesh.UVs()).size(), 3u);
  for (CtbUV* uv : Elements(mesh.UVs())) EXPECT_NE(std::find(made.begin(), made.end(), uv), made.end());
}

TEST_F(MeshTest, TextureCoordinatesOfTrianglesGoWithAMeshNeverRebuilt) {
  // The leak checker watches this one: the mesh is destroyed without its collection being rebuilt.
  auto mesh = std::make_unique<CtbTopoMesh>();
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  CtbTopoMeshCreator creator(mesh.get());
  ASSERT_NE(creator.MakeTriangleWithUVs(v[0], {0, 0, 1}, v[1], {1, 0, 1}, v[2], {0, 1, 1}), nullptr);
  ASSERT_NE(creator.MakeTriangleWithUVs(v[2], {0, 1, 1}, v[1], {1, 0, 1}, v[3], {1, 1, 1}), nullptr);
  EXPECT_EQ(mesh->GetUVCount(), 6);
  // A refused triangle makes no record.
  EXPECT_EQ(creator.MakeTriangleWithUVs(v[0], {0, 0, 1}, v[1], {1, 0, 1}, v[2], {0, 1, 1}), nullptr);
  EXPECT_EQ(mesh->GetUVCount(), 6);
  mesh.reset();
}

TEST_F(MeshTest, RulerIsTwoVerticesAndOneEdge) {
  CtbTopoMesh mesh;
  auto v = MakeVertices({{-1, 0, 0}, {1, 0, 0}});
  CtbTopoMeshCreator creator(&mesh);
  CtbEdge* edge = creator.GetEdgeForFace(v[0], v[1]);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(Elements(mesh.Vertices()), v);
  EXPECT_EQ(mesh.GetEdgeCount(), 1);
  EXPECT_EQ(mesh.GetFaceCount(), 0);
  // The free side is handed out again.
  EXPECT_EQ(creator.GetEdgeForFace(v[0], v[1]), edge);
  EXPECT_EQ(mesh.GetVertexCount(), 2);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
}

TEST_F(MeshTest, FacesFromExistingEdgesAreRefusedOverAnExistingFace) {
  CtbTopoMesh mesh;
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CtbTopoMeshCreator creator(&mesh);
  CtbEdge* ab = creator.GetEdgeForFace(v[0], v[1]);
  CtbEdge* bc = creator.GetEdgeForFace(v[1], v[2]);
  CtbEdge* ca = creator.GetEdgeForFace(v[2], v[0]);
  CtbFace* first = creator.MakeTriangleFromEdges(ab, bc, ca);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->firstHalfEdge->vertex, v[1]);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
  // The face lies on the twins, so the loop check does not find it and the other side can be made.
  auto reverse = Collect({ca, bc, ab});
  EXPECT_NE(creator.MakeFaceFromEdges(reverse), nullptr);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
  auto repeated = Collect({ab, ab, bc});
  EXPECT_EQ(creator.MakeFaceFromEdges(repeated), nullptr);
  EXPECT_EQ(mesh.GetFaceCount(), 2);
}

// A long loop that runs along one edge out and back again is refused like a short one; the same loop
// without the detour is built.
TEST_F(MeshTest, LongLoopsTakingAnEdgeTwiceAreRefused) {
  for (const int n : {5, 40}) {
    SCOPED_TRACE(n);
    CtbTopoMesh mesh;
    std::vector<CtbVertex*> ring;
    for (int k = 0; k < n; ++k) ring.push_back(new CtbVertex(std::cos(k * 6.283 / n), std::sin(k * 6.283 / n), 0));
    CtbTopoMeshCreator creator(&mesh);
    CtbCollection<CtbVertex*> detour;
    for (CtbVertex* v : ring) detour.Append(v);
    detour.Append(ring[1]);
    EXPECT_EQ(creator.MakeFace(detour), nullptr);
    EXPECT_EQ(mesh.GetFaceCount(), 0);
    CtbCollection<CtbVertex*> plain;
    for (CtbVertex* v : ring) plain.Append(v);
    CtbFace* face = creator.MakeFace(plain);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->vertexCount, n);
    EXPECT_EQ(CheckMeshInvariants(mesh), "");
    mesh.DeleteElements();
    mesh.ClearLists();
  }
}

TEST_F(MeshTest, MadeVertexIsInTheMeshAtOnce) {
  CtbTopoMesh mesh;
  CtbVertex* v = CtbTopoMeshCreator(&mesh).MakeVertex(1, 2, 3);
  EXPECT_EQ(mesh.GetVertex(0), v);
  EXPECT_EQ(v->Position(), CtbVect3<double>(1, 2, 3));
  EXPECT_EQ(v->halfEdge, nullptr);
}

}  // namespace
