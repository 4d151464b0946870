// Slots cut around an edge of a quad grid.
#include <cmath>

#include "mesh/MeshQueries.h"
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

bool HasVertexNear(CtbTopoMesh& mesh, double x, double y) {
  for (CtbVertex* v : mesh.Vertices()) {
    if (std::fabs(v->x - x) < 1e-6 && std::fabs(v->y - y) < 1e-6) return true;
  }
  return false;
}

// The boundary edges of the mesh that do not lie on the grid's outer square [0, n]^2.
int InnerBoundaryEdges(CtbTopoMesh& mesh, int n) {
  int count = 0;
  for (CtbEdge* e : mesh.Edges()) {
    if (!IsBoundaryEdge(e)) continue;
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    const auto onRim = [n](const CtbVertex* v) { return v->x == 0 || v->y == 0 || v->x == n || v->y == n; };
    const bool alongRim = onRim(a) && onRim(b) && (a->x == b->x || a->y == b->y);
    if (!alongRim) ++count;
  }
  return count;
}

std::vector<EditorScenario> SlotRows() {
  return {
      {"InteriorEdgeOfFourByFourGrid", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.CutSlotAroundEdge(s.Edge(s.At(2, 1), s.At(2, 2))); },
       kMeshEditDone, 27, 43, 16,
       [](Scene& s) {
         EXPECT_FALSE(HasVertexNear(s.mesh, 2, 1));
         EXPECT_FALSE(HasVertexNear(s.mesh, 2, 2));
         for (double x : {1.9, 2.1}) {
           for (double y : {1.0, 2.0}) EXPECT_TRUE(HasVertexNear(s.mesh, x, y)) << x << " " << y;
         }
         EXPECT_EQ(InnerBoundaryEdges(s.mesh, 4), 6);
         EXPECT_EQ(EulerCharacteristic(s.mesh), 0);
       }},
      {"BoundaryEdgeRefused", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.CutSlotAroundEdge(s.Edge(s.At(1, 0), s.At(2, 0))); },
       kMeshEditBadArgument, 25, 40, 16, nullptr},
      {"EndWithTwoFacesRefused", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.CutSlotAroundEdge(s.Edge(s.At(1, 0), s.At(1, 1))); },
       kMeshEditBadArgument, 25, 40, 16, nullptr},
      {"EndWithSixFacesRefused",
       [](Scene& s) {
         // A hexagonal fan round vertex 0 and a neighbouring quad grid would do; six triangles suffice.
         BuildTriangles(s, {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}, {-1, 2, 0}, {-2, 0, 0}, {-1, -2, 0}, {1, -2, 0}},
                        {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}, {0, 6, 1}});
       },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.CutSlotAroundEdge(s.Edge(0, 1)); }, kMeshEditBadArgument, 7, 12,
       6, nullptr},
  };
}

class SlotTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(SlotTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, SlotTable, testing::ValuesIn(SlotRows()), RowName);

}  // namespace
}  // namespace mesh_test
