// Bridges and welds between two loops of vertices.
#include <cmath>

#include "mesh/MeshQueries.h"
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// A square fan below and a fan over a larger loop above, both open towards each other: vertex 0 is
// the lower apex, 1..4 the square (corners (+-1, +-1, 0), counter-clockwise from above), then the upper
// apex and the upper rim (z = 1) counter-clockwise. Every face points outwards.
void BuildTwoFans(Scene& s, const std::vector<CtbVect3<double>>& upperRim) {
  std::vector<CtbVect3<double>> points = {{0, 0, -1}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {0, 0, 2}};
  points.insert(points.end(), upperRim.begin(), upperRim.end());
  // The order in s.v is what the loop helpers below count on: 0 lower apex, 1 to 4 square, 5 upper
  // apex, rim from 6.
  for (const auto& p : points) s.v.push_back(new CtbVertex(p.x, p.y, p.z));
  CtbTopoMeshCreator creator(&s.mesh);
  for (int i = 1; i <= 4; ++i) {
    // i % 4 + 1 is the next corner and wraps from 4 to 1. It comes before corner i because the
    // apex lies below: for i = 1 the normal points along (1, 0, -1), outwards and down.
    EXPECT_NE(creator.MakeTriangle(s.v[0], s.v[static_cast<std::size_t>(i % 4 + 1)], s.v[static_cast<std::size_t>(i)]),
              nullptr);
  }
  const int n = static_cast<int>(upperRim.size());
  for (int i = 0; i < n; ++i) {
    // The apex is above here, so the rim runs forwards to face outwards, and the modulo closes the
    // fan from the last rim point to the first.
    EXPECT_NE(creator.MakeTriangle(s.v[5], s.v[static_cast<std::size_t>(6 + i)],
                                   s.v[static_cast<std::size_t>(6 + (i + 1) % n)]),
              nullptr);
  }
}

// The upper rim: a square of half-size r with k - 1 extra points on each side (4k points).
std::vector<CtbVect3<double>> SquareRim(double r, int k) {
  std::vector<CtbVect3<double>> rim;
  // Starts at (r, -r) and runs counter-clockwise like the lower square, so each rim corner stands
  // diagonally outside or straight above a square corner.
  const double corners[4][2] = {{r, -r}, {r, r}, {-r, r}, {-r, -r}};
  for (int c = 0; c < 4; ++c) {
    const double* p = corners[c];
    const double* q = corners[(c + 1) % 4];
    // Stops short of the end corner, which the next side adds as its first point; otherwise
    // corners would appear twice. With r = 1.5 and k = 2 the first side gives (1.5, -1.5) and
    // (1.5, 0).
    for (int i = 0; i < k; ++i) {
      const double f = static_cast<double>(i) / k;
      rim.push_back({p[0] + f * (q[0] - p[0]), p[1] + f * (q[1] - p[1]), 1});
    }
  }
  return rim;
}

// The square, and the upper rim listed the other way round (as a face facing it would list it).
CtbCollection<CtbVertex*> LowerLoop(Scene& s) { return Collect({s.v[1], s.v[2], s.v[3], s.v[4]}); }
CtbCollection<CtbVertex*> UpperLoopReversed(Scene& s) {
  CtbCollection<CtbVertex*> loop;
  // Ends at 6, the first rim vertex, so the unsigned index never counts below zero. The loop
  // starts at the last rim vertex, which is not the one above s.v[1], so the weld can't simply
  // pair the two lists from their first entries.
  for (std::size_t i = s.v.size() - 1; i >= 6; --i) loop.Append(s.v[i]);
  return loop;
}

// Two unit squares, the lower one (z = 0) facing up, the upper one (z = 1) facing down.
void BuildFacingQuads(Scene& s) {
  // Vertex i + 4 stands straight above vertex i. Listing the upper face as 4, 7, 6, 5 turns it
  // downwards, towards the lower one.
  BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
             {{0, 1, 2, 3}, {4, 7, 6, 5}});
}

// The lower square and, above it, a face over the square rim of half-size 1.5 with 8 points.
void BuildQuadUnderOctagon(Scene& s) {
  std::vector<CtbVect3<double>> points = {{1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}};
  const auto rim = SquareRim(1.5, 2);
  // The rim is appended backwards, so listing s.v from 4 upwards makes a face that looks down at
  // the square.
  points.insert(points.end(), rim.rbegin(), rim.rend());
  for (const auto& p : points) s.v.push_back(new CtbVertex(p.x, p.y, p.z));
  CtbTopoMeshCreator creator(&s.mesh);
  auto lower = Collect({s.v[0], s.v[1], s.v[2], s.v[3]});
  s.f.push_back(creator.MakeFace(lower));
  CtbCollection<CtbVertex*> upper;
  for (std::size_t i = 4; i < s.v.size(); ++i) upper.Append(s.v[i]);
  s.f.push_back(creator.MakeFace(upper));
}

// Every face of the band points away from the vertical axis through (cx, cy).
void ExpectBandFacesOutwards(CtbTopoMesh& mesh, double cx, double cy) {
  for (CtbFace* f : mesh.Faces()) {
    CtbVect3<double> c;
    f->GetCentroid(c);
    const CtbVect3<double> n = Normal(f);
    // Only the horizontal part of the normal counts. A flat cap left in the mesh has none, gives 0
    // and fails too, so this also shows that both bridged faces are gone.
    EXPECT_GT(n.x * (c.x - cx) + n.y * (c.y - cy), 0) << Point(c);
  }
}

CtbVertex* VertexNear(CtbTopoMesh& mesh, const CtbVect3<double>& p) {
  for (CtbVertex* v : mesh.Vertices()) {
    const CtbVect3<double> d = v->Position() - p;
    // The squared distance is compared, so the tolerance is 1e-5 in length.
    if (d.Dot(d) < 1e-10) return v;
  }
  return nullptr;
}

// Each row gives the scene, the call, the expected status, the counts of vertices, edges and
// faces, and a check or nullptr. The rows that weld the two fans into a closed surface also state
// Shape::kManifold.
std::vector<EditorScenario> LoopRows() {
  return {
      {"FacingQuadsBridged", BuildFacingQuads,
       [](Scene& s, CtbTopoMeshEditor& e) { return e.BridgeFaces(s.f[0], s.f[1]); }, kMeshEditDone, 8, 12, 4,
       [](Scene& s) {
         // Straight upright edges show that the loops were paired without a twist.
         for (int i = 0; i < 4; ++i) EXPECT_NE(s.Edge(i, i + 4), nullptr) << i;
         ExpectBandFacesOutwards(s.mesh, 0.5, 0.5);
         // Both quads give way to four walls, and 8 - 12 + 4 = 0 is the value of a tube open at
         // both ends.
         EXPECT_EQ(EulerCharacteristic(s.mesh), 0);
       }},
      {"NeighbourFacesRefused", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.BridgeFaces(s.f[0], s.f[1]); }, kMeshEditAlreadyJoined, 6, 7,
       2, nullptr},
      {"SameFacingFacesRefused",
       [](Scene& s) {
         // The upper face is listed in the same direction as the lower one, so both look up and
         // can't face each other.
         BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                    {{0, 1, 2, 3}, {4, 5, 6, 7}});
       },
       [](Scene& s, CtbTopoMeshEditor& e) { return e.BridgeFaces(s.f[0], s.f[1]); }, kMeshEditFacesNotOpposed, 8, 8,
       2, nullptr},
      {"QuadToOctagonBand", BuildQuadUnderOctagon,
       [](Scene& s, CtbTopoMeshEditor& e) { return e.BridgeFaces(s.f[0], s.f[1]); }, kMeshEditDone, 12, 20, 8,
       [](Scene& s) {
         // The octagon has 8 sides to join to 4. Four quads use up one side of each loop, and four
         // triangles take the other upper sides, which makes 8 faces and 4 + 8 + 8 = 20 edges.
         int triangles = 0, quads = 0;
         for (CtbFace* f : s.mesh.Faces()) {
           triangles += CornerCount(f) == 3 ? 1 : 0;
           quads += CornerCount(f) == 4 ? 1 : 0;
         }
         EXPECT_EQ(triangles, 4);
         EXPECT_EQ(quads, 4);
         ExpectBandFacesOutwards(s.mesh, 0, 0);
         EXPECT_EQ(EulerCharacteristic(s.mesh), 0);
       }},
      {"SquareOpeningsWeldedAtMidpoints", [](Scene& s) { BuildTwoFans(s, SquareRim(1, 1)); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto a = LowerLoop(s);
         auto b = UpperLoopReversed(s);
         return e.WeldLoopsAtMidpoints(a, b);
       },
       kMeshEditDone, 6, 12, 8,
       [](Scene& s) {
         // The vertices of the first loop are the ones that survive, moved halfway between z = 0
         // and z = 1.
         for (int i = 1; i <= 4; ++i) EXPECT_DOUBLE_EQ(s.v[static_cast<std::size_t>(i)]->z, 0.5);
         // The four merged pairs leave 6 vertices, 12 edges and 8 faces, a closed octahedron with
         // 6 - 12 + 8 = 2.
         EXPECT_EQ(EulerCharacteristic(s.mesh), 2);
       },
       Shape::kManifold},
      {"CapsSharingAnEdgeRefused", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         CtbCollection<CtbVertex*> a, b;
         // The loops are the outlines of existing faces rather than openings. These two have the
         // edge at x = 1 in common, which is what refuses the weld.
         s.f[0]->CollectVertices(a);
         s.f[1]->CollectVertices(b);
         return e.WeldLoopsAtMidpoints(a, b);
       },
       kMeshEditAlreadyJoined, 6, 7, 2, nullptr},
      {"CapsFacingTheSameWayRefused",
       [](Scene& s) {
         BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                    {{0, 1, 2, 3}, {4, 5, 6, 7}});
       },
       [](Scene& s, CtbTopoMeshEditor& e) {
         CtbCollection<CtbVertex*> a, b;
         s.f[0]->CollectVertices(a);
         s.f[1]->CollectVertices(b);
         // The facing test holds for this weld mode as well, and nothing has been moved or merged
         // when it refuses.
         return e.WeldLoopsAtFirst(a, b);
       },
       kMeshEditFacesNotOpposed, 8, 8, 2, nullptr},
      {"SquareWeldedToEightLoop", [](Scene& s) { BuildTwoFans(s, SquareRim(1.5, 2)); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         // The square has 4 vertices against 8 on the rim, so its sides are split first. A split
         // adds a corner to a lower face but no new face: 8 + 4 faces and 8 + 8 + 4 edges remain.
         auto a = LowerLoop(s);
         auto b = UpperLoopReversed(s);
         return e.WeldLoopsAtMidpoints(a, b);
       },
       kMeshEditDone, 10, 20, 12,
       [](Scene& s) {
         // Corners meet halfway; each square side was split once for the rim point between.
         for (double x : {-1.25, 1.25}) {
           // Corner (1, 1, 0) and rim corner (1.5, 1.5, 1) meet at (1.25, 1.25, 0.5).
           for (double y : {-1.25, 1.25}) EXPECT_NE(VertexNear(s.mesh, {x, y, 0.5}), nullptr);
         }
         EXPECT_EQ(EulerCharacteristic(s.mesh), 2);
       },
       Shape::kManifold},
      {"SquareWeldedToTwelveLoop", [](Scene& s) { BuildTwoFans(s, SquareRim(1.2, 3)); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto a = LowerLoop(s);
         auto b = UpperLoopReversed(s);
         return e.WeldLoopsAtMidpoints(a, b);
       },
       kMeshEditDone, 14, 28, 16,
       [](Scene& s) {
         // Two points go into each square side here, and the corners at 1 and 1.2 meet at 1.1.
         for (double x : {-1.1, 1.1}) {
           for (double y : {-1.1, 1.1}) EXPECT_NE(VertexNear(s.mesh, {x, y, 0.5}), nullptr);
         }
         EXPECT_EQ(EulerCharacteristic(s.mesh), 2);
       },
       Shape::kManifold},
      {"LongerSecondLoopKeepsItsPositionsInModeOne", [](Scene& s) { BuildTwoFans(s, SquareRim(1.5, 2)); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto a = LowerLoop(s);
         auto b = UpperLoopReversed(s);
         return e.WeldLoopsAtFirst(a, b);
       },
       kMeshEditDone, 10, 20, 12,
       [](Scene& s) {
         // The second loop is the longer one, and its positions are kept although the call welds
         // at the first: the rim stays at z = 1 and the old square corner (1, 1, 0) is gone.
         EXPECT_NE(VertexNear(s.mesh, {1.5, 0, 1}), nullptr);
         EXPECT_NE(VertexNear(s.mesh, {1.5, 1.5, 1}), nullptr);
         EXPECT_EQ(VertexNear(s.mesh, {1, 1, 0}), nullptr);
       },
       Shape::kManifold},
      {"OneVertexLoopsMeetAtTheirMidpoint",
       [](Scene& s) {
         BuildTriangles(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
       },
       [](Scene& s, CtbTopoMeshEditor& e) {
         // Loops of one vertex are accepted. The vertices at x = 1 and x = 3 become one at x = 2,
         // and the two triangles then touch only there, with all 6 edges kept.
         auto a = Collect({s.v[1]});
         auto b = Collect({s.v[3]});
         return e.WeldLoopsAtMidpoints(a, b);
       },
       kMeshEditDone, 5, 6, 2, [](Scene& s) { EXPECT_EQ(Point(s.v[1]->Position()), "(2 0 0)"); }},
      {"ModeThreeWeldsNothing", [](Scene& s) { BuildTwoFans(s, SquareRim(1, 1)); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto a = LowerLoop(s);
         auto b = UpperLoopReversed(s);
         // The loops are equally long, so no side needs a split either, and the counts stay those
         // of the two separate fans. The status is still kMeshEditDone.
         return e.WeldLoops(a, b, 3);
       },
       kMeshEditDone, 10, 16, 8, nullptr},
      {"ModeThreeStillSubdividesTheShorterLoop", [](Scene& s) { BuildTwoFans(s, SquareRim(1.5, 2)); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto a = LowerLoop(s);
         auto b = UpperLoopReversed(s);
         // Only the split happens: four new vertices turn 14, 24, 12 into 18, 28, 12, and the fans
         // stay apart.
         return e.WeldLoops(a, b, 3);
       },
       kMeshEditDone, 18, 28, 12, nullptr},
      {"TwelveLoopCutsSquareSidesInThirds", [](Scene& s) { BuildTwoFans(s, SquareRim(1.2, 3)); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto a = LowerLoop(s);
         auto b = UpperLoopReversed(s);
         return e.WeldLoops(a, b, 3);
       },
       kMeshEditDone, 26, 40, 16,
       [](Scene& s) {
         // As this mode merges nothing, the split points can be seen where they were cut. A side
         // from -1 to 1 in three equal parts has them at -1/3 and 1/3.
         for (double y : {-1.0 / 3, 1.0 / 3}) {
           EXPECT_NE(VertexNear(s.mesh, {1, y, 0}), nullptr);
           EXPECT_NE(VertexNear(s.mesh, {-1, y, 0}), nullptr);
           EXPECT_NE(VertexNear(s.mesh, {y, 1, 0}), nullptr);
           EXPECT_NE(VertexNear(s.mesh, {y, -1, 0}), nullptr);
         }
       }},
  };
}

// A separate class keeps these rows apart from the other editor tables in the test names.
class LoopTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(LoopTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, LoopTable, testing::ValuesIn(LoopRows()), RowName);

}  // namespace
}  // namespace mesh_test
