// Fans, bridges and lofts between edge chains, and the primitive shapes built on them.
#include <cmath>

#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

int BoundaryEdges(const CtbTopoMesh& mesh) {
  int open = 0;
  for (const CtbEdge* e : mesh.Edges()) open += IsBoundaryEdge(e) ? 1 : 0;
  return open;
}

// Every face's normal points away from the centre of the shape (the origin).
int InwardFaces(const CtbTopoMesh& mesh, const CtbVect3<double>& centre = CtbVect3<double>()) {
  int inward = 0;
  for (const CtbFace* f : mesh.Faces()) {
    CtbVect3<double> c;
    f->GetCentroid(c);
    inward += Normal(f).Dot(c - centre) <= 0 ? 1 : 0;
  }
  return inward;
}

struct ClosedShape {
  std::string name;
  std::function<void(CtbTopoMeshCreator&)> build;
  int vertices, edges, faces;
};

void PrintTo(const ClosedShape& c, std::ostream* os) { *os << c.name; }

class ClosedShapes : public MeshTest, public testing::WithParamInterface<ClosedShape> {};

TEST_P(ClosedShapes, AreClosedOutwardAndCounted) {
  const ClosedShape& shape = GetParam();
  CtbTopoMesh mesh;
  CtbTopoMeshCreator creator(&mesh);
  shape.build(creator);
  EXPECT_EQ(CheckMeshInvariants(mesh, Shape::kManifold), "");
  EXPECT_EQ(mesh.GetVertexCount(), shape.vertices);
  EXPECT_EQ(mesh.GetEdgeCount(), shape.edges);
  EXPECT_EQ(mesh.GetFaceCount(), shape.faces);
  EXPECT_EQ(BoundaryEdges(mesh), 0);
  EXPECT_EQ(EulerCharacteristic(mesh), 2);
  EXPECT_EQ(InwardFaces(mesh), 0);
}

const float kTurn = static_cast<float>(2 * M_PI);

INSTANTIATE_TEST_SUITE_P(
    Creator, ClosedShapes,
    testing::Values(
        ClosedShape{"Sphere8x4", [](CtbTopoMeshCreator& c) { c.MakeSphere(1, kTurn, 8, 4); }, 26, 56, 32},
        ClosedShape{"Sphere5x2", [](CtbTopoMeshCreator& c) { c.MakeSphere(2, kTurn, 5, 2); }, 7, 15, 10},
        ClosedShape{"Box", [](CtbTopoMeshCreator& c) { c.MakeBox(2, 4, 6); }, 8, 12, 6},
        ClosedShape{"CubeOnce", [](CtbTopoMeshCreator& c) { c.MakeSubdividedCube(1, 1, 1, 1); }, 8, 12, 6},
        ClosedShape{"Cube234", [](CtbTopoMeshCreator& c) { c.MakeSubdividedCube(2, 2, 3, 4); },
                    3 * 4 * 5 - 1 * 2 * 3, 2 * (6 + 8 + 12) * 2, 2 * (6 + 8 + 12)},
        // m(n+1) + 2m(e-1) + 2 vertices; m*n side quads, per cap m(e-1) quads and m triangles.
        ClosedShape{"Cylinder", [](CtbTopoMeshCreator& c) { c.MakeCylinder(1, 2, kTurn, 6, 2, 2); },
                    6 * 3 + 2 * 6 + 2, 6 * 3 + 6 * 2 + 2 * (6 + 6 + 6) , 6 * 2 + 2 * (6 + 6)},
        ClosedShape{"CylinderPlainCaps", [](CtbTopoMeshCreator& c) { c.MakeCylinder(1, 1, kTurn, 5, 1, 1); }, 12, 25,
                    15},
        ClosedShape{"Cone", [](CtbTopoMeshCreator& c) { c.MakeCone(1, 2, 6, 3, 2); }, 1 + 18 + 6 + 1,
                    6 + 18 + 12 + 6 + 6 + 6, 6 + 12 + 6 + 6}),
    [](const testing::TestParamInfo<ClosedShape>& info) { return info.param.name; });

TEST_F(MeshTest, SlabStandsOnTwoClosedPanels) {
  CtbTopoMesh mesh;
  CtbTopoMeshCreator(&mesh).MakeSlabWithEndPanels(4, 2, 1, 4, 2, 2);
  EXPECT_EQ(CheckMeshInvariants(mesh, Shape::kManifold), "");
  EXPECT_EQ(BoundaryEdges(mesh), 0);
  // Three separate closed boxes.
  EXPECT_EQ(EulerCharacteristic(mesh), 6);
  double low = 0, high = 0;
  for (const CtbVertex* v : mesh.Vertices()) {
    low = std::min(low, v->y);
    high = std::max(high, v->y);
  }
  EXPECT_NEAR(high, 0.1, 1e-6);
  EXPECT_NEAR(low, 0.1 - 2, 1e-6);
  int sharp = 0;
  for (const CtbEdge* e : mesh.Edges()) sharp += e->sharp;
  // Along each box's twelve edges, every division is sharp: the slab has 4 lines of 4 divisions along
  // x, 4 of 1 along y and 4 of 2 along z; each panel 4 of 1, 4 of 2 and 4 of 2.
  EXPECT_EQ(sharp, (16 + 4 + 8) + 2 * (4 + 8 + 8));
}

TEST_F(MeshTest, BoxCornersAndSharpEdges) {
  CtbTopoMesh mesh;
  CtbTopoMeshCreator(&mesh).MakeBox(2, 4, 6);
  EXPECT_EQ(Point(mesh.GetVertex(0)->Position()), "(-1 -3 -2)");
  EXPECT_EQ(Point(mesh.GetVertex(6)->Position()), "(1 3 2)");
  for (const CtbEdge* e : mesh.Edges()) EXPECT_EQ(e->sharp, 1);
  EXPECT_EQ(mesh.entryHalfEdge, mesh.GetEdge(0)->halfEdge);
  // The first face runs 2, 3, 4, 1 from its first half-edge.
  EXPECT_EQ(mesh.GetFace(0)->firstHalfEdge->vertex, mesh.GetVertex(1));
}

TEST_F(MeshTest, GridsCountTheirCellsAndFaceTheirPlaneAxis) {
  for (int plane : {0, 1, 2}) {
    CtbTopoMesh mesh;
    CtbTopoMeshCreator(&mesh).MakeGrid(1, -2, plane);
    EXPECT_EQ(mesh.GetVertexCount(), 9);
    EXPECT_EQ(mesh.GetEdgeCount(), 12);
    EXPECT_EQ(mesh.GetFaceCount(), 4);
    EXPECT_NEAR(Normal(mesh.GetFace(0))[plane], 1, 1e-12) << plane;
    EXPECT_EQ(CheckMeshInvariants(mesh), "");
  }
  CtbTopoMesh plane;
  CtbTopoMeshCreator(&plane).MakePlaneGrid(2, 2, 1);
  EXPECT_EQ(plane.GetVertexCount(), 6);
  EXPECT_EQ(plane.GetEdgeCount(), 7);
  EXPECT_EQ(plane.GetFaceCount(), 2);
  EXPECT_EQ(Point(plane.GetVertex(0)->Position()), "(-1 1 0)");
  EXPECT_EQ(Point(plane.GetVertex(5)->Position()), "(1 -1 0)");
  for (const CtbFace* f : plane.Faces()) EXPECT_NEAR(Normal(f).z, 1, 1e-12);
}

TEST_F(MeshTest, PartialSweepsLeaveTheCutOpen) {
  CtbTopoMesh sphere;
  CtbTopoMeshCreator(&sphere).MakeSphere(1, static_cast<float>(M_PI), 4, 3);
  EXPECT_EQ(CheckMeshInvariants(sphere), "");
  EXPECT_EQ(sphere.GetVertexCount(), 2 + 2 * 5);
  EXPECT_GT(BoundaryEdges(sphere), 0);
  EXPECT_EQ(InwardFaces(sphere), 0);
  CtbTopoMesh disc;
  CtbTopoMeshCreator(&disc).MakeDisc(1, kTurn, 6, 1);
  EXPECT_EQ(disc.GetFaceCount(), 6);
  EXPECT_EQ(disc.GetVertexCount(), 7);
  for (const CtbFace* f : disc.Faces()) EXPECT_NEAR(Normal(f).z, 1, 1e-12);
  CtbTopoMesh cylinder;
  CtbTopoMeshCreator(&cylinder).MakeCylinder(1, 1, static_cast<float>(M_PI), 4, 2, 2);
  EXPECT_EQ(CheckMeshInvariants(cylinder), "");
  EXPECT_EQ(InwardFaces(cylinder), 0);
}

TEST_F(MeshTest, FansAndBridgesRefuseShortOrUnequalLists) {
  CtbTopoMesh mesh;
  CtbTopoMeshCreator creator(&mesh);
  CtbCollection<CtbEdge*> two;
  CtbCollection<CtbVertex*> none;
  EXPECT_FALSE(creator.MakeFan(nullptr, two));
  EXPECT_FALSE(creator.MakeOpenFan(nullptr, two));
  EXPECT_FALSE(creator.BridgeEdgeRings(two, two));
  EXPECT_FALSE(creator.BridgeEdgeChains(two, two));
  EXPECT_FALSE(creator.BridgeVertexChains(none, none));
  EXPECT_EQ(mesh.GetEdgeCount(), 0);
}

TEST_F(MeshTest, BridgeVertexChainsAppendsRailsAndRungs) {
  CtbTopoMesh mesh;
  CtbTopoMeshCreator creator(&mesh);
  CtbCollection<CtbVertex*> p, q;
  for (int i = 0; i < 5; ++i) {
    p.Append(new CtbVertex(i, 0, 0));
    q.Append(new CtbVertex(i, 1, 0));
  }
  EXPECT_TRUE(creator.BridgeVertexChains(p, q));
  EXPECT_EQ(mesh.GetVertexCount(), 10);
  EXPECT_EQ(mesh.GetEdgeCount(), 13);
  EXPECT_EQ(mesh.GetFaceCount(), 4);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
  for (const CtbFace* f : mesh.Faces()) EXPECT_NEAR(Normal(f).z, 1, 1e-12);
}

TEST_F(MeshTest, PointOnEdgeChainByArcLength) {
  CtbTopoMesh mesh;
  CtbTopoMeshCreator creator(&mesh);
  CtbVertex* a = creator.MakeVertex(0, 0, 0);
  CtbVertex* b = creator.MakeVertex(1, 0, 0);
  CtbVertex* c = creator.MakeVertex(4, 0, 0);
  CtbCollection<CtbEdge*> chain;
  for (CtbEdge* e : {new CtbEdge(b, a), new CtbEdge(c, b)}) {
    mesh.AddEdge(e);
    chain.Append(e);
  }
  const auto at = [&](double t, double& ahead) {
    CtbVertex* v = creator.PointOnEdgeChain(chain, 4, t, ahead);
    std::string text = v == nullptr ? "null" : Point(v->Position());
    if (v != nullptr) {
      v->FreeStorage();
      delete v;
    }
    return text;
  };
  double ahead;
  EXPECT_EQ(at(0, ahead), "(0 0 0)");
  EXPECT_EQ(at(1, ahead), "(4 0 0)");
  EXPECT_EQ(at(0.5, ahead), "(2 0 0)");
  EXPECT_NEAR(ahead, 2.0 / 3, 1e-12);
  EXPECT_EQ(at(1.5, ahead), "null");
  EXPECT_EQ(at(-0.1, ahead), "null");
}

TEST_F(MeshTest, RingsBridgeAndFansCloseAround) {
  CtbTopoMesh mesh;
  CtbTopoMeshCreator creator(&mesh);
  const auto ring = [&](double z) {
    std::vector<CtbVertex*> v;
    for (int q = 0; q < 8; ++q) v.push_back(creator.MakeVertex(std::cos(-q * M_PI / 4), std::sin(-q * M_PI / 4), z));
    CtbCollection<CtbEdge*> edges;
    edges.Append(new CtbEdge(v[0], v[7]));
    for (int q = 1; q < 8; ++q) edges.Append(new CtbEdge(v[q], v[q - 1]));
    for (CtbEdge* e : edges) mesh.AddEdge(e);
    return edges;
  };
  CtbCollection<CtbEdge*> top = ring(1), bottom = ring(0);
  EXPECT_TRUE(creator.BridgeEdgeRings(bottom, top));
  EXPECT_EQ(mesh.GetEdgeCount(), 16 + 8);
  EXPECT_EQ(mesh.GetFaceCount(), 8);
  EXPECT_TRUE(creator.MakeFan(creator.MakeVertex(0, 0, 2), top));
  EXPECT_EQ(mesh.GetEdgeCount(), 16 + 8 + 8);
  EXPECT_EQ(mesh.GetFaceCount(), 16);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
}

}  // namespace
}  // namespace mesh_test
