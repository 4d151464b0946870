/*
 * Checks half-edge and edge records, first built by hand on loose vertices and then inside small
 * meshes. Records built by hand are also taken apart by hand, since no mesh owns them: half-edges
 * come off their vertices before they are deleted. The sharpness tests share BuildHinge, which
 * joins two triangles along one edge at a chosen angle, so the expected flag follows from
 * comparing that angle with the threshold. Normals are checked on edges with no face, one face and
 * two faces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "tests/mesh/MeshTestUtil.h"

namespace {

using mesh_test::CheckMeshInvariants;
using mesh_test::MakeVertices;
using mesh_test::MeshTest;

using HalfEdgeRecord = MeshTest;

TEST_F(HalfEdgeRecord, ConstructionRegistersWithTheVertex) {
  CtbVertex* v = new CtbVertex(1, 2, 3);
  CtbHalfEdge* first = new CtbHalfEdge(v);
  // With two arguments the vertex comes last. The new half-edge joins the list behind first, so
  // the vertex goes on naming first as its own half-edge.
  CtbHalfEdge* second = new CtbHalfEdge(nullptr, v);
  EXPECT_EQ(v->halfEdge, first);
  EXPECT_EQ(mesh_test::Elements(v->halfEdges), (std::vector<CtbHalfEdge*>{first, second}));
  EXPECT_EQ(first->currentKey, 0);
  EXPECT_EQ(first->edge, nullptr);
  // Taking away the half-edge that the vertex names moves the name on to one that is left, and to
  // null once the list is empty. Removal does not free anything, so both are still deleted below.
  v->RemoveHalfEdge(first);
  EXPECT_EQ(v->halfEdge, second);
  v->RemoveHalfEdge(second);
  EXPECT_EQ(v->halfEdge, nullptr);
  delete first;
  delete second;
  v->FreeStorage();
  delete v;
}

// Both records live on the stack and b ends up under two keys of h at once, so a half-edge that
// freed its records would fail here.
TEST_F(HalfEdgeRecord, TextureCoordinatesAreHeldPerKeyWithoutOwnership) {
  CtbHalfEdge h;
  CtbHalfEdge other;
  CtbUV a(CtbVect3<double>(0.25, 0.5, 1));
  CtbUV b(CtbVect3<double>(0.75, 0.5, 1));
  CtbVect3<double> out(9, 9, 9);
  // A failed read must leave the output as it was; the nines would show a write.
  EXPECT_FALSE(h.GetUV(out));
  EXPECT_EQ(out, CtbVect3<double>(9, 9, 9));
  EXPECT_EQ(h.GetUVRecord(), nullptr);

  h.CopyUVFrom(&other);  // other has none: nothing changes
  EXPECT_EQ(h.FindUVRecord(0), nullptr);

  h.SetUVRecord(0, &a);
  h.SetUVRecord(3, &b);
  // The plain read goes through the current key, here 0, while GetUVAt names its key and so
  // reaches the record under 3.
  ASSERT_TRUE(h.GetUV(out));
  EXPECT_EQ(out, CtbVect3<double>(0.25, 0.5, 1));
  ASSERT_TRUE(h.GetUVAt(3, out));
  EXPECT_EQ(out, CtbVect3<double>(0.75, 0.5, 1));
  h.SetUVRecord(0, &b);
  EXPECT_EQ(h.GetUVRecord(), &b);

  // The copy reads the source's current key and writes to the target's: the record under 3 in
  // other arrives under 0 in target.
  other.currentKey = 3;
  other.SetUVRecord(3, &a);
  CtbHalfEdge target;
  target.CopyUVFrom(&other);
  EXPECT_EQ(target.FindUVRecord(0), &a);
  EXPECT_EQ(CtbUV().GetStamp(), -1);
}

TEST_F(HalfEdgeRecord, NullTolerantLinks) {
  EXPECT_EQ(NextHalfEdge(nullptr), nullptr);
  EXPECT_EQ(PreviousHalfEdge(nullptr), nullptr);
  EXPECT_EQ(TwinHalfEdge(nullptr), nullptr);
}

using EdgeRecord = MeshTest;

TEST_F(EdgeRecord, ConstructionPairsTwoHalfEdgesOnTheEnds) {
  auto v = MakeVertices({{0, 0, 0}, {2, 0, 0}, {5, 5, 5}});
  CtbEdge* e = new CtbEdge(v[0], v[1]);
  EXPECT_EQ(e->mark, -1);
  EXPECT_EQ(e->sharp, 0);
  CtbVertex *first, *second;
  e->GetVertices(first, second);
  EXPECT_EQ(first, v[0]);
  EXPECT_EQ(second, v[1]);
  EXPECT_EQ(e->halfEdge->twin->twin, e->halfEdge);
  EXPECT_EQ(e->GetHalfEdgeTo(v[1]), e->halfEdge->twin);
  EXPECT_EQ(e->GetOtherVertex(v[0]), v[1]);
  EXPECT_EQ(e->GetOtherVertex(v[1]), v[0]);
  // The vertex is not checked for being an end: v[2] lies off the edge and still gets v[0].
  // HalfEdgeOfEdgeTo below does tell the difference and gives null.
  EXPECT_EQ(e->GetOtherVertex(v[2]), v[0]);
  EXPECT_EQ(HalfEdgeOfEdgeTo(e, v[2]), nullptr);
  EXPECT_EQ(HalfEdgeOfEdgeTo(e, nullptr), nullptr);
  EXPECT_EQ(HalfEdgeOfEdgeTo(nullptr, v[0]), nullptr);
  // An edge without faces counts as boundary, and its normal is written as zero instead of leaving
  // the ones in out.
  EXPECT_TRUE(e->IsBoundary());
  CtbVect3<double> out(1, 1, 1);
  e->ComputeNormal(out);
  EXPECT_EQ(out, CtbVect3<double>(0, 0, 0));
  e->GetMidpoint(out);
  EXPECT_EQ(out, CtbVect3<double>(1, 0, 0));

  // Released as the mesh does: half-edges off their vertices, then the edge.
  v[0]->RemoveHalfEdge(e->halfEdge);
  v[1]->RemoveHalfEdge(e->halfEdge->twin);
  e->DeleteHalfEdges();
  EXPECT_EQ(e->halfEdge, nullptr);
  delete e;
  mesh_test::ReleaseUnattached(v);
}

// Two triangles on the edge from (0,0,0) to (1,0,0): the first in the plane z = 0, the second turned
// about the edge by the given angle, then the pair rotated into a general position.
struct Hinge {
  CtbTopoMesh mesh;
  // Points into mesh, so it is good only as long as this Hinge lives; null until BuildHinge has
  // run to its end.
  CtbEdge* hingeEdge = nullptr;
};

// The second face's normal is (0, -sin a, cos a) before the rotation, so its angle to the first
// face's (0, 0, 1) is the given one. At 0 degrees the fourth point is (0.6, -1, 0), across the
// edge from the third; at 180 it is (0.6, 1, 0), folded onto the same side. The rotation is read
// row by row.
void BuildHinge(Hinge& hinge, double degrees, const double (&rotation)[9]) {
  const double a = degrees * M_PI / 180;
  const CtbVect3<double> points[4] = {{0, 0, 0}, {1, 0, 0}, {0.3, 1, 0}, {0.6, -std::cos(a), -std::sin(a)}};
  std::vector<CtbVertex*> v;
  for (const auto& p : points) {
    v.push_back(new CtbVertex(rotation[0] * p.x + rotation[1] * p.y + rotation[2] * p.z,
                              rotation[3] * p.x + rotation[4] * p.y + rotation[5] * p.z,
                              rotation[6] * p.x + rotation[7] * p.y + rotation[8] * p.z));
  }
  CtbTopoMeshCreator creator(&hinge.mesh);
  // A failed ASSERT leaves this helper but not the calling test, which would go on with a null
  // hingeEdge.
  ASSERT_NE(creator.MakeTriangle(v[0], v[1], v[2]), nullptr);
  // Runs along the shared edge from v[1] to v[0], against the first triangle, so that each face
  // takes its own side of the edge.
  ASSERT_NE(creator.MakeTriangle(v[1], v[0], v[3]), nullptr);
  hinge.hingeEdge = hinge.mesh.FindEdge(v[0], v[1]);
}

// Four normal draws scaled to length 1 make a unit quaternion with no preferred direction, and its
// matrix is a rotation without reflection, so the angle between the faces is kept.
void RandomRotation(std::mt19937& generator, double (&r)[9]) {
  std::normal_distribution<double> normal;
  double q[4];
  double length = 0;
  for (double& c : q) {
    c = normal(generator);
    length += c * c;
  }
  length = std::sqrt(length);
  for (double& c : q) c /= length;
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double rotation[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
                              2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                              2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
  for (int i = 0; i < 9; ++i) r[i] = rotation[i];
}

TEST_F(EdgeRecord, SharpnessFollowsTheAngleBetweenTheFaces) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  struct Case {
    double degrees;
    double threshold;
    int sharp;
  };
  for (const Case& c : {Case{0, 30, 0}, Case{29, 30, 0}, Case{31, 30, 1}, Case{90, 30, 1}, Case{90, 90.5, 0}}) {
    Hinge hinge;
    BuildHinge(hinge, c.degrees, identity);
    ASSERT_NE(hinge.hingeEdge, nullptr);
    // Starts from the wrong value, so a call that left the flag alone would fail.
    hinge.hingeEdge->sharp = 1 - c.sharp;
    hinge.hingeEdge->UpdateSharpFromAngle(c.threshold);
    EXPECT_EQ(hinge.hingeEdge->sharp, c.sharp) << c.degrees << " degrees against " << c.threshold;
    EXPECT_EQ(CheckMeshInvariants(hinge.mesh), "");
  }
}

TEST_F(EdgeRecord, AngleAtTheThresholdIsSharp) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Hinge hinge;
  BuildHinge(hinge, 90, identity);
  // Equality counts as sharp, though the cosine of 90 degrees computed from M_PI is about 6e-17
  // and not 0.
  hinge.hingeEdge->UpdateSharpFromAngle(90);
  EXPECT_EQ(hinge.hingeEdge->sharp, 1);
}

TEST_F(EdgeRecord, FlatAndFoldedPairsGetAnAngleInEveryOrientation) {
  // Unit normals in general position have dot products a rounding step beyond +-1; the angle must
  // still be 0 (flat) or 180 degrees (folded flat back), never undefined.
  std::mt19937 generator(11);
  for (int trial = 0; trial < 200; ++trial) {
    double rotation[9];
    RandomRotation(generator, rotation);
    Hinge flat;
    BuildHinge(flat, 0, rotation);
    // An undefined angle would compare false with any threshold and leave the edge smooth, even at
    // 0.
    flat.hingeEdge->UpdateSharpFromAngle(0);
    EXPECT_EQ(flat.hingeEdge->sharp, 1) << "flat, trial " << trial;
    // A dot product one rounding step below 1, about 1e-16, already means some 1e-6 degrees, so
    // the threshold stays above that noise.
    flat.hingeEdge->UpdateSharpFromAngle(1e-5);
    EXPECT_EQ(flat.hingeEdge->sharp, 0) << "flat, trial " << trial;

    Hinge folded;
    BuildHinge(folded, 180, rotation);
    folded.hingeEdge->UpdateSharpFromAngle(179.999);
    EXPECT_EQ(folded.hingeEdge->sharp, 1) << "folded, trial " << trial;
  }
}

TEST_F(EdgeRecord, BoundaryEdgeKeepsItsSharpFlagAndOneFaceGivesItsNormal) {
  CtbTopoMesh mesh;
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CtbTopoMeshCreator creator(&mesh);
  ASSERT_NE(creator.MakeTriangle(v[0], v[1], v[2]), nullptr);
  CtbEdge* e = mesh.FindEdge(v[0], v[1]);
  e->sharp = 1;
  // With one face there is no angle to compare, so the flag set by hand must survive.
  e->UpdateSharpFromAngle(170);
  EXPECT_EQ(e->sharp, 1);
  CtbVect3<double> n;
  e->ComputeNormal(n);
  EXPECT_EQ(n, CtbVect3<double>(0, 0, 1));
  CtbFace *first, *second;
  e->GetFaces(first, second);
  // The triangle runs from v[0] to v[1], which is the twin's direction, so the primary side is the
  // open one.
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, mesh.GetFace(0));
  EXPECT_EQ(e->GetOtherFace(second), nullptr);
  EXPECT_EQ(e->GetHalfEdgeOnFace(second), e->halfEdge->twin);
  EXPECT_EQ(HalfEdgeOfEdgeOnFace(second, e), e->halfEdge->twin);
  EXPECT_EQ(HalfEdgeOfEdgeOnFace(nullptr, e), nullptr);
}

TEST_F(EdgeRecord, InteriorEdgeNormalIsTheMeanOfItsFaces) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Hinge hinge;
  BuildHinge(hinge, 90, identity);
  CtbVect3<double> n;
  hinge.hingeEdge->ComputeNormal(n);
  // (0, 0, 1) and (0, 1, 0) make (0, 1, 1) / sqrt(2); the second face is made reversed.
  CtbFace *first, *second;
  hinge.hingeEdge->GetFaces(first, second);
  CtbVect3<double> n1, n2;
  first->ComputeNormal(n1);
  second->ComputeNormal(n2);
  const CtbVect3<double> sum = n1 + n2;
  // Built from the faces' own normals, so the check holds whichever way each of them looks.
  const CtbVect3<double> expected = sum / std::sqrt(sum.Dot(sum));
  EXPECT_NEAR(n.x, expected.x, 1e-15);
  EXPECT_NEAR(n.y, expected.y, 1e-15);
  EXPECT_NEAR(n.z, expected.z, 1e-15);
  EXPECT_FALSE(hinge.hingeEdge->IsBoundary());
  EXPECT_FALSE(IsBoundaryEdge(hinge.hingeEdge));
}

}  // namespace
