// Imprinting and extruding polygons.
#include <cmath>

#include "mesh/MeshQueries.h"
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// Runs the polygon imprint and extrusion calls of the mesh editor on small flat grids and checks
// status, mesh counts and geometry. Each row of the table builds a scene, makes the point list
// with this helper, calls the editor and hands back its status. The list is a named variable
// because the editor takes it by reference and may add points to it. Rows with a further check
// then look up faces or vertices by position, since the new elements have no index in the scene.
CtbCollection<CtbVect3<double>> Polygon(std::initializer_list<CtbVect3<double>> points) {
  CtbCollection<CtbVect3<double>> list;
  for (const auto& p : points) list.Append(p);
  return list;
}

// Joins the points into one string, so a single comparison covers their number, order and
// coordinates.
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
    // The corners of kTriangle lie between 0.25 and 0.75, while the outline of the unit cell lies
    // at 0 and 1. A leftover piece around the triangle has a corner on that outline and so can't
    // count three inside. Height is not tested, so a lifted triangle matches too.
    for (CtbVertex* v : vs) inside += v->x > 0.1 && v->x < 0.9 && v->y > 0.1 && v->y < 0.9 ? 1 : 0;
    if (inside == 3) return f;
  }
  return nullptr;
}

CtbVertex* VertexAt(CtbTopoMesh& mesh, double x, double y) {
  for (CtbVertex* v : mesh.Vertices()) {
    // Only x and y are compared, so of several vertices above one another the first in the mesh's
    // list is returned.
    if (std::fabs(v->x - x) < 1e-6 && std::fabs(v->y - y) < 1e-6) return v;
  }
  return nullptr;
}

// Counter-clockwise from above and strictly inside the first unit cell, so no side crosses a grid
// edge. The array behind a named initializer_list lives as long as the list itself, here until the
// program ends, so the rows can read it when they run.
const auto kTriangle = {CtbVect3<double>(0.25, 0.25, 0), CtbVect3<double>(0.75, 0.25, 0),
                        CtbVect3<double>(0.5, 0.75, 0)};

// After the expected status come the counts of vertices, edges and faces. Refused rows give the
// counts of the untouched grid, for example 4, 4, 1 for one cell, so a refusal that had already
// altered them would show.
std::vector<EditorScenario> ImprintRows() {
  return {
      {"TriangleInsideAQuad", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon(kTriangle);
         const int status = e.ImprintPolygonInFace(points, s.f[0]);
         // No grid edge is crossed, so the list must come back as it went in.
         EXPECT_EQ(Text(points), "(0.25 0.25 0)(0.75 0.25 0)(0.5 0.75 0)");
         return status;
       },
       kMeshEditDone, 7, 9, 3,
       [](Scene& s) {
         CtbFace* triangle = TriangleFace(s.mesh);
         ASSERT_NE(triangle, nullptr);
         // An imprinted face wound the wrong way round would show here as (0 0 -1).
         for (CtbFace* f : s.mesh.Faces()) EXPECT_EQ(Point(Normal(f)), "(0 0 1)");
         // The ring around the triangle is cut by two connecting edges, which gives 4 + 3
         // vertices, 4 + 3 + 2 edges and 3 faces, and 7 - 9 + 3 = 1 as for any disc.
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"CrossingsJoinTheList", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon({{0.25, 0.25, 0}, {1.25, 0.5, 0}, {0.25, 0.75, 0}});
         const int status = e.ImprintPolygonInFace(points, s.f[0]);
         // The side from (0.25, 0.25) to (1.25, 0.5) meets x = 1 after three quarters of its
         // length, at y = 0.25 + 0.75 * 0.25 = 0.4375. The way back meets it at 0.5625. Both
         // points are inserted between the corners they separate.
         EXPECT_EQ(Text(points), "(0.25 0.25 0)(1 0.4375 0)(1.25 0.5 0)(1 0.5625 0)(0.25 0.75 0)");
         return status;
       },
       kMeshEditDone, -1, -1, -1, nullptr},
      {"ZeroHeightLeavesTheImprint", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon(kTriangle);
         // With no height there are no side walls, and the counts equal those of the plain
         // imprint.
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
         // The cap adds 3 vertices, 3 upright and 3 top edges and 3 walls to the imprint's 7, 9,
         // 3. The height 1.0 is added to z = 0, so an exact comparison is enough.
         for (CtbVertex* v : s.mesh.Vertices()) lifted += v->z == 1 ? 1 : 0;
         EXPECT_EQ(lifted, 3);
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"AllPointsInOneListedFaceAsInThatFace", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon(kTriangle);
         // The face that holds the points is listed second, so taking the first listed face would
         // give a different mesh from the one built below.
         auto faces = Collect({s.f[1], s.f[0]});
         const int status = e.ImprintPolygon(points, faces);
         Scene alone;
         BuildGrid(alone, 2, 1);
         CtbTopoMeshEditor other(&alone.mesh);
         auto again = Polygon(kTriangle);
         EXPECT_EQ(other.ImprintPolygonInFace(again, alone.f[0]), kMeshEditDone);
         EXPECT_EQ(Dump(s.mesh), Dump(alone.mesh));
         return status;
       },
       kMeshEditDone, 9, 12, 4, nullptr},
      {"PointOnAnEdgeRefused", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         // The middle point lies on x = 1, the edge shared by both listed faces, and so inside
         // neither.
         auto points = Polygon({{0.25, 0.25, 0}, {1, 0.5, 0}, {0.25, 0.75, 0}});
         auto faces = Collect({s.f[0], s.f[1]});
         return e.ImprintPolygon(points, faces);
       },
       kMeshEditBadArgument, 6, 7, 2, nullptr},
      {"FaceListedTwiceImprints", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon(kTriangle);
         auto faces = Collect({s.f[0], s.f[0]});
         return e.ImprintPolygon(points, faces);
       },
       kMeshEditDone, 7, 9, 3, nullptr},
      {"FaceListedTwiceRefusedForExtrusion", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon(kTriangle);
         // The same doubled list that an imprint accepts is refused here, before the mesh gains
         // any element.
         auto faces = Collect({s.f[0], s.f[0]});
         return e.ExtrudePolygon(points, faces, 1.0);
       },
       kMeshEditBadArgument, 4, 4, 1, nullptr},
      {"PolygonOverTwoNeighbours", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon({{0.5, 0.25, 0}, {1.5, 0.5, 0}, {0.5, 0.75, 0}});
         auto faces = Collect({s.f[0], s.f[1]});
         return e.ImprintPolygon(points, faces);
       },
       kMeshEditDone, 11, 14, 4,
       [](Scene& s) {
         // Both slanted sides cross x = 1 at half their length: y = (0.25 + 0.5) / 2 = 0.375, and
         // 0.625 on the way back.
         EXPECT_NE(VertexAt(s.mesh, 1, 0.375), nullptr);
         EXPECT_NE(VertexAt(s.mesh, 1, 0.625), nullptr);
         for (CtbFace* f : s.mesh.Faces()) EXPECT_EQ(Point(Normal(f)), "(0 0 1)");
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"PolygonOverTwoNeighboursExtruded", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon({{0.5, 0.25, 0}, {1.5, 0.5, 0}, {0.5, 0.75, 0}});
         auto faces = Collect({s.f[0], s.f[1]});
         // The two halves rise as one region. Five outline points are doubled and five walls
         // added, giving 11 + 5, 14 + 10 and 4 + 5, with no wall along the edge between the
         // halves.
         return e.ExtrudePolygon(points, faces, 1.0);
       },
       kMeshEditDone, 16, 24, 9, [](Scene& s) { EXPECT_EQ(EulerCharacteristic(s.mesh), 1); }},
      {"PolygonOverFacesApartCrossesTheOneBetween", [](Scene& s) { BuildGrid(s, 3, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto points = Polygon({{0.5, 0.25, 0}, {2.5, 0.5, 0}, {0.5, 0.75, 0}});
         // The middle face is not listed, yet the polygon passes through it and cuts it into
         // three, while each outer face becomes two: 7 faces in all.
         auto faces = Collect({s.f[0], s.f[2]});
         return e.ImprintPolygon(points, faces);
       },
       kMeshEditDone, 15, 21, 7,
       [](Scene& s) {
         // The first pair is spelled out so that the element type of the list can be deduced from
         // it.
         for (const auto& [x, y] : {std::pair{1.0, 0.3125}, {2.0, 0.4375}, {2.0, 0.5625}, {1.0, 0.6875}}) {
           EXPECT_NE(VertexAt(s.mesh, x, y), nullptr) << x << " " << y;
         }
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"NoFaceRefused", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene&, CtbTopoMeshEditor& e) {
         auto points = Polygon(kTriangle);
         // A null face has its own status, unlike the empty point list in the next row.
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

// Gives the table its own suite name, with one test for each row.
class ImprintTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(ImprintTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, ImprintTable, testing::ValuesIn(ImprintRows()), RowName);

}  // namespace
}  // namespace mesh_test
