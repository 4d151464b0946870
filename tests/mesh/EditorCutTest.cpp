// Cutting the mesh open along chains of edges and around sets of faces.
#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "mesh/MeshQueries.h"
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

CtbVertex* VertexNear(CtbTopoMesh& mesh, double x, double y) {
  for (CtbVertex* v : mesh.Vertices()) {
    if (std::fabs(v->x - x) < 1e-6 && std::fabs(v->y - y) < 1e-6) return v;
  }
  return nullptr;
}

bool JoinedNear(CtbTopoMesh& mesh, double x0, double y0, double x1, double y1) {
  CtbVertex* a = VertexNear(mesh, x0, y0);
  CtbVertex* b = VertexNear(mesh, x1, y1);
  return a != nullptr && b != nullptr && mesh.FindEdge(a, b) != nullptr;
}

// The edges of the square loop round the block of cells [i0, i1] x [j0, j1] of the grid.
CtbCollection<CtbEdge*> LoopAround(Scene& s, int i0, int j0, int i1, int j1) {
  CtbCollection<CtbEdge*> loop;
  for (int i = i0; i < i1; ++i) loop.Append(s.Edge(s.At(i, j0), s.At(i + 1, j0)));
  for (int j = j0; j < j1; ++j) loop.Append(s.Edge(s.At(i1, j), s.At(i1, j + 1)));
  for (int i = i1; i > i0; --i) loop.Append(s.Edge(s.At(i, j1), s.At(i - 1, j1)));
  for (int j = j1; j > j0; --j) loop.Append(s.Edge(s.At(i0, j), s.At(i0, j - 1)));
  return loop;
}

// A loop round the 2 by 2 block in the middle of a 4 by 4 grid, cut with the fraction 0.1: the loop
// goes, both sides keep their faces, and the block is an island.
void CheckBlockCutFree(Scene& s) {
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      if (i == 2 && j == 2) continue;
      EXPECT_EQ(VertexNear(s.mesh, i, j), nullptr) << i << " " << j;
    }
  }
  const double p = 0.1;
  // Sides: along the spokes on both sides of a loop vertex.
  EXPECT_NE(VertexNear(s.mesh, 2, 1 + p), nullptr);
  EXPECT_NE(VertexNear(s.mesh, 2, 1 - p), nullptr);
  // Corners: outside along the sum of the two spokes, inside between the loop edges' perpendiculars.
  EXPECT_NE(VertexNear(s.mesh, 1 - p * std::sqrt(0.5), 1 - p * std::sqrt(0.5)), nullptr);
  EXPECT_NE(VertexNear(s.mesh, 1 + p / 2, 1 + p / 2), nullptr);
  EXPECT_TRUE(JoinedNear(s.mesh, 2, 1 + p, 1 + p / 2, 1 + p / 2));
  EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
}

// A chain winding through a grid of n by n cells from its left side: along the grid lines 1, 3, 5 ...,
// turning one column short of the sides, the last line running out to a side.
CtbCollection<CtbEdge*> WindingChain(Scene& s, int n) {
  std::vector<int> lines;
  for (int j = 1; j < n; j += 2) lines.push_back(j);
  CtbCollection<CtbEdge*> chain;
  const auto join = [&](int i0, int j0, int i1, int j1) { chain.Append(s.Edge(s.At(i0, j0), s.At(i1, j1))); };
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int j = lines[k];
    const bool last = k + 1 == lines.size();
    const bool rightwards = k % 2 == 0;
    const int turn = rightwards ? n - 1 : 1;
    if (rightwards) {
      for (int i = k == 0 ? 0 : 1; i < (last ? n : turn); ++i) join(i, j, i + 1, j);
    } else {
      for (int i = n - 1; i > (last ? 0 : 1); --i) join(i, j, i - 1, j);
    }
    if (!last) {
      join(turn, j, turn, j + 1);
      join(turn, j + 1, turn, j + 2);
    }
  }
  return chain;
}

std::vector<EditorScenario> CutRows() {
  return {
      {"OneEdgeAcrossAStrip", [](Scene& s) { BuildGrid(s, 2, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 0), s.At(1, 1))});
         return e.CutAlongEdges(chain, 0.1);
       },
       kMeshEditDone, 8, 8, 2,
       [](Scene& s) {
         EXPECT_TRUE(JoinedNear(s.mesh, 0.9, 0, 0.9, 1));
         EXPECT_TRUE(JoinedNear(s.mesh, 1.1, 0, 1.1, 1));
         EXPECT_EQ(EulerCharacteristic(s.mesh), 2);
       }},
      {"TwoEdgeChainAcrossAGrid", [](Scene& s) { BuildGrid(s, 2, 2); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 0), s.At(1, 1)), s.Edge(s.At(1, 1), s.At(1, 2))});
         return e.CutAlongEdges(chain, 0.1);
       },
       kMeshEditDone, 12, 14, 4,
       [](Scene& s) {
         for (double x : {0.9, 1.1}) {
           EXPECT_TRUE(JoinedNear(s.mesh, x, 0, x, 1)) << x;
           EXPECT_TRUE(JoinedNear(s.mesh, x, 1, x, 2)) << x;
         }
         EXPECT_EQ(EulerCharacteristic(s.mesh), 2);
       }},
      {"TwoEdgeChainListedTheOtherWay", [](Scene& s) { BuildGrid(s, 2, 2); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 1), s.At(1, 2)), s.Edge(s.At(1, 0), s.At(1, 1))});
         return e.CutAlongEdges(chain, 0.1);
       },
       kMeshEditDone, 12, 14, 4,
       [](Scene& s) {
         for (double x : {0.9, 1.1}) {
           EXPECT_TRUE(JoinedNear(s.mesh, x, 0, x, 1)) << x;
           EXPECT_TRUE(JoinedNear(s.mesh, x, 1, x, 2)) << x;
         }
       }},
      {"ClosedLoopRoundABlock", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto loop = LoopAround(s, 1, 1, 3, 3);
         return e.CutAlongEdges(loop, 0.1);
       },
       kMeshEditDone, 33, 48, 16, CheckBlockCutFree},
      {"OnlyTheFirstOfTwoLoopsIsCut", [](Scene& s) { BuildGrid(s, 5, 5); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto loops = LoopAround(s, 1, 1, 2, 2);
         auto second = LoopAround(s, 3, 3, 4, 4);
         for (CtbEdge* edge : second) loops.Append(edge);
         return e.CutAlongEdges(loops, 0.1);
       },
       kMeshEditDone, 40, 64, 25,
       [](Scene& s) {
         EXPECT_EQ(VertexNear(s.mesh, 1, 1), nullptr);
         EXPECT_NE(VertexNear(s.mesh, 3, 3), nullptr);
         EXPECT_NE(VertexNear(s.mesh, 1.05, 1.05), nullptr);
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"BranchingChainRefused",
       [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 2), s.At(2, 2)), s.Edge(s.At(2, 2), s.At(3, 2)),
                               s.Edge(s.At(3, 2), s.At(4, 2)), s.Edge(s.At(2, 2), s.At(2, 3))});
         return e.CutAlongEdges(chain, 0.1);
       },
       kMeshEditBadArgument, 25, 40, 16, nullptr},
      {"TwoSeparateChainsRefused", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 0), s.At(1, 1)), s.Edge(s.At(1, 1), s.At(1, 2)),
                               s.Edge(s.At(3, 0), s.At(3, 1)), s.Edge(s.At(3, 1), s.At(3, 2))});
         return e.CutAlongEdges(chain, 0.1);
       },
       kMeshEditBadArgument, 25, 40, 16, nullptr},
      {"ThreeEdgesMeetingAtAVertexRefused", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 2), s.At(2, 2)), s.Edge(s.At(2, 2), s.At(3, 2)),
                               s.Edge(s.At(2, 2), s.At(2, 3))});
         return e.CutAlongEdges(chain, 0.1);
       },
       kMeshEditBadArgument, 25, 40, 16, nullptr},
      {"LoneEdgeBesideAChainRefused", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 0), s.At(1, 1)), s.Edge(s.At(1, 1), s.At(1, 2)),
                               s.Edge(s.At(1, 2), s.At(1, 3)), s.Edge(s.At(3, 3), s.At(3, 4))});
         return e.CutAlongEdges(chain, 0.1);
       },
       kMeshEditBadArgument, 25, 40, 16, nullptr},
      {"ChainWithOneEndInsideRefused", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 0), s.At(1, 1)), s.Edge(s.At(1, 1), s.At(1, 2))});
         return e.CutAlongEdges(chain, 0.1);
       },
       kMeshEditBoundaryEdge, 25, 40, 16, nullptr},
      {"LoopTouchingTheBoundaryRefused", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         CtbCollection<CtbEdge*> loop;
         loop.Append(s.Edge(s.At(1, 0), s.At(1, 1)));
         loop.Append(s.Edge(s.At(1, 1), s.At(2, 1)));
         loop.Append(s.Edge(s.At(2, 1), s.At(2, 0)));
         loop.Append(s.Edge(s.At(2, 0), s.At(1, 0)));
         return e.CutAlongEdges(loop, 0.1);
       },
       kMeshEditBoundaryEdge, 25, 40, 16, nullptr},
      {"FacesCutFree", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[5], s.f[6], s.f[9], s.f[10]});
         return e.CutAroundFaces(faces);
       },
       kMeshEditDone, 33, 48, 16, CheckBlockCutFree},
      {"BoundaryFaceRefused", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[1], s.f[5]});
         return e.CutAroundFaces(faces);
       },
       kMeshEditBadArgument, 25, 40, 16, nullptr},
      {"FacesMeetingAtACornerRefused", [](Scene& s) { BuildGrid(s, 4, 4); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[5], s.f[10]});
         return e.CutAroundFaces(faces);
       },
       kMeshEditNotConnected, 25, 40, 16, nullptr},
  };
}

class CutTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(CutTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, CutTable, testing::ValuesIn(CutRows()), RowName);

// A chain with turns, short and long (the long one holds a thousand edges): the grid falls into two
// pieces, each chain vertex goes and every other grid vertex stays, and the faces keep their number.
TEST_F(MeshTest, ChainsWindingThroughAGridCutItInTwo) {
  for (const int n : {6, 46}) {
    SCOPED_TRACE(n);
    Scene s;
    BuildGrid(s, n, n);
    CtbCollection<CtbEdge*> chain = WindingChain(s, n);
    std::vector<std::pair<int, int>> onChain;
    for (CtbEdge* e : chain) {
      for (const CtbVertex* v : {e->halfEdge->vertex, e->halfEdge->twin->vertex}) {
        onChain.emplace_back(static_cast<int>(v->x), static_cast<int>(v->y));
      }
    }
    CtbTopoMeshEditor editor(&s.mesh);
    ASSERT_EQ(editor.CutAlongEdges(chain, 0.1), kMeshEditDone);
    EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
    EXPECT_EQ(LeftMarked(s.mesh), "");
    EXPECT_EQ(s.mesh.GetFaceCount(), n * n);
    EXPECT_EQ(EulerCharacteristic(s.mesh), 2);
    std::vector<std::vector<int>> gridVertexAt(static_cast<std::size_t>(n + 1), std::vector<int>(static_cast<std::size_t>(n + 1), 0));
    for (const CtbVertex* v : s.mesh.Vertices()) {
      if (v->x == std::floor(v->x) && v->y == std::floor(v->y)) {
        ++gridVertexAt[static_cast<std::size_t>(v->x)][static_cast<std::size_t>(v->y)];
      }
    }
    for (const auto& [i, j] : onChain) gridVertexAt[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] -= 1000;
    int missing = 0, doubled = 0, leftOnChain = 0;
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= n; ++j) {
        const int count = gridVertexAt[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        leftOnChain += count < 0 && count % 1000 != 0 ? 1 : 0;
        missing += count == 0 ? 1 : 0;
        doubled += count > 1 ? 1 : 0;
      }
    }
    EXPECT_EQ(leftOnChain, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(doubled, 0);
    if (n == 6) {
      EXPECT_EQ(s.mesh.GetVertexCount(), 68);
      EXPECT_EQ(s.mesh.GetEdgeCount(), 102);
    }
  }
}

// Cuts across faces of different materials. Each row cuts a grid whose cells carry materials by a rule;
// the cut must come out as on the same grid with one material, and every face left must carry the
// material of the cell it lies in (the cell holding the average of its corners).
struct MaterialCutRow {
  std::string name;
  int nx, ny;
  std::function<int(int, int)> material;
  std::function<int(Scene&, CtbTopoMeshEditor&)> operate;
};

void PrintTo(const MaterialCutRow& row, std::ostream* os) { *os << row.name; }

std::string WithoutMaterials(const std::string& dump) {
  return std::regex_replace(dump, std::regex(" m[ 0-9-]* a"), " a");
}

void BuildGridWithMaterials(Scene& s, const MaterialCutRow& row, bool oneMaterial) {
  BuildGrid(s, row.nx, row.ny);
  for (int j = 0; j < row.ny; ++j) {
    for (int i = 0; i < row.nx; ++i) {
      s.f[static_cast<std::size_t>(j * row.nx + i)]->SetMaterial(oneMaterial ? 1 : row.material(i, j));
    }
  }
}

std::vector<MaterialCutRow> MaterialCutRows() {
  const auto byColumn = [](int i, int) { return i < 1 ? 1 : 2; };
  const auto byRow = [](int, int j) { return j < 1 ? 1 : 2; };
  const auto checker = [](int i, int j) { return 1 + (i + j) % 2; };
  const auto threeWay = [](int i, int j) { return 1 + (i + 2 * j) % 3; };
  return {
      {"TwoEdgeChainAcrossTwoMaterials", 2, 2, byRow,
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 0), s.At(1, 1)), s.Edge(s.At(1, 1), s.At(1, 2))});
         return e.CutAlongEdges(chain, 0.1);
       }},
      {"TwoEdgeChainAlongAMaterialBorder", 2, 2, byColumn,
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 0), s.At(1, 1)), s.Edge(s.At(1, 1), s.At(1, 2))});
         return e.CutAlongEdges(chain, 0.1);
       }},
      {"OneEdgeBetweenTwoMaterials", 2, 1, byColumn,
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(1, 0), s.At(1, 1))});
         return e.CutAlongEdges(chain, 0.1);
       }},
      {"ChainAcrossACheckerboard", 4, 4, checker,
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = Collect({s.Edge(s.At(2, 0), s.At(2, 1)), s.Edge(s.At(2, 1), s.At(2, 2)),
                               s.Edge(s.At(2, 2), s.At(3, 2)), s.Edge(s.At(3, 2), s.At(3, 3)),
                               s.Edge(s.At(3, 3), s.At(3, 4))});
         return e.CutAlongEdges(chain, 0.1);
       }},
      {"LoopRoundABlockOfACheckerboard", 4, 4, checker,
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto loop = LoopAround(s, 1, 1, 3, 3);
         return e.CutAlongEdges(loop, 0.1);
       }},
      {"FacesOfThreeMaterialsCutFree", 5, 5, threeWay,
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[6], s.f[7], s.f[8], s.f[11], s.f[12], s.f[13], s.f[16]});
         return e.CutAroundFaces(faces);
       }},
      {"WindingChainThroughThreeMaterials", 6, 6, threeWay,
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto chain = WindingChain(s, 6);
         return e.CutAlongEdges(chain, 0.1);
       }},
  };
}

class MaterialCutTable : public MeshTest, public testing::WithParamInterface<MaterialCutRow> {};

TEST_P(MaterialCutTable, CutAsOnOneMaterialAndFacesKeepTheirMaterials) {
  const MaterialCutRow& row = GetParam();
  Scene plain;
  BuildGridWithMaterials(plain, row, true);
  CtbTopoMeshEditor plainEditor(&plain.mesh);
  ASSERT_EQ(row.operate(plain, plainEditor), kMeshEditDone);

  Scene s;
  BuildGridWithMaterials(s, row, false);
  CtbTopoMeshEditor editor(&s.mesh);
  ASSERT_EQ(row.operate(s, editor), kMeshEditDone);
  EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
  EXPECT_EQ(LeftMarked(s.mesh), "");
  EXPECT_EQ(WithoutMaterials(Dump(s.mesh)), WithoutMaterials(Dump(plain.mesh)));
  for (const CtbFace* f : s.mesh.Faces()) {
    CtbVect3<double> sum;
    for (const CtbHalfEdge* h : LoopOf(f)) sum = sum + h->vertex->Position();
    const CtbVect3<double> middle = sum * (1.0 / f->vertexCount);
    const int i = static_cast<int>(std::floor(middle.x));
    const int j = static_cast<int>(std::floor(middle.y));
    const CtbCollection<int> ids = f->GetMaterialIds();
    ASSERT_EQ(ids.Count(), 1) << Point(middle);
    EXPECT_EQ(ids.GetAt(0), row.material(i, j)) << Point(middle);
  }
}

INSTANTIATE_TEST_SUITE_P(Editor, MaterialCutTable, testing::ValuesIn(MaterialCutRows()),
                         [](const testing::TestParamInfo<MaterialCutRow>& info) { return info.param.name; });

// A single edge from boundary to boundary with three faces of different materials on one side: each
// side becomes one face, as with one material, and takes the material of the face beside the edge.
TEST_F(MeshTest, ASingleEdgeCutKeepsTheMaterialsOfTheFacesBesideIt) {
  const auto build = [](Scene& s) {
    // v0 (0 0) - v1 (0 2) is the edge; on its left three triangles round m, on its right one quad.
    BuildFaces(s, {{0, 0, 0}, {0, 2, 0}, {-1, 0, 0}, {-1, 1, 0}, {-1, 2, 0}, {1, 0, 0}, {1, 2, 0}},
               {{0, 3, 2}, {0, 1, 3}, {1, 4, 3}, {0, 5, 6, 1}});
  };
  Scene plain;
  build(plain);
  for (CtbFace* f : plain.f) f->SetMaterial(1);
  Scene s;
  build(s);
  for (std::size_t i = 0; i < s.f.size(); ++i) s.f[i]->SetMaterial(static_cast<int>(i) + 1);
  for (Scene* scene : {&plain, &s}) {
    auto chain = Collect({scene->Edge(0, 1)});
    CtbTopoMeshEditor editor(&scene->mesh);
    ASSERT_EQ(editor.CutAlongEdges(chain, 0.1), kMeshEditDone);
    EXPECT_EQ(CheckMeshInvariants(scene->mesh), "");
    EXPECT_EQ(LeftMarked(scene->mesh), "");
  }
  EXPECT_EQ(WithoutMaterials(Dump(s.mesh)), WithoutMaterials(Dump(plain.mesh)));
  ASSERT_EQ(s.mesh.GetFaceCount(), 2);
  for (const CtbFace* f : s.mesh.Faces()) {
    CtbVect3<double> centre;
    f->GetCentroid(centre);
    const CtbCollection<int> ids = f->GetMaterialIds();
    ASSERT_EQ(ids.Count(), 1);
    EXPECT_EQ(ids.GetAt(0), centre.x < 0 ? 2 : 4) << Point(centre);
  }
}

// The shape checks on a long list: a branch, or a closed loop apart from the chain, refuses the cut,
// and nothing changes.
TEST_F(MeshTest, LongChainsWithABranchOrALoopApartAreRefused) {
  const int n = 70;
  for (const bool branch : {true, false}) {
    SCOPED_TRACE(branch);
    Scene s;
    // The chain winds through the lower n rows of cells; the rows above are free of it.
    BuildGrid(s, n, n + 4);
    CtbCollection<CtbEdge*> chain = WindingChain(s, n);
    if (branch) {
      chain.Append(s.Edge(s.At(n / 2, n - 1), s.At(n / 2, n)));
    } else {
      for (CtbEdge* e : LoopAround(s, n / 2, n + 1, n / 2 + 1, n + 2)) chain.Append(e);
    }
    const std::string before = Dump(s.mesh);
    CtbTopoMeshEditor editor(&s.mesh);
    EXPECT_EQ(editor.CutAlongEdges(chain, 0.1), kMeshEditBadArgument);
    EXPECT_EQ(Dump(s.mesh), before);
    EXPECT_EQ(LeftMarked(s.mesh), "");
  }
}

}  // namespace
}  // namespace mesh_test
