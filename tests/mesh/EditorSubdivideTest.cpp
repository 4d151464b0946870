// Subdivision and triangulation scenarios.
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

std::vector<EditorScenario> SubdivisionRows() {
  return {
      {"FlaggedQuadOfGridBecomesFourQuads", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         s.mesh.SetFaceFlagA(4, 1);
         return e.SubdivideFaces(true);
       },
       kMeshEditDone, 16 + 4 + 1, 24 + 4 + 4, 9 - 1 + 4,
       [](Scene& s) {
         int quads = 0, pentagons = 0;
         for (CtbFace* f : s.mesh.Faces()) {
           quads += CornerCount(f) == 4 ? 1 : 0;
           pentagons += CornerCount(f) == 5 ? 1 : 0;
           EXPECT_TRUE(f->HasMaterial(1));
         }
         EXPECT_EQ(quads, 4 + 4);
         EXPECT_EQ(pentagons, 4);
         // The centre quads keep the flag and meet at the centre, which carries the mean texture coordinate.
         CtbVertex* centre = nullptr;
         for (CtbVertex* v : s.mesh.Vertices()) {
           if (v->x == 1.5 && v->y == 1.5) centre = v;
         }
         ASSERT_NE(centre, nullptr);
         for (int k = 0; k < 4; ++k) {
           CtbFace* quad = s.mesh.GetFace(8 + k);
           EXPECT_EQ(quad->flagA, 1);
           EXPECT_EQ(Point(CornerUV(quad, centre)), "(0.5 0.5 0)");
           EXPECT_NEAR(Normal(quad).z, 1, 1e-12);
         }
       },
       Shape::kManifold},
      {"TriangleBecomesThreeQuadsAroundCentroid",
       [](Scene& s) { BuildTriangles(s, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}); },
       [](Scene&, CtbTopoMeshEditor& e) { return e.SubdivideFaces(false); }, kMeshEditDone, 7, 9, 3,
       [](Scene& s) {
         CtbVertex* centre = nullptr;
         for (CtbVertex* v : s.mesh.Vertices()) {
           if (v->x == 1 && v->y == 1) centre = v;
         }
         ASSERT_NE(centre, nullptr);
         for (CtbFace* f : s.mesh.Faces()) {
           EXPECT_EQ(CornerCount(f), 4);
           EXPECT_NE(FindCornerHalfEdge(f, centre), nullptr);
         }
       }},
      {"SharedEdgeSplitOnce", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         const int stamp = s.mesh.visitStamp;
         const int status = e.SubdivideFaces(false);
         EXPECT_EQ(s.mesh.visitStamp, stamp + 1);
         return status;
       },
       kMeshEditDone, 6 + 7 + 2, 14 + 8, 8,
       [](Scene& s) {
         for (CtbEdge* edge : s.mesh.Edges()) EXPECT_EQ(edge->mark, s.mesh.visitStamp);
         for (CtbVertex* v : s.mesh.Vertices()) EXPECT_EQ(v->mark, s.mesh.visitStamp);
       },
       Shape::kManifold},
      {"CornerWithoutUVLeavesItsQuadsWithout",
       [](Scene& s) {
         BuildGrid(s, 1, 1);
         FindCornerHalfEdge(s.f[0], s.At(1, 1))->SetUVRecord(0, nullptr);
       },
       [](Scene&, CtbTopoMeshEditor& e) { return e.SubdivideFaces(false); }, kMeshEditDone, 9, 12, 4,
       [](Scene& s) {
         int withUVs = 0;
         for (CtbFace* f : s.mesh.Faces()) withUVs += f->CornerUVs().Count() == 4 ? 1 : 0;
         // Midpoints always get a texture coordinate from the edge split; only the quad at the bare corner
         // is made without.
         EXPECT_EQ(withUVs, 3);
       }},
  };
}

std::vector<EditorScenario> TriangulationRows() {
  return {
      {"PentagonFanFromFirstCorner",
       [](Scene& s) { BuildFaces(s, {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}}, {{0, 1, 2, 3, 4}}); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         s.f[0]->AddMaterial(3);
         return e.TriangulateFace(s.f[0], s.mesh.Faces(), s.mesh.Edges()) ? 0 : -1;
       },
       kMeshEditDone, 5, 7, 3,
       [](Scene& s) {
         for (CtbFace* f : s.mesh.Faces()) {
           EXPECT_EQ(CornerCount(f), 3);
           EXPECT_NEAR(Normal(f).z, 1, 1e-12);
         }
         EXPECT_TRUE(s.f[0]->HasMaterial(3));
         EXPECT_TRUE(LastFace(s.mesh)->HasNoMaterial());
       },
       Shape::kAny},
      {"TriangleIsNotTriangulated", [](Scene& s) { BuildTriangles(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         return e.TriangulateFace(s.f[0], s.mesh.Faces(), s.mesh.Edges()) ? 0 : -1;
       },
       -1, 3, 3, 1, nullptr},
      {"QuadDiagonalCarriesCornerUVs", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         return e.TriangulateFace(s.f[0], s.mesh.Faces(), s.mesh.Edges()) ? 0 : -1;
       },
       kMeshEditDone, 4, 5, 2,
       [](Scene& s) {
         for (CtbFace* f : s.mesh.Faces()) {
           EXPECT_EQ(f->CornerUVs().Count(), 3);
           CtbCollection<CtbVertex*> corners;
           f->CollectVertices(corners);
           for (CtbVertex* v : corners) EXPECT_EQ(Point(CornerUV(f, v)), Point({v->x, v->y, 0}));
         }
       }},
      {"QuadAroundInnerVertex", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         CtbVertex* centre = e.MakeVertex(0.5, 0.5, 0);
         return e.TriangulateFaceAround(s.f[0], centre, s.mesh.Faces(), s.mesh.Edges()) ? 0 : -1;
       },
       kMeshEditDone, 5, 8, 4,
       [](Scene& s) {
         for (CtbFace* f : s.mesh.Faces()) {
           EXPECT_EQ(CornerCount(f), 3);
           EXPECT_NEAR(Normal(f).z, 1, 1e-12);
           // Each triangle's two outer corners keep the quad's texture coordinates there.
           EXPECT_EQ(f->CornerUVs().Count(), 2);
           CtbCollection<CtbVertex*> corners;
           f->CollectVertices(corners);
           for (CtbVertex* v : corners) {
             if (v != LastVertex(s.mesh)) {
               EXPECT_EQ(Point(CornerUV(f, v)), Point({v->x, v->y, 0}));
             }
           }
         }
       },
       Shape::kManifold},
  };
}

class SubdivisionTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(SubdivisionTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, SubdivisionTable, testing::ValuesIn(SubdivisionRows()), RowName);

class TriangulationTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(TriangulationTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, TriangulationTable, testing::ValuesIn(TriangulationRows()), RowName);

// Deferring the list removals of a whole-mesh subdivision leaves the lists as the face-by-face steps do.
TEST_F(MeshTest, SubdivisionListsMatchFaceByFaceSteps) {
  Scene whole, steps;
  BuildGrid(whole, 3, 2);
  BuildGrid(steps, 3, 2);
  CtbTopoMeshEditor(&whole.mesh).SubdivideFaces(false);

  CtbTopoMeshEditor editor(&steps.mesh);
  ++steps.mesh.visitStamp;
  const CtbCollection<CtbFace*> faces(steps.mesh.Faces());
  for (CtbFace* f : faces) {
    CtbCollection<CtbEdge*> loop;
    f->CollectEdges(loop);
    for (CtbEdge* edge : loop) {
      if (edge->mark == -3) continue;
      edge->mark = -3;
      editor.SplitEdge(edge, 0.5f);
      LastEdge(steps.mesh)->mark = -3;
      LastVertex(steps.mesh)->mark = -3;
    }
  }
  for (CtbFace* f : faces) editor.SplitFaceAtCentre(f);
  EXPECT_EQ(Dump(whole.mesh), Dump(steps.mesh));
  EXPECT_EQ(CheckMeshInvariants(whole.mesh, Shape::kManifold), "");
}

// A flagged subdivision leaves no split mark behind: every edge and vertex of the mesh, the far ones
// too, carries the new stamp, so a second subdivision of the neighbour face splits the edge they
// share (cut once already) again.
TEST_F(MeshTest, FlaggedSubdivisionLeavesNoSplitMarkBehind) {
  Scene s;
  BuildGrid(s, 3, 1);
  CtbEdge* far = s.Edge(s.At(3, 0), s.At(3, 1));
  far->mark = 1000;
  CtbTopoMeshEditor editor(&s.mesh);
  s.mesh.SetFaceFlagA(0, 1);
  ASSERT_EQ(editor.SubdivideFaces(true), kMeshEditDone);
  EXPECT_EQ(far->mark, s.mesh.visitStamp);
  for (const CtbEdge* e : s.mesh.Edges()) EXPECT_EQ(e->mark, s.mesh.visitStamp);
  for (const CtbVertex* v : s.mesh.Vertices()) EXPECT_EQ(v->mark, s.mesh.visitStamp);
  // The middle face, now a pentagon (a midpoint on the side it shares with the first), becomes five quads.
  for (int k = 0; k < s.mesh.GetFaceCount(); ++k) s.mesh.SetFaceFlagA(k, 0);
  ASSERT_EQ(CornerCount(s.f[1]), 5);
  s.mesh.SetFaceFlagA(s.mesh.IndexOfFace(s.f[1]), 1);
  const int faces = s.mesh.GetFaceCount();
  const int vertices = s.mesh.GetVertexCount();
  ASSERT_EQ(editor.SubdivideFaces(true), kMeshEditDone);
  EXPECT_EQ(s.mesh.GetFaceCount(), faces - 1 + 5);
  // A midpoint on each of its five sides (the two halves of the shared side too) and the centre.
  EXPECT_EQ(s.mesh.GetVertexCount(), vertices + 5 + 1);
  EXPECT_EQ(CheckMeshInvariants(s.mesh, Shape::kManifold), "");
}

}  // namespace
}  // namespace mesh_test
