// Edge and face split scenarios.
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// The triangle (0,0,0), (4,0,0), (0,4,0); its first edge runs from (0,0,0) (its first vertex) to (4,0,0).
void BuildLongTriangle(Scene& s) { BuildTriangles(s, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{0, 1, 2}}); }

CtbCollection<CtbVect3<double>> Points(std::initializer_list<CtbVect3<double>> points) {
  CtbCollection<CtbVect3<double>> list;
  for (const auto& p : points) list.Append(p);
  return list;
}

std::vector<EditorScenario> EdgeSplitRows() {
  return {
      {"QuarterFromFirstVertex", BuildLongTriangle,
       [](Scene& s, CtbTopoMeshEditor& e) { return e.SplitEdge(s.Edge(0, 1), 0.25f); }, kMeshEditDone, 4, 4, 1,
       [](Scene& s) {
         // t weighs the first vertex: N = 0.25 * (0,0,0) + 0.75 * (4,0,0).
         CtbVertex* n = LastVertex(s.mesh);
         EXPECT_EQ(Point(n->Position()), "(3 0 0)");
         CtbEdge* piece = LastEdge(s.mesh);
         CtbVertex *a, *b;
         piece->GetVertices(a, b);
         EXPECT_EQ(a, n);
         EXPECT_EQ(b, s.v[1]);
         EXPECT_EQ(s.Edge(0, 1), nullptr);
         EXPECT_NE(s.mesh.FindEdge(s.v[0], n), nullptr);
         EXPECT_EQ(CornerCount(s.f[0]), 4);
       }},
      {"ParameterOutsideRangeSplitsAtMiddle", BuildLongTriangle,
       [](Scene& s, CtbTopoMeshEditor& e) {
         e.SplitEdge(s.Edge(0, 1), 1.5f);
         return e.SplitEdge(s.Edge(1, 2), -0.5f);
       },
       kMeshEditDone, 5, 5, 1,
       [](Scene& s) {
         EXPECT_EQ(Point(s.mesh.GetVertex(3)->Position()), "(2 0 0)");
         EXPECT_EQ(Point(s.mesh.GetVertex(4)->Position()), "(2 2 0)");
       }},
      {"SharpAndFlaggedEdgeGivesSharpFlaggedPieces", BuildLongTriangle,
       [](Scene& s, CtbTopoMeshEditor& e) {
         CtbEdge* edge = s.Edge(0, 1);
         edge->sharp = 1;
         s.mesh.SetEdgeFlagA(s.mesh.IndexOfEdge(edge), 1);
         return e.SplitEdge(edge, 0.5f);
       },
       kMeshEditDone, 4, 4, 1,
       [](Scene& s) {
         CtbEdge* piece = LastEdge(s.mesh);
         EXPECT_EQ(piece->sharp, 1);
         EXPECT_EQ(piece->flagA, 1);
         EXPECT_EQ(LastVertex(s.mesh)->flagA, 1);
       }},
      {"InteriorEdgeGivesBothFacesACornerAndTheirUVs", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.SplitEdge(s.Edge(s.At(1, 0), s.At(1, 1)), 0.5f); },
       kMeshEditDone, 7, 8, 2,
       [](Scene& s) {
         for (CtbFace* f : s.f) {
           EXPECT_EQ(CornerCount(f), 5);
           EXPECT_EQ(f->CornerUVs().Count(), 5);
           EXPECT_EQ(Point(CornerUV(f, LastVertex(s.mesh))), "(0.5 0.5 0)");
         }
       }},
      {"ThreadsThreeVerticesInOrder", BuildLongTriangle,
       [](Scene& s, CtbTopoMeshEditor& e) {
         std::vector<CtbVertex*> at = {e.MakeVertex(1, 0, 0), e.MakeVertex(2, 0, 0), e.MakeVertex(3, 0, 0)};
         CtbCollection<CtbVertex*> list;
         for (CtbVertex* v : at) list.Append(v);
         CtbCollection<CtbEdge*> newEdges;
         CtbCollection<CtbVertex*> newVertices;
         EXPECT_TRUE(e.SplitEdgeAtVertices(s.Edge(0, 1), list, newEdges, newVertices));
         EXPECT_EQ(Elements(newVertices), at);
         EXPECT_EQ(newEdges.Count(), 3);
         for (CtbEdge* edge : newEdges) s.mesh.AddEdge(edge);
         return kMeshEditDone;
       },
       kMeshEditDone, 6, 6, 1, [](Scene& s) { EXPECT_EQ(CornerCount(s.f[0]), 6); }},
  };
}

std::vector<EditorScenario> FaceSplitRows() {
  return {
      {"DiagonalOfQuadGivesTwoTriangles", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         s.mesh.SetFaceFlagA(0, 1);
         return e.ConnectVertices(s.At(0, 0), s.At(1, 1));
       },
       kMeshEditDone, 4, 5, 2,
       [](Scene& s) {
         CtbFace* made = LastFace(s.mesh);
         CtbCollection<CtbVertex*> kept, other;
         s.f[0]->CollectVertices(kept);
         made->CollectVertices(other);
         // The quad keeps the corners from p to q, the new face those from q back to p.
         EXPECT_EQ(Elements(kept), (std::vector<CtbVertex*>{s.At(1, 0), s.At(1, 1), s.At(0, 0)}));
         EXPECT_EQ(Elements(other), (std::vector<CtbVertex*>{s.At(0, 1), s.At(0, 0), s.At(1, 1)}));
         for (CtbFace* f : {s.f[0], made}) {
           EXPECT_TRUE(f->HasMaterial(1));
           EXPECT_EQ(f->flagA, 1);
           EXPECT_EQ(f->CornerUVs().Count(), 3);
           EXPECT_NEAR(Normal(f).z, 1, 1e-12);
         }
         EXPECT_EQ(Point(CornerUV(made, s.At(0, 0))), "(0 0 0)");
         EXPECT_EQ(Point(CornerUV(s.f[0], s.At(1, 1))), "(1 1 0)");
       }},
      {"TriangleCornersAreAlreadyJoined", [](Scene& s) { BuildLongTriangle(s); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.ConnectVertices(s.v[0], s.v[2]); }, kMeshEditAlreadyJoined,
       3, 3, 1, nullptr},
      {"SameVertexTwice", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.ConnectVertices(s.At(0, 0), s.At(0, 0)); },
       kMeshEditSameVertex, 4, 4, 1, nullptr},
      {"CornersOfFacesApart", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.ConnectVertices(s.At(0, 0), s.At(2, 1)); },
       kMeshEditNoCommonFace, 6, 7, 2, nullptr},
      {"ThroughOnePointInsideQuad", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Points({{0.25, 0.75, 0}});
         return e.ConnectVerticesThrough(s.At(0, 0), s.At(1, 1), points);
       },
       kMeshEditDone, 5, 6, 2,
       [](Scene& s) {
         CtbVertex* n = LastVertex(s.mesh);
         EXPECT_EQ(Point(n->Position()), "(0.25 0.75 0)");
         // Texture coordinates equal to x and y are interpolated at the new vertex, with w = 1.
         for (CtbFace* f : s.f) EXPECT_EQ(Point(CornerUV(f, n)), "(0.25 0.75 1)");
         EXPECT_EQ(Point(CornerUV(LastFace(s.mesh), n)), "(0.25 0.75 1)");
         EXPECT_TRUE(LastFace(s.mesh)->HasMaterial(1));
       }},
      {"ThroughPointsOfFaceWithoutUVsGivesNone", [](Scene& s) { BuildGrid(s, 1, 1, false); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Points({{0.25, 0.5, 0}, {0.75, 0.5, 0}});
         return e.ConnectVerticesThrough(s.At(0, 0), s.At(1, 1), points);
       },
       kMeshEditDone, 6, 7, 2,
       [](Scene& s) {
         EXPECT_EQ(s.mesh.GetUVCount(), 0);
         EXPECT_EQ(Point(CornerUV(LastFace(s.mesh), LastVertex(s.mesh))), "(-1 -1 -1)");
       }},
      {"ThroughWithoutCommonFace", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Points({{1, 0.5, 0}});
         return e.ConnectVerticesThrough(s.At(0, 0), s.At(2, 1), points);
       },
       kMeshEditNoCommonFace, 6, 7, 2, nullptr},
  };
}

class EdgeSplitTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(EdgeSplitTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, EdgeSplitTable, testing::ValuesIn(EdgeSplitRows()), RowName);

class FaceSplitTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(FaceSplitTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, FaceSplitTable, testing::ValuesIn(FaceSplitRows()), RowName);

TEST_F(MeshTest, SplitFaceRefusesTrianglesAndNeighbouringCorners) {
  Scene s;
  BuildGrid(s, 1, 1);
  CtbTopoMeshEditor editor(&s.mesh);
  const std::string before = Dump(s.mesh);
  EXPECT_FALSE(editor.SplitFace(s.f[0], s.At(0, 0), s.At(1, 0), s.mesh.Faces(), s.mesh.Edges()));
  EXPECT_EQ(Dump(s.mesh), before);
  Scene t;
  BuildLongTriangle(t);
  CtbTopoMeshEditor other(&t.mesh);
  EXPECT_FALSE(other.SplitFace(t.f[0], t.v[0], t.v[2], t.mesh.Faces(), t.mesh.Edges()));
}

}  // namespace
}  // namespace mesh_test
