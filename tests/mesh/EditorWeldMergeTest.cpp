// Welding, merging and joining scenarios.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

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

// Large faces find their closest corners without comparing every pair: the pair each corner is welded
// to must be the one the scan of every pair would start from (the closest; of equally close pairs the
// first met, the first face's corners outer; none closer than 99999 starts at the first corners).
struct FacingPolygonsRow {
  const char* name;
  int corners;
  double gap;      // height of the second face above the first
  double lattice;  // positions rounded to this step (0: not rounded), which makes equal distances
  double turn;     // the second face turned by this share of a corner's angle
  bool oddCorners;  // a corner of the second face not finite, one of the first infinitely far
};

// Welds the two faces and checks that each corner pair met at the middle, walking both loops from the
// pair the scan of every corner pair picks.
void ExpectWeldStartsAtScanPair(CtbTopoMesh& mesh, CtbFace* first, CtbFace* second) {
  const std::size_t n = static_cast<std::size_t>(first->vertexCount);
  std::vector<CtbHalfEdge*> loopA, loopB;
  for (CtbHalfEdge* h = first->firstHalfEdge; loopA.empty() || h != first->firstHalfEdge; h = h->next) {
    loopA.push_back(h);
  }
  for (CtbHalfEdge* h = second->firstHalfEdge; loopB.empty() || h != second->firstHalfEdge; h = h->next) {
    loopB.push_back(h);
  }
  std::size_t startA = 0, startB = 0;
  double best = 99999.0;
  for (std::size_t i = 0; i < loopA.size(); ++i) {
    for (std::size_t j = 0; j < loopB.size(); ++j) {
      const CtbVect3<double> d = loopA[i]->vertex->Position() - loopB[j]->vertex->Position();
      if (std::sqrt(d.Dot(d)) < best) {
        best = std::sqrt(d.Dot(d));
        startA = i;
        startB = j;
      }
    }
  }
  // Each pair becomes one vertex at its middle (the first face walked forward, the second backward).
  std::vector<std::string> expected;
  for (std::size_t k = 0; k < loopA.size(); ++k) {
    const CtbVertex* a = loopA[(startA + k) % n]->vertex;
    const CtbVertex* b = loopB[(startB + n - k % n) % n]->vertex;
    expected.push_back(Point((a->Position() + b->Position()) * 0.5));
  }
  ASSERT_EQ(CtbTopoMeshEditor(&mesh).WeldFaces(first, second), kMeshEditDone);
  std::vector<std::string> welded;
  for (const CtbVertex* v : mesh.Vertices()) welded.push_back(Point(v->Position()));
  std::sort(expected.begin(), expected.end());
  std::sort(welded.begin(), welded.end());
  EXPECT_EQ(welded, expected);
}

// Makes a face of each loop and checks the weld of the two as above.
void ExpectWeldOfLoopsStartsAtScanPair(CtbTopoMesh& mesh, CtbCollection<CtbVertex*>& lower,
                                       CtbCollection<CtbVertex*>& upper) {
  CtbTopoMeshCreator creator(&mesh);
  CtbFace* first = creator.MakeFace(lower);
  CtbFace* second = creator.MakeFace(upper);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ExpectWeldStartsAtScanPair(mesh, first, second);
}

class WeldFacingPolygons : public MeshTest, public testing::WithParamInterface<FacingPolygonsRow> {};

TEST_P(WeldFacingPolygons, EachCornerMeetsThePartnerTheScanOfAllPairsGives) {
  const FacingPolygonsRow& row = GetParam();
  const int n = row.corners;
  const double pi = std::acos(-1.0);
  const auto place = [&row](double x) { return row.lattice > 0 ? std::round(x / row.lattice) * row.lattice : x; };
  Scene s;
  CtbCollection<CtbVertex*> lower, upper;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * pi * i / n;
    const double b = -2 * pi * (i + row.turn) / n;
    lower.Append(new CtbVertex(place(4 * std::cos(a)), place(4 * std::sin(a)), 0));
    upper.Append(new CtbVertex(place(4 * std::cos(b)), place(4 * std::sin(b)), row.gap));
  }
  if (row.oddCorners) {
    upper.GetAt(n / 3)->x = std::nan("");
    lower.GetAt(n / 2)->y = HUGE_VAL;
  }
  ExpectWeldOfLoopsStartsAtScanPair(s.mesh, lower, upper);
}

// Two pairs exactly as close, at different places round the loops (so the walks from them pair other
// corners): the one whose corner of the first face comes first wins; of two corners of the second face
// at one place above the same corner, the one first in its loop.
TEST_F(MeshTest, WeldOfLargeFacesBreaksTiesAsTheScanOfAllPairs) {
  const int n = 70;
  const double pi = std::acos(-1.0);
  for (const auto& [i1, i2, doubled] : std::vector<std::tuple<int, int, bool>>{{10, 40, false}, {40, 10, false},
                                                                               {25, 25, true}}) {
    Scene s;
    CtbCollection<CtbVertex*> lower, upper;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * pi * i / n;
      const double b = -2 * pi * (i + 0.5) / n;
      lower.Append(new CtbVertex(4 * std::cos(a), 4 * std::sin(a), 0));
      upper.Append(new CtbVertex(4 * std::cos(b), 4 * std::sin(b), 1));
    }
    // Upper corners put straight above lower corners i1 and i2, at offsets round the loop that differ.
    const auto above = [&](int i, int j) {
      upper.GetAt(j)->x = lower.GetAt(i)->x;
      upper.GetAt(j)->y = lower.GetAt(i)->y;
    };
    above(i1, 5);
    above(i2, doubled ? 50 : 30);
    ExpectWeldOfLoopsStartsAtScanPair(s.mesh, lower, upper);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Editor, WeldFacingPolygons,
    testing::Values(FacingPolygonsRow{"Turned", 90, 1, 0, 1.0 / 3, false},
                    // On a coarse lattice several corners share a position and many pairs are equally close.
                    FacingPolygonsRow{"EqualDistancesOnALattice", 120, 1, 1, 0, false},
                    FacingPolygonsRow{"HalfwayTurnEqualDistances", 64, 0.5, 0, 0.5, false},
                    FacingPolygonsRow{"InOnePlane", 48, 0, 0.5, 0.25, false},
                    FacingPolygonsRow{"CornersNotFinite", 80, 1, 0, 1.0 / 3, true},
                    FacingPolygonsRow{"FartherThanEverCounted", 40, 1e5, 0, 0.25, false}),
    [](const testing::TestParamInfo<FacingPolygonsRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mesh_test
