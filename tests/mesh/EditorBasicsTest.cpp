// The editor's factories, visit marks, face connectivity and whole-mesh rebuilds.
#include <random>

#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// Free means without a half-edge: the mesh already lists the vertex, last after the grid's own,
// but no edge uses it.
TEST_F(MeshTest, MakeVertexAppendsAFreeVertex) {
  Scene s;
  BuildGrid(s, 1, 1);
  CtbTopoMeshEditor editor(&s.mesh);
  CtbVertex* v = editor.MakeVertex(1, 2, 3);
  EXPECT_EQ(LastVertex(s.mesh), v);
  EXPECT_EQ(v->mark, -1);
  EXPECT_EQ(v->halfEdge, nullptr);
  EXPECT_EQ(Point(v->Position()), "(1 2 3)");
}

TEST_F(MeshTest, MakeFaceFromEdgesRefusesTheBackOfALoneFace) {
  Scene s;
  BuildGrid(s, 1, 1, false);
  CtbTopoMeshEditor editor(&s.mesh);
  CtbCollection<CtbEdge*> loop;
  s.f[0]->CollectEdges(loop);
  // Each edge of the lone quad still has one open side, so the refusal does not come from a lack
  // of room. Comparing the dumps shows that nothing was half built before the call gave up.
  const std::string before = Dump(s.mesh);
  EXPECT_EQ(editor.MakeFaceFromEdges(loop), nullptr);
  EXPECT_EQ(Dump(s.mesh), before);
  // Fewer than three edges, or an edge twice, make no face either.
  CtbCollection<CtbEdge*> two;
  two.Append(loop.GetAt(0));
  two.Append(loop.GetAt(1));
  EXPECT_EQ(editor.MakeFaceFromEdges(two), nullptr);
}

TEST_F(MeshTest, MakeFaceFromEdgesRefusesATakenSide) {
  Scene s;
  BuildGrid(s, 2, 1, false);
  CtbTopoMeshEditor editor(&s.mesh);
  // The first quad's loop taken the other way round crosses the second quad's side of the middle edge.
  CtbCollection<CtbEdge*> loop;
  s.f[0]->CollectEdges(loop);
  CtbCollection<CtbEdge*> reversed;
  for (int k = loop.Count() - 1; k >= 0; --k) reversed.Append(loop.GetAt(k));
  const std::string before = Dump(s.mesh);
  EXPECT_EQ(editor.MakeFaceFromEdges(reversed), nullptr);
  EXPECT_EQ(Dump(s.mesh), before);
}

TEST_F(MeshTest, MakeFaceFromEdgesFollowsTheLoop) {
  Scene s;
  s.v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  for (CtbVertex* v : s.v) s.mesh.AddVertex(v);
  // Each edge ends where the next begins, and the three run counterclockwise seen from positive z.
  // By the right-hand rule the face must then look up, with a normal z of 1.
  CtbEdge* a = new CtbEdge(s.v[0], s.v[1]);
  CtbEdge* b = new CtbEdge(s.v[1], s.v[2]);
  CtbEdge* c = new CtbEdge(s.v[2], s.v[0]);
  for (CtbEdge* e : {a, b, c}) s.mesh.AddEdge(e);
  CtbTopoMeshEditor editor(&s.mesh);
  CtbCollection<CtbEdge*> loop;
  loop.Append(a);
  loop.Append(b);
  loop.Append(c);
  CtbFace* face = editor.MakeFaceFromEdges(loop);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(LastFace(s.mesh), face);
  EXPECT_NEAR(Normal(face).z, 1, 1e-12);
  EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
}

// Cells count from 0 along each row, so 4 is the centre and meets 0 at a corner only.
struct ConnectivityCase {
  std::string name;
  std::vector<int> faces;  // cells of a 3 by 3 grid, by row
  std::vector<int> removed;  // cells taken out of the mesh first
  bool connected;
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const ConnectivityCase& c, std::ostream* os) { *os << c.name; }

class FacesConnectedTable : public MeshTest, public testing::WithParamInterface<ConnectivityCase> {};

TEST_P(FacesConnectedTable, Case) {
  const ConnectivityCase& c = GetParam();
  Scene s;
  BuildGrid(s, 3, 3);
  for (int cell : c.removed) {
    // Each deletion gets a stamp of its own, so marks left by the one before no longer count as
    // current.
    ++s.mesh.visitStamp;
    s.mesh.DeleteFaceKeepVertices(s.f[static_cast<std::size_t>(cell)]);
  }
  CtbCollection<CtbFace*> list;
  for (int cell : c.faces) list.Append(s.f[static_cast<std::size_t>(cell)]);
  CtbTopoMeshEditor editor(&s.mesh);
  EXPECT_EQ(editor.FacesConnected(list), c.connected);
  // The faces are left carrying the stamp, whatever the answer, and the cursor at the end.
  for (CtbFace* f : list) EXPECT_EQ(f->mark, s.mesh.visitStamp);
  EXPECT_EQ(list.GetCursor(), list.Count());
}

// Faces connect through shared edges and listed faces. {0, 2} fails although face 1 lies between
// them in the mesh, while {0, 2, 1} passes although its first two entries do not touch. The eight
// cells around the removed centre still form a ring, and an empty list counts as not connected.
INSTANTIATE_TEST_SUITE_P(
    Editor, FacesConnectedTable,
    testing::Values(ConnectivityCase{"OneFace", {4}, {}, true},
                    ConnectivityCase{"SharingOnlyACorner", {0, 4}, {}, false},
                    ConnectivityCase{"SharingAnEdge", {0, 1}, {}, true},
                    ConnectivityCase{"RowListedOutOfOrder", {0, 2, 1}, {}, true},
                    ConnectivityCase{"BeyondAFaceNotListed", {0, 2}, {}, false},
                    ConnectivityCase{"AroundAHole", {0, 1, 2, 5, 8, 7, 6, 3}, {4}, true},
                    ConnectivityCase{"Empty", {}, {}, false}),
    [](const testing::TestParamInfo<ConnectivityCase>& info) { return info.param.name; });

// The flood as plain recursion over neighbour lists, each face's neighbours in its loop's order.
void UnmarkConnectedFacesByRecursion(CtbTopoMesh& mesh, CtbFace* f) {
  // The mark of f itself is not looked at here, so a caller that wants it reached has to stamp it
  // first.
  CtbCollection<CtbFace*> around;
  f->CollectNeighbourFaces(around);
  for (CtbFace* g : around) {
    // One past the stamp means waiting. Any other value stops the flood at that face, so the marks
    // alone set how far it spreads.
    if (g->mark != mesh.visitStamp + 1) continue;
    // Has to come before the recursion, or two waiting neighbours would call each other without
    // end.
    g->mark = mesh.visitStamp;
    UnmarkConnectedFacesByRecursion(mesh, g);
  }
}

// Grids with random holes, random marks on every face (the stamp, one past it, or another value) and
// random lists, listed faces repeated and out of order: the flood and the connectivity test leave every
// face's mark and answer as the recursive flood and the test's four steps give them.
TEST_F(MeshTest, FloodAndConnectivityMatchTheRecursiveFlood) {
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937 random(23);
  for (int round = 0; round < 60; ++round) {
    const int nx = 1 + static_cast<int>(random() % 9);
    const int ny = 1 + static_cast<int>(random() % 9);
    // Two equal scenes: the editor works on the first and the recursive flood on the second, and
    // the marks are compared afterwards.
    Scene scenes[2];
    for (Scene& s : scenes) BuildGrid(s, nx, ny);
    std::vector<int> kept;
    for (int cell = 0; cell < nx * ny; ++cell) {
      // The last cell is always kept, so kept is never empty and the remainders taken by its size
      // below are valid.
      if (random() % 4 == 0 && cell + 1 < nx * ny) {
        for (Scene& s : scenes) {
          ++s.mesh.visitStamp;
          ASSERT_TRUE(s.mesh.DeleteFaceKeepVertices(s.f[static_cast<std::size_t>(cell)]));
        }
      } else {
        kept.push_back(cell);
      }
    }
    std::vector<int> marks;
    for (std::size_t k = 0; k < kept.size(); ++k) marks.push_back(static_cast<int>(random() % 3));
    // Gives marks of 40, 41 or 42 against a stamp of 40: reached, waiting, or neither. It goes
    // through kept only, since the pointers in s.f for deleted cells must not be followed.
    const auto setMarks = [&](Scene& s) {
      s.mesh.visitStamp = 40;
      for (std::size_t k = 0; k < kept.size(); ++k) s.f[static_cast<std::size_t>(kept[k])]->mark = 40 + marks[k];
    };
    const auto faceMarks = [&](Scene& s) {
      std::vector<int> out;
      for (int cell : kept) out.push_back(s.f[static_cast<std::size_t>(cell)]->mark);
      return out;
    };
    const int start = kept[random() % kept.size()];
    for (Scene& s : scenes) setMarks(s);
    CtbTopoMeshEditor(&scenes[0].mesh).UnmarkConnectedFaces(scenes[0].f[static_cast<std::size_t>(start)]);
    UnmarkConnectedFacesByRecursion(scenes[1].mesh, scenes[1].f[static_cast<std::size_t>(start)]);
    EXPECT_EQ(faceMarks(scenes[0]), faceMarks(scenes[1])) << "flood, round " << round;

    std::vector<int> listed;
    // Between 1 and two more than the number of faces left, drawn with repeats. The list is
    // therefore never empty, which GetAt(0) below relies on, and the longest ones must name some
    // face twice.
    const int length = 1 + static_cast<int>(random() % (kept.size() + 2));
    for (int k = 0; k < length; ++k) listed.push_back(kept[random() % kept.size()]);
    bool answers[2];
    for (int k = 0; k < 2; ++k) {
      Scene& s = scenes[k];
      // The flood above changed the marks, so both scenes go back to the same random start.
      setMarks(s);
      CtbCollection<CtbFace*> list;
      for (int cell : listed) list.Append(s.f[static_cast<std::size_t>(cell)]);
      if (k == 0) {
        answers[k] = CtbTopoMeshEditor(&s.mesh).FacesConnected(list);
        EXPECT_EQ(list.GetCursor(), list.Count());
        continue;
      }
      // From here on the reference answer, step by step. Unlisted faces keep their random marks,
      // so one at 41 is waiting too and the flood may pass through it, joining listed faces that
      // do not touch. The editor has to agree in that case as well.
      for (CtbFace* f : list) f->mark = s.mesh.visitStamp + 1;
      // Must follow the loop, because the first face may be listed again further on and would be
      // set back to waiting.
      list.GetAt(0)->mark = s.mesh.visitStamp;
      UnmarkConnectedFacesByRecursion(s.mesh, list.GetAt(0));
      answers[k] = true;
      // A listed face still waiting was not reached, so the list is not connected.
      for (CtbFace* f : list) answers[k] = answers[k] && f->mark != s.mesh.visitStamp + 1;
      // Only after the answer is read, since this wipes out the difference between reached and
      // waiting.
      for (CtbFace* f : list) f->mark = s.mesh.visitStamp;
    }
    EXPECT_EQ(answers[0], answers[1]) << "connectivity, round " << round;
    EXPECT_EQ(faceMarks(scenes[0]), faceMarks(scenes[1])) << "connectivity, round " << round;
  }
}

TEST_F(MeshTest, UnmarkingLeavesTheStampAndTheCursorAtTheEnd) {
  Scene s;
  BuildGrid(s, 2, 1);
  // Unmarking writes the current stamp, not -1, so a chosen value of 5 can be told from the marks
  // of new elements.
  s.mesh.visitStamp = 5;
  CtbTopoMeshEditor editor(&s.mesh);
  CtbCollection<CtbVertex*> vertices;
  for (CtbVertex* v : s.v) vertices.Append(v);
  // Copies of the mesh's lists, so the cursors checked below belong to the test's own collections.
  CtbCollection<CtbEdge*> edges(s.mesh.Edges());
  CtbCollection<CtbFace*> faces(s.mesh.Faces());
  EXPECT_EQ(&editor.UnmarkVertices(vertices), &vertices);
  editor.UnmarkEdges(edges);
  editor.UnmarkFaces(faces);
  for (CtbVertex* v : s.v) EXPECT_EQ(v->mark, 5);
  for (CtbEdge* e : s.mesh.Edges()) EXPECT_EQ(e->mark, 5);
  for (CtbFace* f : s.mesh.Faces()) EXPECT_EQ(f->mark, 5);
  EXPECT_EQ(vertices.GetCursor(), vertices.Count());
  EXPECT_EQ(edges.GetCursor(), edges.Count());
}

// Each row holds a name, the setup, the edit with the status it returns, the expected status, the
// counts of vertices, edges and faces, and a last check or null. A 2 by 2 grid gives 9, 12 and 4.
std::vector<EditorScenario> RebuildRows() {
  return {
      {"FlipTwiceRestoresLoopsAndNormals", [](Scene& s) { BuildGrid(s, 2, 2); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         const std::string before = Dump(s.mesh);
         EXPECT_EQ(e.FlipAllFaces(), kMeshEditDone);
         EXPECT_NEAR(Normal(s.mesh.GetFace(0)).z, -1, 1e-12);
         // One flip has to show in the dump, or the comparison after the second flip would prove
         // nothing.
         EXPECT_NE(Dump(s.mesh), before);
         const int status = e.FlipAllFaces();
         EXPECT_EQ(Dump(s.mesh), before);
         return status;
       },
       kMeshEditDone, 9, 12, 4, nullptr},
      {"FlippedTriangleKeepsCornerUVs",
       [](Scene& s) {
         // Every corner's texture coordinate equals its vertex's position. After the flip reverses
         // the loop, the check can thus tell coordinates that stayed with their vertex from ones
         // that stayed with their place in the loop.
         s.v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
         CtbTopoMeshCreator creator(&s.mesh);
         s.f.push_back(creator.MakeTriangleWithUVs(s.v[0], {0, 0, 0}, s.v[1], {1, 0, 0}, s.v[2], {0, 1, 0}));
         s.mesh.RebuildUVList();
         s.f[0]->AddMaterial(4);
       },
       [](Scene&, CtbTopoMeshEditor& e) { return e.FlipAllFaces(); }, kMeshEditDone, 3, 3, 1,
       [](Scene& s) {
         CtbFace* f = s.mesh.GetFace(0);
         EXPECT_NEAR(Normal(f).z, -1, 1e-12);
         EXPECT_TRUE(f->HasMaterial(4));
         EXPECT_EQ(s.mesh.GetUVCount(), 3);
         for (CtbVertex* v : s.mesh.Vertices()) EXPECT_EQ(Point(CornerUV(f, v)), Point(v->Position()));
       }},
      {"FlipEmptyMesh", [](Scene&) {}, [](Scene&, CtbTopoMeshEditor& e) { return e.FlipAllFaces(); }, kMeshEditDone,
       0, 0, 0, nullptr},
      {"AppendCopiesEveryReachableUV",
       [](Scene& s) {
         BuildGrid(s, 1, 1);
         s.f[0]->AddMaterial(9);
       },
       [](Scene&, CtbTopoMeshEditor& e) {
         // The source is a local that is gone before the last check runs, so what that check reads
         // must belong to the receiving mesh.
         Scene other;
         BuildGrid(other, 2, 1);
         // A record that no list holds: the source's list is out of date.
         CtbUV* stray = new CtbUV(CtbVect3<double>(7, 7, 0));
         // Hung on a corner of the source's last face without being added to its list, so a copy
         // that went by the list would miss it.
         FindCornerHalfEdge(other.f[1], other.At(2, 1))->SetUVRecord(0, stray);
         // The null call must add nothing: the expected counts are the 1 by 1 grid plus one copy
         // of the 2 by 1 grid.
         EXPECT_EQ(e.AppendMesh(nullptr), kMeshEditNoMesh);
         return e.AppendMesh(&other.mesh);
       },
       kMeshEditDone, 4 + 6, 4 + 7, 1 + 2,
       [](Scene& s) {
         // Faces are appended in the source's order, so the last one is the copy of other.f[1],
         // which carries the stray record.
         CtbFace* copied = LastFace(s.mesh);
         bool found = false;
         for (const CtbVect3<double>& uv : copied->CornerUVs()) found = found || (uv.x == 7 && uv.y == 7);
         EXPECT_TRUE(found);
         EXPECT_TRUE(copied->HasMaterial(1));
         // Material 9 was put on the receiving mesh's own face; on the copy it would mean the two
         // had been mixed up.
         EXPECT_FALSE(copied->HasMaterial(9));
       }},
  };
}

class RebuildTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(RebuildTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, RebuildTable, testing::ValuesIn(RebuildRows()), RowName);

}  // namespace
}  // namespace mesh_test
