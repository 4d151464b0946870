// Welding, merging and joining scenarios.
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// Two unit cubes without their front walls, the second two units above the first; faces: box one's
// bottom, top, right, back, left, then the same of box two.
void BuildTwoOpenBoxes(Scene& s) {
  BuildFaces(s,
             {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},
              {0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}, {0, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3}},
             {{0, 3, 2, 1}, {4, 5, 6, 7}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7},
              {8, 11, 10, 9}, {12, 13, 14, 15}, {9, 10, 14, 13}, {10, 11, 15, 14}, {11, 8, 12, 15}});
}

// Triangles (A, B, C) and (B, A, D) hinged on A-B, lying flat.
void BuildHinge(Scene& s) {
  BuildTriangles(s, {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}}, {{0, 1, 2}, {1, 0, 3}});
}

std::vector<EditorScenario> WeldRows() {
  return {
      {"CornersOfOneFaceRefused", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.WeldVertices(s.At(0, 0), s.At(1, 1), nullptr); },
       kMeshEditShareFace, 4, 4, 1, nullptr},
      {"SurroundedVertexRefused", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.WeldVertices(s.At(3, 3), s.At(1, 1), nullptr); },
       kMeshEditBadArgument, 16, 24, 9, nullptr},
      {"VerticesJoinedByAnEdgeWithoutFacesRefused",
       [](Scene& s) {
         BuildTriangles(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {3, 2, 0}}, {{0, 1, 2}, {3, 4, 5}});
         s.mesh.AddEdge(new CtbEdge(s.v[2], s.v[3]));
       },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.WeldVertices(s.v[2], s.v[3], nullptr); },
       kMeshEditAlreadyJoined, 6, 7, 2, nullptr},
      {"HingeClosesIntoPillow", BuildHinge,
       [](Scene& s, CtbTopoMeshEditor& e) {
         const CtbVect3<double> at(0.5, 0, 1);
         return e.WeldVertices(s.v[2], s.v[3], &at);
       },
       kMeshEditDone, 3, 3, 2,
       [](Scene& s) {
         EXPECT_EQ(Point(s.v[2]->Position()), "(0.5 0 1)");
         for (CtbEdge* edge : s.mesh.Edges()) EXPECT_FALSE(IsBoundaryEdge(edge));
       },
       Shape::kManifold},
      {"EdgesMeetingAtOneEndWeldOnlyTheOther",
       [](Scene& s) {
         BuildTriangles(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.9, 1.1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 3, 4}});
       },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.WeldEdges(s.Edge(2, 0), s.Edge(0, 3)); }, kMeshEditDone, 4, 5, 2,
       [](Scene& s) {
         EXPECT_EQ(Point(s.v[2]->Position()), "(0.95 1.05 0)");
         EXPECT_FALSE(IsBoundaryEdge(s.Edge(2, 0)));
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"TwoInteriorEdgesRefused", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         return e.WeldEdges(s.Edge(s.At(1, 1), s.At(1, 2)), s.Edge(s.At(2, 2), s.At(3, 2)));
       },
       kMeshEditNoBoundaryEdge, 16, 24, 9, nullptr},
      {"EdgesOfOneFaceRefused", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         return e.WeldEdges(s.Edge(s.At(0, 0), s.At(1, 0)), s.Edge(s.At(1, 1), s.At(0, 1)));
       },
       kMeshEditShareFace, 4, 4, 1, nullptr},
      {"EdgesWhoseEndsAreJoinedRefused", [](Scene& s) { BuildGrid(s, 3, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         return e.WeldEdges(s.Edge(s.At(0, 0), s.At(1, 0)), s.Edge(s.At(2, 0), s.At(3, 0)));
       },
       kMeshEditAlreadyJoined, 8, 10, 3, nullptr},
      {"FacingQuadsOfOpenBoxesJoin", BuildTwoOpenBoxes,
       [](Scene& s, CtbTopoMeshEditor& e) { return e.WeldFaces(s.f[1], s.f[5]); }, kMeshEditDone, 12, 19, 8,
       [](Scene& s) {
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
         for (CtbVertex* v : s.mesh.Vertices()) EXPECT_NE(v->halfEdge, nullptr);
         bool middle = false;
         for (CtbVertex* v : s.mesh.Vertices()) middle = middle || v->z == 1.5;
         EXPECT_TRUE(middle);
       }},
      {"FacesOfDifferentCornerCountsRefused",
       [](Scene& s) {
         BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}},
                    {{0, 1, 2, 3}, {4, 5, 6}});
       },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.WeldFaces(s.f[0], s.f[1]); }, kMeshEditCornerCountsDiffer, 7,
       7, 2, nullptr},
      {"FacesPointingTheSameWayRefused", [](Scene& s) { BuildGrid(s, 3, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.WeldFaces(s.f[0], s.f[2]); }, kMeshEditFacesNotOpposed, 8, 10, 3,
       nullptr},
      {"NeighbourFacesRefused", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.WeldFaces(s.f[0], s.f[1]); }, kMeshEditAlreadyJoined, 6, 7, 2,
       nullptr},
  };
}

std::vector<EditorScenario> MergeRows() {
  return {
      {"TwoTrianglesBecomeAQuad",
       [](Scene& s) { BuildTriangles(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.MergeTwoFaces(s.f[0], s.f[1]); }, kMeshEditDone, 4, 4, 1,
       [](Scene& s) {
         EXPECT_EQ(CornerCount(LastFace(s.mesh)), 4);
         EXPECT_EQ(s.Edge(0, 2), nullptr);
         EXPECT_NEAR(Normal(LastFace(s.mesh)).z, 1, 1e-12);
       }},
      {"SharedEdgesNotOneRunRefused",
       [](Scene& s) {
         BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {-1, 0, 0}},
                    {{0, 1, 2, 3}, {2, 1, 4, 0, 3, 5}});
       },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.MergeTwoFaces(s.f[0], s.f[1]); }, kMeshEditBadArrangement, 6, 8,
       2, nullptr},
      {"RunOfThreeTakesItsInnerVertices",
       [](Scene& s) {
         BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1.5, 1, 0}, {1.5, -1, 0}},
                    {{0, 1, 2, 3, 4}, {3, 2, 1, 0, 5}});
       },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.MergeTwoFaces(s.f[0], s.f[1]); }, kMeshEditDone, 4, 4, 1,
       [](Scene& s) { EXPECT_EQ(CornerCount(LastFace(s.mesh)), 4); }},
      {"MaterialAndNoMaterialRefused",
       [](Scene& s) {
         BuildGrid(s, 2, 1);
         s.f[1]->RemoveMaterial(1);
       },
       [](Scene& s, CtbTopoMeshEditor& e) {
         CtbCollection<CtbFace*> both;
         both.Append(s.f[0]);
         both.Append(s.f[1]);
         EXPECT_EQ(e.MergeFaces(&both), kMeshEditMaterialsDiffer);
         return e.MergeTwoFaces(s.f[0], s.f[1]);
       },
       kMeshEditMaterialsDiffer, 6, 7, 2, nullptr},
      {"OneFaceSetRefused", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         CtbCollection<CtbFace*> one;
         one.Append(s.f[0]);
         return e.MergeFaces(&one);
       },
       kMeshEditNotConnected, 6, 7, 2, nullptr},
      {"RingClosedAtACornerRefused", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         // Around the hole at column 1, row 2, closed where (1, 1) and (2, 2) meet at a corner.
         CtbCollection<CtbFace*> ring;
         for (int cell : {5, 4, 8, 12, 13, 14, 10}) ring.Append(s.f[static_cast<std::size_t>(cell)]);
         return e.MergeFaces(&ring);
       },
       kMeshEditOutlineTouchesItself, 25, 40, 16, nullptr},
      {"BlockOfFourBecomesOneFace", [](Scene& s) { BuildGrid(s, 2, 2); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         s.mesh.SetFaceFlagA(0, 1);
         s.mesh.SetFaceFlagA(1, 1);
         s.mesh.SetFaceFlagA(2, 1);
         s.mesh.SetFaceFlagA(3, 1);
         CtbCollection<CtbFace*> block;
         for (CtbFace* f : s.f) block.Append(f);
         return e.MergeFaces(&block);
       },
       kMeshEditDone, 8, 8, 1,
       [](Scene& s) {
         CtbFace* face = s.mesh.GetFace(0);
         EXPECT_EQ(CornerCount(face), 8);
         EXPECT_TRUE(face->HasMaterial(1));
         EXPECT_EQ(face->flagA, 1);
         EXPECT_EQ(face->CornerUVs().Count(), 8);
         EXPECT_NEAR(Normal(face).z, 1, 1e-12);
       }},
      {"WideBlockBecomesOneFaceOfItsOutline", [](Scene& s) { BuildGrid(s, 7, 5); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         // An odd number of faces, so that the faces cannot all merge in even pairs.
         CtbCollection<CtbFace*> block;
         for (CtbFace* f : s.f) block.Append(f);
         return e.MergeFaces(&block);
       },
       kMeshEditDone, 24, 24, 1,
       [](Scene& s) {
         CtbFace* face = s.mesh.GetFace(0);
         EXPECT_EQ(CornerCount(face), 24);
         EXPECT_TRUE(face->HasMaterial(1));
         EXPECT_EQ(face->CornerUVs().Count(), 24);
         EXPECT_NEAR(Normal(face).z, 1, 1e-12);
         for (CtbEdge* edge : s.mesh.Edges()) EXPECT_TRUE(IsBoundaryEdge(edge));
       }},
      {"MergedFaceCreasesAgainstFoldedNeighbours",
       [](Scene& s) {
         // Two coplanar quads on top of a box-like strip: their outer neighbours hang down at 90 degrees.
         BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 0, -1}, {0, 1, -1}},
                    {{0, 1, 4, 3}, {1, 2, 5, 4}, {0, 3, 7, 6}});
         s.Edge(0, 3)->sharp = 0;
       },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.MergeTwoFaces(s.f[0], s.f[1]); }, kMeshEditDone, 8, 9, 2,
       [](Scene& s) {
         EXPECT_EQ(s.Edge(0, 3)->sharp, 1);
         EXPECT_EQ(s.Edge(0, 1)->sharp, 0);
       }},
      {"JoinTwoEdgesThroughAVertexOfTwoFaces",
       [](Scene& s) {
         BuildGrid(s, 2, 1);
         CtbTopoMeshEditor(&s.mesh).SplitEdge(s.Edge(s.At(1, 0), s.At(1, 1)), 0.5f);
       },
       [](Scene& s, CtbTopoMeshEditor& e) {
         CtbVertex* middle = LastVertex(s.mesh);
         return e.JoinEdges(s.Edge(s.At(1, 0), middle), s.Edge(middle, s.At(1, 1)));
       },
       kMeshEditDone, 6, 7, 2,
       [](Scene& s) {
         // The faces keep their places in the list and their materials, one corner shorter.
         EXPECT_EQ(s.mesh.GetFace(0)->vertexCount, 4);
         EXPECT_EQ(s.mesh.GetFace(1)->vertexCount, 4);
         EXPECT_NE(FindCornerHalfEdge(s.mesh.GetFace(0), s.At(0, 0)), nullptr);
         EXPECT_NE(FindCornerHalfEdge(s.mesh.GetFace(1), s.At(2, 0)), nullptr);
         for (CtbFace* f : s.mesh.Faces()) {
           EXPECT_TRUE(f->HasMaterial(1));
           EXPECT_EQ(f->CornerUVs().Count(), 4);
         }
         CtbEdge* joined = LastEdge(s.mesh);
         EXPECT_EQ(Point(CornerUV(s.mesh.GetFace(0), s.At(1, 1))), "(0.5 1 0)");
         EXPECT_FALSE(IsBoundaryEdge(joined));
       }},
      {"JoinEdgesOnDifferentFacesRefused", [](Scene& s) { BuildGrid(s, 2, 2); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         return e.JoinEdges(s.Edge(s.At(1, 1), s.At(1, 0)), s.Edge(s.At(1, 1), s.At(2, 1)));
       },
       kMeshEditBadArrangement, 9, 12, 4, nullptr},
      {"JoinEdgesApartRefused", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         return e.JoinEdges(s.Edge(s.At(0, 0), s.At(1, 0)), s.Edge(s.At(1, 1), s.At(0, 1)));
       },
       kMeshEditNotContiguous, 4, 4, 1, nullptr},
      {"JoinBoundaryEdgesOfOneFace", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         return e.JoinEdges(s.Edge(s.At(0, 0), s.At(1, 0)), s.Edge(s.At(1, 0), s.At(1, 1)));
       },
       kMeshEditDone, 3, 3, 1, [](Scene& s) { EXPECT_EQ(CornerCount(s.mesh.GetFace(0)), 3); }},
  };
}

class WeldTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(WeldTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, WeldTable, testing::ValuesIn(WeldRows()), RowName);

class MergeTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(MergeTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, MergeTable, testing::ValuesIn(MergeRows()), RowName);

}  // namespace
}  // namespace mesh_test
