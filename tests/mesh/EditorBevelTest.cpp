// Edge bevels.
#include <algorithm>
#include <cmath>

#include "mesh/MeshQueries.h"
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// Compares x and y within 1e-6 and ignores z, which is enough for these flat grids. Null means no
// such vertex, which the rows also use to show that a bevelled end is gone.
CtbVertex* VertexNear(CtbTopoMesh& mesh, double x, double y) {
  for (CtbVertex* v : mesh.Vertices()) {
    if (std::fabs(v->x - x) < 1e-6 && std::fabs(v->y - y) < 1e-6) return v;
  }
  return nullptr;
}

// The flagged edges as text, each "(x0 y0)-(x1 y1)" with the smaller end first, sorted.
std::string FlaggedEdges(CtbTopoMesh& mesh) {
  std::vector<std::string> lines;
  for (CtbEdge* e : mesh.Edges()) {
    if (e->flagA == 0) continue;
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    std::string pa = Point(a->Position()), pb = Point(b->Position());
    // The ends compare as text and not as numbers. That is enough, since the order only has to be
    // the same whichever way the edge points.
    if (pb < pa) std::swap(pa, pb);
    lines.push_back(pa + "-" + pb);
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// The grids are flat in z = 0, so a face turned over by the bevel would show as (0 0 -1).
void ExpectAllFacingUp(CtbTopoMesh& mesh) {
  for (CtbFace* f : mesh.Faces()) EXPECT_EQ(Point(Normal(f)), "(0 0 1)");
}

CtbEdge* GridEdge(Scene& s, int i0, int j0, int i1, int j1) { return s.Edge(s.At(i0, j0), s.At(i1, j1)); }

// Refused rows expect the untouched 3 by 3 grid: 4 * 4 = 16 vertices, 2 * 3 * 4 = 24 edges and 9
// faces.
std::vector<EditorScenario> BevelRows() {
  return {
      {"EmptyListRefused", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene&, CtbTopoMeshEditor& e) { return e.BevelEdges(CtbCollection<CtbEdge*>(), 0.5, 1); },
       kMeshEditBadArgument, 16, 24, 9, nullptr},
      {"NoLevelRefused", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.BevelEdges(Collect({GridEdge(s, 1, 1, 1, 2)}), 0.5, 0); },
       kMeshEditBadArgument, 16, 24, 9, nullptr},
      {"WholeWidthRefused", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.BevelEdges(Collect({GridEdge(s, 1, 1, 1, 2)}), 1.0, 1); },
       kMeshEditBadArgument, 16, 24, 9, nullptr},
      {"BoundaryEdgeRefused", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         // The first edge alone could be bevelled; the second lies on the rim, and one such edge
         // refuses the whole list before anything changes.
         return e.BevelEdges(Collect({GridEdge(s, 1, 1, 1, 2), GridEdge(s, 0, 0, 1, 0)}), 0.5, 1);
       },
       kMeshEditBoundaryEdge, 16, 24, 9, nullptr},
      {"OneEdgeOneLevel", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.BevelEdges(Collect({GridEdge(s, 1, 1, 1, 2)}), 0.5, 1); },
       kMeshEditDone, 20, 31, 12,
       [](Scene& s) {
         // Both ends of the edge go, and each is replaced by three points halfway along its other
         // unit-long edges. That makes 16 - 2 + 6 = 20 vertices, and a strip with a triangle at
         // either end makes 9 + 3 = 12 faces.
         EXPECT_EQ(VertexNear(s.mesh, 1, 1), nullptr);
         EXPECT_EQ(VertexNear(s.mesh, 1, 2), nullptr);
         for (const auto& [x, y] : {std::pair{0.5, 1.0}, {1.5, 1.0}, {1.0, 0.5}, {0.5, 2.0}, {1.5, 2.0}, {1.0, 2.5}}) {
           EXPECT_NE(VertexNear(s.mesh, x, y), nullptr) << x << " " << y;
         }
         // The flagged edges are the two long sides of the strip, not the short ones against the
         // triangles.
         EXPECT_EQ(FlaggedEdges(s.mesh), "(0.5 1 0)-(0.5 2 0)\n(1.5 1 0)-(1.5 2 0)\n");
         ExpectAllFacingUp(s.mesh);
         // Vertices less edges plus faces is 1 for a sheet without holes, here 20 - 31 + 12. A
         // tear or a loose piece would change it.
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"OneEdgeTwoLevels", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.BevelEdges(Collect({GridEdge(s, 2, 1, 2, 2)}), 0.5, 2); },
       kMeshEditDone, -1, -1, -1,
       [](Scene& s) {
         // The first level takes two thirds of the allowed width times the ratio.
         EXPECT_NE(VertexNear(s.mesh, 2, 1 - 1.0 / 3), nullptr);
         // The allowed width is 1 here, so the first level moves 1 * 0.5 * 2/3 = 1/3 out from each
         // end.
         EXPECT_NE(VertexNear(s.mesh, 2, 2 + 1.0 / 3), nullptr);
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
         EXPECT_NE(FlaggedEdges(s.mesh), "");
         ExpectAllFacingUp(s.mesh);
       }},
      {"SpokeBetweenSelectedVerticesCountsHalf", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         return e.BevelEdges(Collect({GridEdge(s, 1, 1, 1, 2), GridEdge(s, 2, 1, 2, 2)}), 0.5, 1);
       },
       kMeshEditDone, -1, -1, -1,
       [](Scene& s) {
         // The edge from (1, 1) to (2, 1) is used from both ends, so each may take half of it: 0.5
         // * 0.5 = 0.25, giving x = 1.25 and 1.75. The point at 0.75 shows that the free side
         // moves by the same 0.25 and not by 0.5.
         for (const auto& [x, y] : {std::pair{1.25, 1.0}, {1.75, 1.0}, {1.25, 2.0}, {1.75, 2.0}, {0.75, 1.0}}) {
           EXPECT_NE(VertexNear(s.mesh, x, y), nullptr) << x << " " << y;
         }
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"EdgeReachingTheBoundary", [](Scene& s) { BuildGrid(s, 3, 2); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.BevelEdges(Collect({GridEdge(s, 1, 1, 1, 2)}), 0.5, 1); },
       kMeshEditDone, -1, -1, -1,
       [](Scene& s) {
         // The grid is two cells high, so (1, 2) lies on the rim. The edge still has a face on
         // each side and is accepted, unlike an edge that runs along the rim.
         EXPECT_EQ(VertexNear(s.mesh, 1, 1), nullptr);
         EXPECT_EQ(VertexNear(s.mesh, 1, 2), nullptr);
         ExpectAllFacingUp(s.mesh);
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"FaceEdgesInsetTheFace", [](Scene& s) { BuildGrid(s, 3, 3); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.BevelFaceEdges(Collect({s.f[4]}), 0.5); }, kMeshEditDone, -1,
       -1, -1,
       [](Scene& s) {
         // The face keeps an inner copy of itself at the width: a quarter of the unit face's half
         // width less the face limit's margin.
         const double w = 0.5 * 0.99 * 0.5;
         // Here w is 0.2475, so the inner corners of the centre cell sit at 1.2475 and 1.7525 on
         // both axes.
         for (double x : {1 + w, 2 - w}) {
           for (double y : {1 + w, 2 - w}) EXPECT_NE(VertexNear(s.mesh, x, y), nullptr) << x << " " << y;
         }
         EXPECT_EQ(FlaggedEdges(s.mesh).size() > 0, true);
         ExpectAllFacingUp(s.mesh);
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
  };
}

class BevelTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(BevelTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, BevelTable, testing::ValuesIn(BevelRows()), RowName);

}  // namespace
}  // namespace mesh_test
