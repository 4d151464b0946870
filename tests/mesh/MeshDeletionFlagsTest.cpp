// Deleting elements of a mesh, and the selection flags.
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// Triangles A, B, C and A, C, D sharing A-C.
void BuildStrip(Scene& s) {
  BuildTriangles(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
}

TEST_F(MeshTest, DeleteFaceTakesItsBareEdgesAndCorners) {
  Scene s;
  BuildStrip(s);
  ++s.mesh.visitStamp;
  EXPECT_TRUE(s.mesh.DeleteFace(s.f[0]));
  EXPECT_EQ(s.mesh.GetVertexCount(), 3);
  EXPECT_EQ(s.mesh.GetEdgeCount(), 3);
  EXPECT_EQ(s.mesh.GetFaceCount(), 1);
  EXPECT_EQ(s.mesh.IndexOfVertex(s.v[1]), -1);
  EXPECT_TRUE(IsBoundaryEdge(s.Edge(0, 2)));
  EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
}

TEST_F(MeshTest, DeleteEdgeTakesBothFacesAndEverythingLeftBare) {
  Scene s;
  BuildStrip(s);
  ++s.mesh.visitStamp;
  EXPECT_TRUE(s.mesh.DeleteEdge(s.Edge(0, 2)));
  EXPECT_EQ(s.mesh.GetVertexCount(), 0);
  EXPECT_EQ(s.mesh.GetEdgeCount(), 0);
  EXPECT_EQ(s.mesh.GetFaceCount(), 0);
}

TEST_F(MeshTest, DeleteVertexTakesItsFaces) {
  Scene s;
  BuildStrip(s);
  ++s.mesh.visitStamp;
  EXPECT_TRUE(s.mesh.DeleteVertex(s.v[1]));
  EXPECT_EQ(s.mesh.GetVertexCount(), 3);
  EXPECT_EQ(s.mesh.GetEdgeCount(), 3);
  EXPECT_EQ(s.mesh.GetFaceCount(), 1);
  EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
}

TEST_F(MeshTest, DeletionsRefuseWhatCarriesTheStamp) {
  Scene s;
  BuildStrip(s);
  // A fresh mesh's elements carry its stamp, -1.
  const std::string before = Dump(s.mesh);
  EXPECT_FALSE(s.mesh.DeleteFace(s.f[0]));
  EXPECT_FALSE(s.mesh.DeleteEdge(s.Edge(0, 2)));
  EXPECT_FALSE(s.mesh.DeleteVertex(s.v[1]));
  EXPECT_FALSE(s.mesh.DeleteFace(nullptr));
  EXPECT_EQ(Dump(s.mesh), before);
  // Detaching has no stamp test and keeps the edges.
  EXPECT_TRUE(s.mesh.DetachFace(s.f[0]));
  EXPECT_EQ(s.mesh.GetEdgeCount(), 5);
  EXPECT_EQ(s.mesh.GetFaceCount(), 1);
  EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
}

TEST_F(MeshTest, IndexFormsDeleteWithoutStampTest) {
  Scene s;
  BuildGrid(s, 2, 2);
  EXPECT_FALSE(s.mesh.DeleteFaceAt(-1));
  EXPECT_FALSE(s.mesh.DeleteEdgeAt(99));
  EXPECT_TRUE(s.mesh.DeleteVertexAt(s.mesh.IndexOfVertex(s.At(1, 1))));  // all four faces go
  EXPECT_EQ(s.mesh.GetFaceCount(), 0);
  EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
  Scene t;
  BuildGrid(t, 2, 1);
  EXPECT_TRUE(t.mesh.DeleteFaceAt(0));
  EXPECT_EQ(t.mesh.GetFaceCount(), 1);
  EXPECT_EQ(t.mesh.GetVertexCount(), 6);
  EXPECT_EQ(t.mesh.GetEdgeCount(), 4);
  EXPECT_EQ(CheckMeshInvariants(t.mesh), "");
}

TEST_F(MeshTest, FaceFlagCarriesToEdgesAndCornersAndClearsWhereNoNeighbourHoldsIt) {
  Scene s;
  BuildStrip(s);
  s.mesh.SetFaceFlagA(0, 1);
  EXPECT_EQ(s.f[0]->flagA, 1);
  for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 0}}) EXPECT_EQ(s.Edge(a, b)->flagA, 1);
  for (int k : {0, 1, 2}) EXPECT_EQ(s.v[k]->flagA, 1);
  EXPECT_EQ(s.v[3]->flagA, 0);
  s.mesh.SetFaceFlagA(1, 1);
  s.mesh.SetFaceFlagA(0, 0);
  EXPECT_EQ(s.Edge(0, 2)->flagA, 1);  // the flagged neighbour keeps it
  EXPECT_EQ(s.Edge(0, 1)->flagA, 0);
  EXPECT_EQ(s.v[1]->flagA, 0);
  EXPECT_EQ(s.v[0]->flagA, 1);
  CtbCollection<CtbFace*> flagged;
  s.mesh.CollectFlaggedFaces(flagged);
  EXPECT_EQ(Elements(flagged), std::vector<CtbFace*>{s.f[1]});
}

TEST_F(MeshTest, EdgeFlagClearedKeepsVerticesOfOtherFlaggedEdges) {
  Scene s;
  BuildStrip(s);
  s.mesh.SetEdgeFlagA(s.mesh.IndexOfEdge(s.Edge(0, 1)), 1);
  s.mesh.SetEdgeFlagA(s.mesh.IndexOfEdge(s.Edge(1, 2)), 1);
  s.mesh.SetEdgeFlagA(s.mesh.IndexOfEdge(s.Edge(0, 1)), 0);
  EXPECT_EQ(s.v[0]->flagA, 0);
  EXPECT_EQ(s.v[1]->flagA, 1);
  EXPECT_EQ(s.mesh.ToggleVertexFlagA(3), 1);
  EXPECT_EQ(s.mesh.ToggleVertexFlagA(99), 0);
  s.mesh.ClearFlagsA();
  CtbCollection<CtbVertex*> flagged;
  s.mesh.CollectFlaggedVertices(flagged);
  EXPECT_EQ(flagged.Count(), 0);
}

}  // namespace
}  // namespace mesh_test
