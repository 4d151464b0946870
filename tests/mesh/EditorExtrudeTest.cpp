// Face extrusion scenarios.
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

CtbCollection<CtbFace*> FacesOf(Scene& s, std::initializer_list<int> indices) {
  CtbCollection<CtbFace*> list;
  for (int i : indices) list.Append(s.f[static_cast<std::size_t>(i)]);
  return list;
}

const CtbVect3<double> kUp(0, 0, 1);

std::vector<EditorScenario> ExtrusionRows() {
  return {
      {"LoneQuadAlongNormal", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         s.f[0]->flagA = 1;
         return e.ExtrudeFace(s.f[0], kUp);
       },
       kMeshEditDone, 8, 12, 5,
       [](Scene& s) {
         CtbFace* lid = LastFace(s.mesh);
         EXPECT_EQ(CornerCount(lid), 4);
         EXPECT_NEAR(Normal(lid).z, 1, 1e-12);
         EXPECT_TRUE(lid->HasMaterial(1));
         EXPECT_EQ(lid->flagA, 1);
         // The lid keeps the old corners' texture coordinates at their copies.
         CtbVertex* top = s.mesh.GetVertex(4 + 1);  // copies follow the loop from (1, 0): (1, 1) is second
         EXPECT_EQ(Point(top->Position()), "(1 1 1)");
         EXPECT_EQ(Point(CornerUV(lid, top)), "(1 1 0)");
         // The old rim is open below: one face each, and every edge is sharp.
         for (int k = 0; k < 4; ++k) EXPECT_TRUE(IsBoundaryEdge(s.mesh.GetEdge(k)));
         for (CtbEdge* edge : s.mesh.Edges()) EXPECT_EQ(edge->sharp, 1);
         // Side faces face outwards and carry nothing of their own.
         for (int k = 0; k < 4; ++k) {
           CtbFace* side = s.mesh.GetFace(k);
           EXPECT_NEAR(Normal(side).z, 0, 1e-12);
           EXPECT_TRUE(side->HasNoMaterial());
         }
         EXPECT_NEAR(Normal(s.mesh.GetFace(0)).y, -1, 1e-12);
       }},
      {"OffsetInFacePlaneRefused", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.ExtrudeFace(s.f[0], CtbVect3<double>(1, 2, 0)); },
       kMeshEditOffsetInFacePlane, 4, 4, 1, nullptr},
      {"GridFaceInMeshClosesAgainstNeighbours", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.ExtrudeFace(s.f[4], kUp * 0.5); },
       kMeshEditDone, 20, 24 + 8, 9 + 4,
       [](Scene& s) {
         // The centre quad's rim edges now sit between a neighbour and a side face.
         for (CtbEdge* edge : s.mesh.Edges()) {
           const bool rimOfGrid = edge->halfEdge->vertex->z == 0 && edge->halfEdge->twin->vertex->z == 0 &&
                                  IsBoundaryEdge(edge);
           if (!rimOfGrid) {
             EXPECT_FALSE(IsBoundaryEdge(edge));
           }
         }
       },
       Shape::kManifold},
      {"TwoAdjacentQuadsAsBlock", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = FacesOf(s, {0, 1});
         const int status = e.ExtrudeFaces(&faces, &kUp, 2.0);
         EXPECT_EQ(faces.GetCursor(), faces.Count());
         return status;
       },
       // 6 old + 6 moved vertices; the common edge is gone: 6 rim + 7 moved + 6 risers; 2 moved faces and
       // 6 side faces.
       kMeshEditDone, 12, 19, 8,
       [](Scene& s) {
         EXPECT_EQ(Point(s.mesh.GetVertex(s.mesh.GetVertexCount() - 1)->Position()).substr(0, 1), "(");
         int lifted = 0;
         for (CtbVertex* vertex : s.mesh.Vertices()) lifted += vertex->z == 2 ? 1 : 0;
         EXPECT_EQ(lifted, 6);
         EXPECT_EQ(s.mesh.FindEdge(s.At(1, 0), s.At(1, 1)), nullptr);
       }},
      {"BlockAlongMeanNormalsMovesFoldDiagonally",
       [](Scene& s) {
         // Two quads folded at 90 degrees along the x axis: one facing -y... the other +z.
         BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, -1}, {0, 0, -1}},
                    {{0, 1, 2, 3}, {5, 4, 1, 0}});
       },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = FacesOf(s, {0, 1});
         const CtbVect3<double> none;
         return e.ExtrudeFaces(&faces, &none, 1.0);
       },
       kMeshEditDone, 12, 6 + 7 + 6, 2 + 6,
       [](Scene& s) {
         // The copy of (0, 0, 0) moves along (0, -1, 1) / sqrt(2) by the full distance.
         const double r = 1 / std::sqrt(2.0);
         bool found = false;
         for (CtbVertex* vertex : s.mesh.Vertices()) {
           found = found || (std::fabs(vertex->x) < 1e-12 && std::fabs(vertex->y + r) < 1e-12 &&
                             std::fabs(vertex->z - r) < 1e-12);
         }
         EXPECT_TRUE(found) << Dump(s.mesh);
       }},
      {"FacesSharingOnlyACornerRefused", [](Scene& s) { BuildGrid(s, 2, 2); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = FacesOf(s, {0, 3});
         return e.ExtrudeFaces(&faces, &kUp, 1.0);
       },
       kMeshEditNotConnected, 9, 12, 4, nullptr},
      {"BlockDirectionInPlaneRefused", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = FacesOf(s, {0, 1});
         const CtbVect3<double> sideways(1, 0, 0);
         return e.ExtrudeFaces(&faces, &sideways, 1.0);
       },
       kMeshEditOffsetInFacePlane, 6, 7, 2, nullptr},
      {"WholeGridBlockKeepsMaterialsAndUVs", [](Scene& s) { BuildGrid(s, 2, 2); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = FacesOf(s, {0, 1, 2, 3});
         return e.ExtrudeFaces(&faces, &kUp, 1.0);
       },
       // The inner vertex goes with the inner edges: 8 rim + 9 moved vertices.
       kMeshEditDone, 17, 8 + 12 + 8, 4 + 8,
       [](Scene& s) {
         for (int k = 0; k < 4; ++k) {
           CtbFace* moved = s.mesh.GetFace(k);
           EXPECT_TRUE(moved->HasMaterial(1));
           EXPECT_EQ(moved->CornerUVs().Count(), 4);
         }
       }},
  };
}

class ExtrusionTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};

TEST_P(ExtrusionTable, Row) { RunScenario(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Editor, ExtrusionTable, testing::ValuesIn(ExtrusionRows()), RowName);

TEST_F(MeshTest, EditorWithoutMeshAnswersOneAndTouchesNothing) {
  CtbTopoMeshEditor editor(nullptr);
  const CtbVect3<double> up(0, 0, 1);
  CtbCollection<CtbFace*> none;
  CtbCollection<CtbVect3<double>> points;
  EXPECT_EQ(editor.ExtrudeFace(nullptr, up), kMeshEditNoMesh);
  EXPECT_EQ(editor.ExtrudeFaces(&none, &up, 1), kMeshEditNoMesh);
  EXPECT_EQ(editor.WeldVertices(nullptr, nullptr, nullptr), kMeshEditNoMesh);
  EXPECT_EQ(editor.WeldEdges(nullptr, nullptr), kMeshEditNoMesh);
  EXPECT_EQ(editor.WeldFaces(nullptr, nullptr), kMeshEditNoMesh);
  EXPECT_EQ(editor.MergeTwoFaces(nullptr, nullptr), kMeshEditNoMesh);
  EXPECT_EQ(editor.JoinEdges(nullptr, nullptr), kMeshEditNoMesh);
  EXPECT_EQ(editor.FlipAllFaces(), kMeshEditNoMesh);
  EXPECT_EQ(editor.AppendMesh(nullptr), kMeshEditNoMesh);
  EXPECT_EQ(editor.SubdivideFaces(false), kMeshEditNoMesh);
}

}  // namespace
}  // namespace mesh_test
