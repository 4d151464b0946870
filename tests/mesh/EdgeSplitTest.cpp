#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshQueries.h"
#include "tests/mesh/MeshTestUtil.h"

namespace {

using mesh_test::CheckMeshInvariants;
using mesh_test::Collect;
using mesh_test::Elements;
using mesh_test::MakeVertices;
using mesh_test::MeshTest;
using V = CtbVect3<double>;

// Two triangles on the edge V1 = (0, 0, 0), V2 = (4, 0, 0): F1 = (V2, V1, P) below it on the edge's
// primary side and F2 = (V1, V2, Q) above on its twin side. Every corner carries a texture coordinate
// equal to its position's x and y over 4, with w = 1.
class SplitPair : public MeshTest {
 protected:
  void SetUp() override {
    v = MakeVertices({{0, 0, 0}, {4, 0, 0}, {2, -2, 0}, {2, 2, 0}});
    CtbTopoMeshCreator creator(&mesh);
    edge = creator.GetEdgeForFace(v[0], v[1]);  // primary points to V1, twin to V2
    f2 = MakeFaceWithCornerUVs(creator, {v[0], v[1], v[3]});
    f1 = MakeFaceWithCornerUVs(creator, {v[1], v[0], v[2]});
    ASSERT_EQ(edge->halfEdge->face, f1);
    ASSERT_EQ(edge->halfEdge->twin->face, f2);
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
  }

  CtbFace* MakeFaceWithCornerUVs(CtbTopoMeshCreator& creator, std::vector<CtbVertex*> corners) {
    CtbCollection<CtbVertex*> loop;
    CtbCollection<CtbUV*> uvs;
    for (CtbVertex* c : corners) {
      loop.Append(c);
      uvs.Append(new CtbUV(V(c->x / 4, c->y / 4, 1)));
      mesh.AddUV(uvs.GetAt(uvs.Count() - 1));
    }
    return creator.MakeFaceWithUVs(loop, uvs);
  }

  // Registers the split's new elements as the editor does.
  void Register(CtbEdge* n, CtbVertex* m) {
    if (m != nullptr) mesh.AddVertex(m);
    mesh.AddEdge(n);
    for (CtbUV* uv : added) mesh.AddUV(uv);
    added.Clear();
    f1->UpdateCornerUVs();
    f2->UpdateCornerUVs();
  }

  V CornerUV(CtbFace* f, CtbVertex* corner) { return GetFaceCornerUV(f, corner); }

  CtbTopoMesh mesh;
  std::vector<CtbVertex*> v;
  CtbEdge* edge = nullptr;
  CtbFace* f1 = nullptr;
  CtbFace* f2 = nullptr;
  CtbCollection<CtbUV*> added;
};

struct SplitCase {
  std::string name;
  float t;
  double x;  // where the new vertex lands on the edge from (0,0,0) to (4,0,0)
};

class SplitAt : public SplitPair, public testing::WithParamInterface<SplitCase> {};

TEST_P(SplitAt, NewVertexSitsAtTheWeightOfTheFirstEnd) {
  const SplitCase& c = GetParam();
  CtbEdge* n = edge->Split(c.t, &added);
  ASSERT_NE(n, nullptr);
  CtbVertex *first, *m;
  edge->GetVertices(first, m);
  EXPECT_EQ(first, v[0]);
  EXPECT_EQ(m->Position(), V(c.x, 0, 0));
  CtbVertex *m2, *second;
  n->GetVertices(m2, second);
  EXPECT_EQ(m2, m);
  EXPECT_EQ(second, v[1]);
  EXPECT_EQ(added.Count(), 2);
  Register(n, m);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
  // Both faces gained the corner, and its texture coordinate follows the position.
  EXPECT_EQ(f1->vertexCount, 4);
  EXPECT_EQ(f2->vertexCount, 4);
  EXPECT_EQ(CornerUV(f1, m), V(c.x / 4, 0, 1));
  EXPECT_EQ(CornerUV(f2, m), V(c.x / 4, 0, 1));
  // The other corners keep theirs.
  EXPECT_EQ(CornerUV(f2, v[1]), V(1, 0, 1));
  EXPECT_EQ(CornerUV(f1, v[0]), V(0, 0, 1));
  EXPECT_EQ(CornerUV(f1, v[1]), V(1, 0, 1));
  EXPECT_EQ(f1->CornerUVs().Count(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitAt,
    testing::Values(SplitCase{"Quarter", 0.25f, 3}, SplitCase{"ThreeQuarters", 0.75f, 1},
                    SplitCase{"Middle", 0.5f, 2}, SplitCase{"AtTheFirstEnd", 1.0f, 0},
                    SplitCase{"AtTheSecondEnd", 0.0f, 4}, SplitCase{"AboveOneIsTheMiddle", 2.0f, 2},
                    SplitCase{"BelowZeroIsTheMiddle", -1.0f, 2},
                    SplitCase{"NotANumberIsTheMiddle", std::numeric_limits<float>::quiet_NaN(), 2}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST_F(SplitPair, LoopsReadSecondNewFirstAndFirstNewSecond) {
  CtbEdge* n = edge->Split(0.5f, &added);
  CtbVertex* m = n->halfEdge->vertex;
  Register(n, m);
  CtbCollection<CtbVertex*> corners;
  f1->CollectVertices(corners);
  // F1 read V1, P, V2 from its first half-edge (on the split edge, pointing to V1).
  EXPECT_EQ(Elements(corners), (std::vector<CtbVertex*>{v[0], v[2], v[1], m}));
  corners.Clear();
  // F2 read V2, Q, V1; its first half-edge now points to M.
  f2->CollectVertices(corners);
  EXPECT_EQ(Elements(corners), (std::vector<CtbVertex*>{m, v[1], v[3], v[0]}));
  EXPECT_EQ(n->halfEdge->face, f1);
  EXPECT_EQ(n->halfEdge->twin->face, f2);
}

TEST_F(SplitPair, SplitAtAVertexGivesTheMeanTextureCoordinateWhereverItIs) {
  CtbVertex* far = new CtbVertex(1, 50, 3);
  CtbEdge* n = edge->SplitAtVertex(far, &added);
  EXPECT_EQ(far->Position(), V(1, 50, 3));
  Register(n, far);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
  EXPECT_EQ(CornerUV(f1, far), V(0.5, 0, 1));
  EXPECT_EQ(CornerUV(f2, far), V(0.5, 0, 1));
}

TEST_F(SplitPair, SplitAtNoVertexSplitsAtTheMiddle) {
  CtbEdge* n = edge->SplitAtVertex(nullptr, &added);
  CtbVertex* m = n->halfEdge->vertex;
  EXPECT_EQ(m->Position(), V(2, 0, 0));
  Register(n, m);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
}

TEST_F(SplitPair, SharpFlagCarriesOver) {
  edge->sharp = 1;
  CtbEdge* n = edge->Split(0.5f, &added);
  EXPECT_EQ(n->sharp, 1);
  Register(n, n->halfEdge->vertex);
}

TEST_F(MeshTest, BoundaryEdgeSplitMakesOneTextureCoordinateOrNone) {
  CtbTopoMesh mesh;
  auto v = MakeVertices({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
  CtbTopoMeshCreator creator(&mesh);
  ASSERT_NE(creator.MakeTriangleWithUVs(v[0], {0, 0, 1}, v[1], {1, 0, 1}, v[2], {0, 1, 1}), nullptr);
  mesh.RebuildUVList();
  CtbFace* face = mesh.GetFace(0);
  // The edge A-B: its twin carries the face, its primary side is open.
  CtbEdge* ab = mesh.FindEdge(v[0], v[1]);
  ASSERT_EQ(ab->halfEdge->face, nullptr);
  CtbCollection<CtbUV*> added;
  CtbEdge* n = ab->Split(0.25f, &added);
  EXPECT_EQ(added.Count(), 1);
  CtbVertex* m = n->halfEdge->vertex;
  EXPECT_EQ(m->Position(), V(1.5, 0, 0));
  mesh.AddVertex(m);
  mesh.AddEdge(n);
  mesh.AddUV(added.GetAt(0));
  face->UpdateCornerUVs();
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
  EXPECT_EQ(GetFaceCornerUV(face, m), V(0.75, 0, 1));

  // A loose edge has no face on either side: no texture coordinate.
  CtbTopoMesh lone;
  auto w = MakeVertices({{0, 0, 0}, {1, 1, 1}});
  CtbEdge* e = CtbTopoMeshCreator(&lone).GetEdgeForFace(w[0], w[1]);
  CtbCollection<CtbUV*> none;
  CtbEdge* second = e->Split(0.5f, &none);
  EXPECT_EQ(none.Count(), 0);
  lone.AddVertex(second->halfEdge->vertex);
  lone.AddEdge(second);
  EXPECT_EQ(CheckMeshInvariants(lone), "");
  EXPECT_EQ(lone.GetEdgeCount(), 2);
}

}  // namespace
