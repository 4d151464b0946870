// Chain joins and vertex chamfers.
#include <algorithm>
#include <random>
#include <vector>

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

// A long chain between two faces, listed in shuffled order, some of its edges made beforehand the
// other way round: it becomes one edge between its ends, the faces keep every other corner with its
// texture coordinates, their materials and their places, and the edge is sharp as one chain edge was.
TEST_F(MeshTest, ALongShuffledChainBecomesOneEdge) {
  const int length = 400;
  Scene s;
  std::mt19937 random(7);
  std::vector<CtbVertex*> line;
  for (int i = 0; i <= length; ++i) line.push_back(new CtbVertex(i, 0.01 * (i % 3), 0));
  for (int i = 0; i < length; i += 3) {
    CtbEdge* made = i % 2 == 0 ? new CtbEdge(line[i], line[i + 1]) : new CtbEdge(line[i + 1], line[i]);
    s.mesh.AddEdge(made);
  }
  for (CtbVertex* v : line) {
    if (v->halfEdge != nullptr) s.mesh.AddVertex(v);
  }
  CtbVertex* top = new CtbVertex(length / 2.0, 50, 0);
  CtbVertex* bottom = new CtbVertex(length / 2.0, -50, 0);
  CtbTopoMeshCreator creator(&s.mesh);
  const auto makeFace = [&](const std::vector<CtbVertex*>& corners, double v) {
    CtbCollection<CtbVertex*> loop;
    CtbCollection<CtbUV*> uvs;
    for (CtbVertex* c : corners) {
      loop.Append(c);
      CtbUV* uv = new CtbUV(CtbVect3<double>(c->x / length, v, 0));
      s.mesh.AddUV(uv);
      uvs.Append(uv);
    }
    return creator.MakeFaceWithUVs(loop, uvs);
  };
  std::vector<CtbVertex*> above(line.rbegin(), line.rend());
  above.push_back(top);
  std::vector<CtbVertex*> below(line.begin(), line.end());
  below.push_back(bottom);
  CtbFace* upper = makeFace(above, 1);
  CtbFace* lower = makeFace(below, -1);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  upper->AddMaterial(3);
  lower->AddMaterial(4);
  std::vector<CtbEdge*> edges;
  for (int i = 0; i < length; ++i) edges.push_back(s.mesh.FindEdge(line[i], line[i + 1]));
  edges[length / 2]->sharp = 1;
  std::shuffle(edges.begin(), edges.end(), random);
  CtbCollection<CtbEdge*> chain;
  for (CtbEdge* e : edges) chain.Append(e);
  const CtbVect3<double> upperAtStart = CornerUV(upper, line.front());
  const CtbVect3<double> upperAtEnd = CornerUV(upper, line.back());
  const CtbVect3<double> lowerAtStart = CornerUV(lower, line.front());
  const CtbVect3<double> lowerAtEnd = CornerUV(lower, line.back());

  CtbTopoMeshEditor editor(&s.mesh);
  ASSERT_EQ(editor.JoinEdgeChain(chain), kMeshEditDone);
  EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
  EXPECT_EQ(LeftMarked(s.mesh), "");
  EXPECT_EQ(s.mesh.GetVertexCount(), 4);
  EXPECT_EQ(s.mesh.GetEdgeCount(), 5);
  ASSERT_EQ(s.mesh.GetFaceCount(), 2);
  CtbEdge* joined = s.mesh.FindEdge(line.front(), line.back());
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(joined->sharp, 1);
  CtbFace* newUpper = s.mesh.Faces().GetAt(0);
  CtbFace* newLower = s.mesh.Faces().GetAt(1);
  EXPECT_EQ(CornerCount(newUpper), 3);
  EXPECT_EQ(CornerCount(newLower), 3);
  EXPECT_TRUE(newUpper->HasMaterial(3));
  EXPECT_TRUE(newLower->HasMaterial(4));
  EXPECT_NE(FindCornerHalfEdge(newUpper, top), nullptr);
  EXPECT_NE(FindCornerHalfEdge(newLower, bottom), nullptr);
  EXPECT_EQ(Point(CornerUV(newUpper, line.front())), Point(upperAtStart));
  EXPECT_EQ(Point(CornerUV(newUpper, line.back())), Point(upperAtEnd));
  EXPECT_EQ(Point(CornerUV(newLower, line.front())), Point(lowerAtStart));
  EXPECT_EQ(Point(CornerUV(newLower, line.back())), Point(lowerAtEnd));
}

}  // namespace
}  // namespace mesh_test
