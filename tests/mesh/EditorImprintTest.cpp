// Imprinting and extruding polygons.
#include <cmath>

#include "mesh/MeshQueries.h"
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

CtbCollection<CtbVect3<double>> Polygon(std::initializer_list<CtbVect3<double>> points) {
  CtbCollection<CtbVect3<double>> list;
  for (const auto& p : points) list.Append(p);
  return list;
}

std::string Text(const CtbCollection<CtbVect3<double>>& points) {
  std::string text;
  for (const auto& p : points) text += Point(p);
  return text;
}

// The face whose corners are exactly the three triangle points, or null.
CtbFace* TriangleFace(CtbTopoMesh& mesh) {
  for (CtbFace* f : mesh.Faces()) {
    if (CornerCount(f) != 3) continue;
    std::string corners;
    CtbCollection<CtbVertex*> vs;
    f->CollectVertices(vs);
    int inside = 0;
    for (CtbVertex* v : vs) inside += v->x > 0.1 && v->x < 0.9 && v->y > 0.1 && v->y < 0.9 ? 1 : 0;
    if (inside == 3) return f;
  }
  return nullptr;
}

const auto kTriangle = {CtbVect3<double>(0.25, 0.25, 0), CtbVect3<double>(0.75, 0.25, 0),
                        CtbVect3<double>(0.5, 0.75, 0)};

std::vector<EditorScenario> ImprintRows() {
  return {
      {"TriangleInsideAQuad", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon(kTriangle);
         const int status = e.ImprintPolygonInFace(points, s.f[0]);
         EXPECT_EQ(Text(points), "(0.25 0.25 0)(0.75 0.25 0)(0.5 0.75 0)");
         return status;
       },
       kMeshEditDone, 7, 9, 3,
       [](Scene& s) {
         CtbFace* triangle = TriangleFace(s.mesh);
         ASSERT_NE(triangle, nullptr);
         for (CtbFace* f : s.mesh.Faces()) EXPECT_EQ(Point(Normal(f)), "(0 0 1)");
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"CrossingsJoinTheList", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon({{0.25, 0.25, 0}, {1.25, 0.5, 0}, {0.25, 0.75, 0}});
         const int status = e.ImprintPolygonInFace(points, s.f[0]);
         EXPECT_EQ(Text(points), "(0.25 0.25 0)(1 0.4375 0)(1.25 0.5 0)(1 0.5625 0)(0.25 0.75 0)");
         return status;
       },
       kMeshEditDone, -1, -1, -1, nullptr},
      {"ZeroHeightLeavesTheImprint", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon(kTriangle);
         return e.ExtrudePolygonInFace(points, s.f[0], 0.0);
       },
       kMeshEditDone, 7, 9, 3, [](Scene& s) { EXPECT_NE(TriangleFace(s.mesh), nullptr); }},
      {"TriangleExtrudedUp", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon(kTriangle);
         return e.ExtrudePolygonInFace(points, s.f[0], 1.0);
       },
       kMeshEditDone, 10, 15, 6,
       [](Scene& s) {
         int lifted = 0;
         for (CtbVertex* v : s.mesh.Vertices()) lifted += v->z == 1 ? 1 : 0;
         EXPECT_EQ(lifted, 3);
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"NoFaceRefused", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene&, CtbTopoMeshEditor& e) {
         auto points = Polygon(kTriangle);
         return e.ImprintPolygonInFace(points, nullptr);
       },
       kMeshEditBadArrangement, 4, 4, 1, nullptr},
      {"NoPointsRefused", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         CtbCollection<CtbVect3<double>> points;
         return e.ExtrudePolygonInFace(points, s.f[0], 1.0);
       },
       kMeshEditBadArgument, 4, 4, 1, nullptr},
  };
}

class ImprintTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(ImprintTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, ImprintTable, testing::ValuesIn(ImprintRows()), RowName);

}  // namespace
}  // namespace mesh_test
