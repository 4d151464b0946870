// Lists of the elements a selection touches, its normals, growing and shrinking it, and regions of
// faces around a seed.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "mesh/MeshQueries.h"
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// The elements of the mesh's collection that belong to the set, in the collection's order.
template <class T>
std::vector<T*> InMeshOrder(const CtbCollection<T*>& all, const std::set<T*>& wanted) {
  std::vector<T*> out;
  for (T* element : all) {
    if (wanted.count(element) != 0) out.push_back(element);
  }
  return out;
}

std::set<CtbVertex*> VerticesOf(std::initializer_list<CtbFace*> faces) {
  std::set<CtbVertex*> out;
  for (CtbFace* f : faces) {
    CtbCollection<CtbVertex*> corners;
    f->CollectVertices(corners);
    out.insert(corners.begin(), corners.end());
  }
  return out;
}

std::set<CtbEdge*> EdgesOf(std::initializer_list<CtbFace*> faces) {
  std::set<CtbEdge*> out;
  for (CtbFace* f : faces) {
    CtbCollection<CtbEdge*> loop;
    f->CollectEdges(loop);
    out.insert(loop.begin(), loop.end());
  }
  return out;
}

int FlaggedFaceCount(const CtbTopoMesh& mesh) {
  int count = 0;
  for (const CtbFace* f : mesh.Faces()) count += f->flagA != 0 ? 1 : 0;
  return count;
}

TEST_F(MeshTest, ListsOfTouchedElementsHoldEachOnceInMeshOrder) {
  Scene s;
  BuildGrid(s, 3, 1);
  s.mesh.SetFaceFlagA(0, 1);
  s.mesh.SetFaceFlagA(1, 1);
  const std::vector<CtbVertex*> expected = InMeshOrder(s.mesh.Vertices(), VerticesOf({s.f[0], s.f[1]}));
  ASSERT_EQ(expected.size(), 6u);

  CtbCollection<CtbVertex*> vertices;
  vertices.Append(nullptr);  // appended to, not emptied
  s.mesh.CollectVerticesOfFlaggedFaces(vertices);
  ASSERT_EQ(vertices.Count(), 7);
  EXPECT_EQ(vertices.GetAt(0), nullptr);
  EXPECT_EQ(std::vector<CtbVertex*>(vertices.begin() + 1, vertices.end()), expected);

  // The given faces in reverse order give the same list.
  const auto faces = Collect({s.f[1], s.f[0]});
  CtbCollection<CtbVertex*> ofFaces;
  s.mesh.CollectVerticesOfFaces(faces, ofFaces);
  EXPECT_EQ(Elements(ofFaces), expected);

  CtbCollection<int> indices;
  s.mesh.CollectVertexIndicesOfFlaggedFaces(indices);
  ASSERT_EQ(indices.Count(), 6);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(s.mesh.GetVertex(indices.GetAt(k)), expected[static_cast<size_t>(k)]);

  const std::vector<CtbEdge*> edges = InMeshOrder(s.mesh.Edges(), EdgesOf({s.f[0], s.f[1]}));
  ASSERT_EQ(edges.size(), 7u);
  CtbCollection<CtbEdge*> ofFaceEdges, ofFlagged;
  s.mesh.CollectEdgesOfFaces(faces, ofFaceEdges);
  s.mesh.CollectEdgesOfFlaggedFaces(ofFlagged);
  EXPECT_EQ(Elements(ofFaceEdges), edges);
  EXPECT_EQ(Elements(ofFlagged), edges);

  // Edges: the two shared rungs' ends, four vertices.
  s.mesh.ClearFlagsA();
  const auto rungs = Collect({s.Edge(s.At(2, 0), s.At(2, 1)), s.Edge(s.At(1, 0), s.At(1, 1))});
  for (CtbEdge* e : rungs) s.mesh.SetEdgeFlagA(s.mesh.IndexOfEdge(e), 1);
  const std::vector<CtbVertex*> ends =
      InMeshOrder(s.mesh.Vertices(), std::set<CtbVertex*>{s.At(1, 0), s.At(1, 1), s.At(2, 0), s.At(2, 1)});
  CtbCollection<CtbVertex*> ofEdges, ofFlaggedEdges;
  CtbCollection<int> ofFlaggedEdgeIndices;
  s.mesh.CollectVerticesOfEdges(rungs, ofEdges);
  s.mesh.CollectVerticesOfFlaggedEdges(ofFlaggedEdges);
  s.mesh.CollectVertexIndicesOfFlaggedEdges(ofFlaggedEdgeIndices);
  EXPECT_EQ(Elements(ofEdges), ends);
  EXPECT_EQ(Elements(ofFlaggedEdges), ends);
  ASSERT_EQ(ofFlaggedEdgeIndices.Count(), 4);
  EXPECT_EQ(s.mesh.GetVertex(ofFlaggedEdgeIndices.GetAt(3)), ends[3]);
}

TEST_F(MeshTest, GrowAndShrinkWorkOnTheSelectionBorder) {
  Scene s;
  BuildGrid(s, 3, 3);
  s.mesh.SetFaceFlagA(4, 1);  // the centre
  CtbCollection<CtbFace*> border;
  s.mesh.CollectSelectionBorderFaces(border);
  EXPECT_EQ(Elements(border), std::vector<CtbFace*>{s.f[4]});
  s.mesh.GrowFaceSelection();  // neighbours across edges only: a plus
  EXPECT_EQ(FlaggedFaceCount(s.mesh), 5);
  for (int k : {1, 3, 5, 7}) EXPECT_EQ(s.f[static_cast<size_t>(k)]->flagA, 1) << k;
  s.mesh.ShrinkFaceSelection();  // the arms are the border; the centre stays
  EXPECT_EQ(FlaggedFaceCount(s.mesh), 1);
  EXPECT_EQ(s.f[4]->flagA, 1);

  // A fully selected closed mesh has no border.
  CtbTopoMesh cube;
  std::vector<CtbVertex*> corners;
  BuildCube(cube, corners);
  for (int k = 0; k < 6; ++k) cube.SetFaceFlagA(k, 1);
  cube.ShrinkFaceSelection();
  EXPECT_EQ(FlaggedFaceCount(cube), 6);
  // One selected face of an open strip is all border.
  Scene strip;
  BuildGrid(strip, 2, 1);
  strip.mesh.SetFaceFlagA(0, 1);
  strip.mesh.ShrinkFaceSelection();
  EXPECT_EQ(FlaggedFaceCount(strip.mesh), 0);
}

TEST_F(MeshTest, AverageNormalsOfFacesEdgesAndVertices) {
  CtbTopoMesh cube;
  std::vector<CtbVertex*> c;
  BuildCube(cube, c);
  const double r2 = 1 / std::sqrt(2.0), r3 = 1 / std::sqrt(3.0);
  // Faces: top (+z) and the side at y = 0 (-y).
  cube.GetFace(1)->flagA = 1;
  cube.GetFace(2)->flagA = 1;
  CtbVect3<double> n;
  EXPECT_EQ(cube.AverageNormalOfFlaggedFaces(n), 2);
  EXPECT_EQ(Point(n), Point({0, -r2, r2}));
  // The edge between those two faces.
  cube.ClearFlagsA();
  cube.FindEdge(c[4], c[5])->flagA = 1;
  EXPECT_EQ(cube.AverageNormalOfFlaggedEdges(n), 2);
  EXPECT_EQ(Point(n), Point({0, -r2, r2}));
  // The corner (1, 1, 1): its three faces.
  cube.ClearFlagsA();
  c[6]->flagA = 1;
  EXPECT_EQ(cube.AverageNormalOfFlaggedVertices(n), 3);
  EXPECT_EQ(Point(n), Point({r3, r3, r3}));
  // Opposite faces cancel: no direction rather than not-a-numbers.
  cube.ClearFlagsA();
  cube.GetFace(0)->flagA = 1;
  cube.GetFace(1)->flagA = 1;
  EXPECT_EQ(cube.AverageNormalOfFlaggedFaces(n), 2);
  EXPECT_EQ(Point(n), "(0 0 0)");
  cube.ClearFlagsA();
  EXPECT_EQ(cube.AverageNormalOfFlaggedFaces(n), 0);
  EXPECT_EQ(Point(n), "(0 0 0)");
}

TEST_F(MeshTest, TotalAreaIsComputedOnceAndKept) {
  Scene s;
  BuildTriangles(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  EXPECT_DOUBLE_EQ(s.mesh.GetTotalArea(), 1);
  CtbVertex* far = s.mesh.Vertices().GetAt(0);
  far->x = -5;  // nothing refreshes the cached total
  EXPECT_DOUBLE_EQ(s.mesh.GetTotalArea(), 1);
}

TEST_F(MeshTest, FacesFacingLikeAndConesOfNormals) {
  CtbTopoMesh cube;
  std::vector<CtbVertex*> c;
  BuildCube(cube, c);
  CtbFace* top = cube.GetFace(1);
  struct Row {
    double tolerance;
    int count;
  };
  // Strict tests: tolerance 0 takes not even the face itself; just above 1 takes the sides too.
  for (const Row& row : {Row{0, 0}, Row{0.5, 1}, Row{1.0001, 5}, Row{2.5, 6}}) {
    CtbCollection<CtbFace*> out;
    cube.CollectFacesFacingLike(top, row.tolerance, out);
    EXPECT_EQ(out.Count(), row.count) << row.tolerance;
  }

  // Triangles whose normals lean 45 and 46 degrees from +z.
  Scene s;
  const double t45 = std::tan(45 * M_PI / 180), t46 = std::tan(46 * M_PI / 180);
  BuildTriangles(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {10, 0, 0}, {11, 0, t45}, {10, 1, 0}, {20, 0, 0}, {21, 0, t46},
                     {20, 1, 0}},
                 {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
  EXPECT_TRUE(AllFacesWithinAngle(s.f[0], Collect({s.f[0], s.f[1]}), 90.0001));
  EXPECT_FALSE(AllFacesWithinAngle(s.f[0], Collect({s.f[1], s.f[2]}), 90));
  EXPECT_TRUE(AllFacesWithinAngle(s.f[0], CtbCollection<CtbFace*>(), 1));
}

TEST_F(MeshTest, DiscRegionHoldsTheFacesWithinTheShareOfTheArea) {
  Scene s;
  BuildGrid(s, 9, 9);
  CtbFace* seed = s.f[4 * 9 + 4];
  CtbCollection<CtbFace*> out;
  out.Append(s.f[0]);  // emptied first
  s.mesh.SelectDiscRegion(seed, 0, 0, out);
  EXPECT_EQ(Elements(out), std::vector<CtbFace*>{seed});

  // 81 * 10% / pi gives a radius of 1.61 around (4.5, 4.5): the seed and its four edge neighbours
  // (farthest corner 1.58); the seed is listed twice.
  s.mesh.SelectDiscRegion(seed, 10, 0, out);
  ASSERT_EQ(out.Count(), 6);
  EXPECT_EQ(out.GetAt(0), seed);
  EXPECT_EQ(out.GetAt(1), seed);
  const std::set<CtbFace*> rest(out.begin() + 2, out.end());
  EXPECT_EQ(rest, (std::set<CtbFace*>{s.f[3 * 9 + 4], s.f[5 * 9 + 4], s.f[4 * 9 + 3], s.f[4 * 9 + 5]}));
  s.mesh.SelectDiscRegion(seed, 10, 5, out);  // a flat grid is within any cone
  EXPECT_EQ(out.Count(), 6);

  // On the unit cube every corner is within the radius of all the area around the top's centre; the
  // sides fall outside a cone of 10 degrees, which leaves the seed alone.
  CtbTopoMesh cube;
  std::vector<CtbVertex*> c;
  BuildCube(cube, c);
  cube.SelectDiscRegion(cube.GetFace(1), 100, 0, out);
  EXPECT_EQ(out.Count(), 7);
  cube.SelectDiscRegion(cube.GetFace(1), 100, 10, out);
  EXPECT_EQ(Elements(out), std::vector<CtbFace*>{cube.GetFace(1)});
}

TEST_F(MeshTest, SmoothRegionStopsAtTurnedFacesAndErodesThinParts) {
  // A 4 x 4 grid whose middle vertex is raised: its four faces lean away and stop the flood.
  Scene s;
  BuildGrid(s, 4, 4);
  s.At(2, 2)->z = 1;
  CtbCollection<CtbFace*> out;
  s.mesh.SelectSmoothRegion(s.f[0], 0.01, out);
  const std::set<CtbFace*> inner{s.f[5], s.f[6], s.f[9], s.f[10]};
  std::vector<CtbFace*> expected;
  for (CtbFace* f : s.mesh.Faces()) {
    if (inner.count(f) == 0) expected.push_back(f);
  }
  EXPECT_EQ(Elements(out), expected);  // once: no dilation pass added a face

  // A single face whose neighbours all turn away erodes completely.
  CtbTopoMesh cube;
  std::vector<CtbVertex*> c;
  BuildCube(cube, c);
  CtbCollection<CtbFace*> lone;
  cube.SelectSmoothRegion(cube.GetFace(1), 0.5, lone);
  EXPECT_EQ(lone.Count(), 0);
  // Tolerance 0 lets not even the seed in.
  s.mesh.SelectSmoothRegion(s.f[0], 0, lone);
  EXPECT_EQ(lone.Count(), 0);
}

TEST_F(MeshTest, SmoothRegionDilationTakesInFacesMostlySurrounded) {
  // Two flat quads and a flap folded down from the second: the flood stops at the flap, but its only
  // neighbour is in the region, so the first dilation pass takes it in and a second pass lists the
  // region again.
  Scene s;
  BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0.5, -3}},
             {{0, 1, 4, 3}, {1, 2, 5, 4}, {5, 2, 6}});
  CtbCollection<CtbFace*> out;
  s.mesh.SelectSmoothRegion(s.f[0], 0.01, out);
  EXPECT_EQ(Elements(out), (std::vector<CtbFace*>{s.f[0], s.f[1], s.f[2], s.f[0], s.f[1], s.f[2]}));
}

TEST_F(MeshTest, FilterKeepsFacesMostlySurroundedByTheRegion) {
  Scene s;
  BuildGrid(s, 3, 3);
  CtbCollection<CtbFace*> region;
  for (CtbFace* f : s.f) region.Append(f);
  // Corner quads have two neighbours inside (three needed); edge quads three; the centre four.
  EXPECT_TRUE(FilterRegionByNeighbours(s.f[4], region));
  EXPECT_EQ(Elements(region), (std::vector<CtbFace*>{s.f[4], s.f[1], s.f[3], s.f[4], s.f[5], s.f[7]}));
  // The seed alone is no member with neighbours inside, yet it heads the list: no fewer faces.
  CtbCollection<CtbFace*> middle = Collect({s.f[4]});
  EXPECT_FALSE(FilterRegionByNeighbours(s.f[4], middle));
  EXPECT_EQ(Elements(middle), std::vector<CtbFace*>{s.f[4]});
}

// The smooth region as plain sweeps: the flood, then up to 100 passes of erosion over the whole
// region list and up to 100 of dilation over every face of the mesh, each pass listing the region.
std::vector<CtbFace*> SmoothRegionBySweeps(CtbTopoMesh& mesh, CtbFace* seed, double tolerance) {
  const auto unit = [](const CtbFace* f) {
    CtbVect3<double> n;
    f->ComputeNormal(n);
    const double length = std::sqrt(n.Dot(n));
    return length > 0 ? n / length : n;
  };
  const auto inside = [](const CtbFace* f, int32_t stamp, int& total) {
    CtbCollection<CtbFace*> around;
    f->CollectNeighbourFaces(around);
    total = around.Count();
    int count = 0;
    for (const CtbFace* n : around) count += n->mark == stamp ? 1 : 0;
    return count;
  };
  const CtbVect3<double> n = unit(seed);
  const int32_t flood = ++mesh.visitStamp;
  std::vector<CtbFace*> region;
  std::vector<CtbFace*> stack;
  // Depth first in neighbour order: a face's neighbours are visited in turn, each fully before the next.
  std::function<void(CtbFace*)> visit = [&](CtbFace* f) {
    if (f->mark == flood) return;
    f->mark = flood;
    if (!(unit(f).Dot(n) > 1 - tolerance)) return;
    region.push_back(f);
    CtbCollection<CtbFace*> around;
    f->CollectNeighbourFaces(around);
    for (CtbFace* g : around) visit(g);
  };
  visit(seed);
  const int32_t in = ++mesh.visitStamp;
  for (CtbFace* f : region) f->mark = in;
  bool changed = true;
  for (int pass = 0; pass < 100 && changed; ++pass) {
    changed = false;
    for (CtbFace* f : region) {
      int total = 0;
      if (inside(f, in, total) * 3 < total) {
        f->mark = in - 1;
        changed = true;
      }
    }
  }
  std::vector<CtbFace*> out;
  changed = true;
  for (int pass = 0; pass < 100 && changed; ++pass) {
    changed = false;
    for (CtbFace* f : mesh.Faces()) {
      int total = 0;
      if (f->mark == in) {
        out.push_back(f);
      } else if (inside(f, in, total) * 2 > total) {
        f->mark = in;
        out.push_back(f);
        changed = true;
      }
    }
  }
  return out;
}

// Grids with raised corners, faces made in shuffled order and some left out: the region, the passes'
// listing and every face's mark come out as the plain sweeps give them.
TEST_F(MeshTest, SmoothRegionMatchesPlainSweeps) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 60; ++trial) {
    const int nx = 3 + static_cast<int>(random() % 14);
    const int ny = 3 + static_cast<int>(random() % 14);
    const unsigned raiseOneIn = 3 + random() % 12;
    CtbTopoMesh meshes[2];
    std::vector<std::array<int, 2>> cells;
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        if (random() % 10 != 0) cells.push_back({i, j});
      }
    }
    std::shuffle(cells.begin(), cells.end(), random);
    std::vector<double> heights;
    for (int k = 0; k < (nx + 1) * (ny + 1); ++k) heights.push_back(random() % raiseOneIn == 0 ? 0.5 : 0);
    for (CtbTopoMesh& mesh : meshes) {
      std::vector<CtbVertex*> v;
      for (int k = 0; k < (nx + 1) * (ny + 1); ++k) v.push_back(new CtbVertex(k % (nx + 1), k / (nx + 1), heights[k]));
      CtbTopoMeshCreator creator(&mesh);
      for (const auto& [i, j] : cells) {
        CtbCollection<CtbVertex*> loop;
        for (int k : {j * (nx + 1) + i, j * (nx + 1) + i + 1, (j + 1) * (nx + 1) + i + 1, (j + 1) * (nx + 1) + i}) {
          loop.Append(v[static_cast<std::size_t>(k)]);
        }
        creator.MakeFace(loop);
      }
      ReleaseUnattached(v);
    }
    const int seed = static_cast<int>(random() % static_cast<unsigned>(meshes[0].GetFaceCount()));
    const double tolerance = trial % 5 == 0 ? 0.3 : 0.01;
    CtbCollection<CtbFace*> out;
    meshes[0].SelectSmoothRegion(meshes[0].GetFace(seed), tolerance, out);
    const std::vector<CtbFace*> expected = SmoothRegionBySweeps(meshes[1], meshes[1].GetFace(seed), tolerance);
    std::vector<int> got, want, gotMarks, wantMarks;
    for (CtbFace* f : out) got.push_back(meshes[0].IndexOfFace(f));
    for (CtbFace* f : expected) want.push_back(meshes[1].IndexOfFace(f));
    for (const CtbFace* f : meshes[0].Faces()) gotMarks.push_back(f->mark);
    for (const CtbFace* f : meshes[1].Faces()) wantMarks.push_back(f->mark);
    EXPECT_EQ(got, want) << "trial " << trial;
    EXPECT_EQ(gotMarks, wantMarks) << "trial " << trial;
  }
}

// A flat block with a flat strip running out of it between faces turned away: the strip's far end
// erodes first and the erosion walks back up the strip one face a pass (the region lists the strip
// outward), so the 100 passes stop it short of the block.
TEST_F(MeshTest, SmoothRegionErosionStopsAfterItsLastPass) {
  const int length = 130;
  const int nx = 6 + length + 2;
  const int ny = 7;
  Scene s;
  BuildGrid(s, nx, ny, false);
  // Raise every vertex right of the block (columns 0 to 5) except those of the strip (rows 3 and 4,
  // up to column 6 + length).
  for (int j = 0; j <= ny; ++j) {
    for (int i = 6; i <= nx; ++i) {
      if (j == 3 || j == 4) {
        if (i <= 6 + length) continue;
      }
      s.At(i, j)->z = 1 + (i % 2) * 0.5;
    }
  }
  CtbCollection<CtbFace*> out;
  s.mesh.SelectSmoothRegion(s.f[0], 0.01, out);
  const std::vector<CtbFace*> expected = SmoothRegionBySweeps(s.mesh, s.f[0], 0.01);
  EXPECT_EQ(Elements(out), expected);
  // The strip's faces in row 3, from column 6 on: the first ones stay, the last 100 are gone.
  int stripLeft = 0;
  for (CtbFace* f : out) {
    CtbVect3<double> centre;
    f->GetCentroid(centre);
    stripLeft += centre.y == 3.5 && centre.x > 6 ? 1 : 0;
  }
  EXPECT_GT(stripLeft, 0);
  EXPECT_LT(stripLeft, length);
}

}  // namespace
}  // namespace mesh_test
