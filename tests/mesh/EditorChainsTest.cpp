// Chain joins and vertex chamfers.
#include "mesh/MeshQueries.h"
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// Two rectangles side by side whose shared side runs through two extra vertices (2 and 3): the left
// face is 0 1 2 3 4 5, the right one 1 6 7 4 3 2.
void BuildSixCornerPair(Scene& s) {
  BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {0, 3, 0}, {2, 0, 0}, {2, 3, 0}},
             {{0, 1, 2, 3, 4, 5}, {1, 6, 7, 4, 3, 2}});
}

void BuildCubeScene(Scene& s) { BuildCube(s.mesh, s.v); }

bool HasVertexAt(CtbTopoMesh& mesh, const std::string& point) {
  for (CtbVertex* v : mesh.Vertices()) {
    if (Point(v->Position()) == point) return true;
  }
  return false;
}

std::vector<EditorScenario> ChainRows() {
  return {
      {"ThreeCollinearEdgesBecomeOne", BuildSixCornerPair,
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(1, 2), s.Edge(2, 3), s.Edge(3, 4)});
         return e.JoinEdgeChain(chain);
       },
       kMeshEditDone, 6, 7, 2,
       [](Scene& s) {
         EXPECT_NE(s.Edge(1, 4), nullptr);
         for (CtbFace* f : s.mesh.Faces()) EXPECT_EQ(CornerCount(f), 4);
         EXPECT_FALSE(HasVertexAt(s.mesh, "(1 1 0)"));
         EXPECT_FALSE(HasVertexAt(s.mesh, "(1 2 0)"));
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"ChainEdgeOnThirdFaceRefused", [](Scene& s) { BuildGrid(s, 2, 2); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(0, 2), s.At(1, 2)), s.Edge(s.At(1, 1), s.At(1, 2))});
         return e.JoinEdgeChain(chain);
       },
       kMeshEditBadArrangement, 9, 12, 4, nullptr},
      {"EdgesApartRefused", BuildSixCornerPair,
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(1, 2), s.Edge(3, 4)});
         return e.JoinEdgeChain(chain);
       },
       kMeshEditNotContiguous, 8, 9, 2, nullptr},
      {"OneEdgeChainRefused", BuildSixCornerPair,
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(2, 3)});
         return e.JoinEdgeChain(chain);
       },
       kMeshEditNotContiguous, 8, 9, 2, nullptr},
      {"CubeCornerChamfered", BuildCubeScene,
       [](Scene& s, CtbTopoMeshEditor& e) { return e.ChamferVertices(Collect({s.v[0]}), 0.25); }, kMeshEditDone, 10,
       15, 7,
       [](Scene& s) {
         for (const char* p : {"(0.25 0 0)", "(0 0.25 0)", "(0 0 0.25)"}) EXPECT_TRUE(HasVertexAt(s.mesh, p)) << p;
         EXPECT_FALSE(HasVertexAt(s.mesh, "(0 0 0)"));
         CtbFace* cut = LastFace(s.mesh);
         EXPECT_EQ(CornerCount(cut), 3);
         const CtbVect3<double> n = Normal(cut);
         EXPECT_LT(n.x, 0);
         EXPECT_NEAR(n.x, n.y, 1e-12);
         EXPECT_NEAR(n.y, n.z, 1e-12);
         int pentagons = 0;
         for (CtbFace* f : s.mesh.Faces()) pentagons += CornerCount(f) == 5 ? 1 : 0;
         EXPECT_EQ(pentagons, 3);
         EXPECT_EQ(EulerCharacteristic(s.mesh), 2);
       },
       Shape::kManifold},
      {"NeighbourCornersChamfered", BuildCubeScene,
       [](Scene& s, CtbTopoMeshEditor& e) { return e.ChamferVertices(Collect({s.v[0], s.v[1]}), 0.25); },
       kMeshEditDone, 12, 18, 8,
       [](Scene& s) {
         EXPECT_TRUE(HasVertexAt(s.mesh, "(0.25 0 0)"));
         EXPECT_TRUE(HasVertexAt(s.mesh, "(0.75 0 0)"));
         EXPECT_EQ(EulerCharacteristic(s.mesh), 2);
       },
       Shape::kManifold},
      {"BoundaryVertexLeavesStraightBoundary", [](Scene& s) { BuildGrid(s, 2, 2); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.ChamferVertices(Collect({s.At(1, 0)}), 0.25); },
       kMeshEditDone, 11, 15, 5,
       [](Scene& s) {
         CtbVertex* left = nullptr;
         CtbVertex* right = nullptr;
         for (CtbVertex* v : s.mesh.Vertices()) {
           if (Point(v->Position()) == "(0.75 0 0)") left = v;
           if (Point(v->Position()) == "(1.25 0 0)") right = v;
         }
         ASSERT_NE(left, nullptr);
         ASSERT_NE(right, nullptr);
         CtbEdge* straight = s.mesh.FindEdge(left, right);
         ASSERT_NE(straight, nullptr);
         EXPECT_TRUE(IsBoundaryEdge(straight));
         EXPECT_TRUE(HasVertexAt(s.mesh, "(1 0.25 0)"));
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
  };
}

class ChainTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(ChainTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, ChainTable, testing::ValuesIn(ChainRows()), RowName);

}  // namespace
}  // namespace mesh_test
