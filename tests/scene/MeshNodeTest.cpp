/*
 * Checks a mesh node that is built from a markup element, then written back, flagged, measured or
 * cloned. The helpers fill an element with vertices and with faces that refer to them by number,
 * the node turns it into vertices, edges and faces, and a test then queries the node or writes it
 * to a second element and compares the two. Numbers in the markup start at 1, while the node's and
 * the element's own accessors count from 0, hence the many steps of one between them. The tests
 * share nothing but constant data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "markup/CtbmlMesh.h"
#include "markup/CtbmlVertex.h"
#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbVertex.h"
#include "scene/CsgMesh.h"

namespace {

using V = CtbVect3<double>;

// Builders for mesh markup.
void AddVertices(CtbmlMesh& m, const std::vector<V>& points) {
  // A point's number is its place in the list plus one, so the first point of a fresh element is
  // vertex 1 in the loops passed to AddFace.
  for (const V& p : points) {
    CtbmlVertex* v = m.AddVertex();
    v->SetX(p.x);
    v->SetY(p.y);
    v->SetZ(p.z);
  }
}

// All three lists hold numbers starting at 1. They are passed on without a check, so a test can
// give a face numbers out of range or lists shorter than its loop. Leaving out n or t gives a face
// without normals or texture coordinates.
CtbmlFace* AddFace(CtbmlMesh& m, const std::vector<int>& v, const std::vector<int>& n = {},
                   const std::vector<int>& t = {}) {
  CtbmlFace* f = m.AddFace();
  for (int i : v) f->AddVertexIndex(i);
  for (int i : n) f->AddNormalIndex(i);
  for (int i : t) f->AddTextureCoordinateIndex(i);
  return f;
}

// Each coordinate gets its own U, number k having 0.1 * (k - 1), so a test can tell from U alone
// which one a corner refers to. Number 3 has U 0.2 and V 0.8.
void AddTexCoords(CtbmlMesh& m, int count) {
  for (int i = 0; i < count; ++i) {
    CtbmlTextureCoordinate* tc = m.AddTextureCoordinate();
    tc->SetU(0.1 * i);
    tc->SetV(1 - 0.1 * i);
  }
}

// All the normals are alike, so two corners with different normal numbers still have the same
// direction. A sharp edge that results can only come from the numbers.
void AddNormals(CtbmlMesh& m, int count) {
  for (int i = 0; i < count; ++i) m.AddNormal()->SetZ(1);
}

// The face numbers start at 1, unlike the argument of GetFace, and may be out of range on purpose.
// The id is the one in the markup, before BuildFromMarkup adds its base.
CtbmlMaterialGroup* AddGroup(CtbmlMesh& m, uint32_t id, const std::vector<int>& faces) {
  CtbmlMaterialGroup* g = m.AddMaterialGroup();
  g->SetMaterialId(id);
  for (int f : faces) g->AddFaceIndex(f);
  return g;
}

std::vector<int> VertexList(const CtbmlFace& f) {
  std::vector<int> out;
  for (int i = 0; i < f.GetVertexIndexCount(); ++i) out.push_back(f.GetVertexIndex(i));
  return out;
}

std::vector<int> NormalList(const CtbmlFace& f) {
  std::vector<int> out;
  for (int i = 0; i < f.GetNormalIndexCount(); ++i) out.push_back(f.GetNormalIndex(i));
  return out;
}

// The corners of a face as a list starting at its smallest number, so loops compare up to rotation.
std::vector<int> Canonical(std::vector<int> loop) {
  // {3, 1, 2} becomes {1, 2, 3}, but the reversed loop {1, 3, 2} stays as it is, so a face with
  // flipped winding still compares as different. An empty loop has no smallest element to look for
  // and is returned at once.
  if (loop.empty()) return loop;
  auto smallest = std::min_element(loop.begin(), loop.end());
  std::rotate(loop.begin(), smallest, loop.end());
  return loop;
}

// Any nonzero flag counts as one edge, whatever its value.
int SharpEdgeCount(CsgMesh& mesh) {
  int count = 0;
  for (const CtbEdge* e : mesh.GetEdges()) count += e->sharp ? 1 : 0;
  return count;
}

// A unit square in z = 0 split into two triangles along its diagonal, plus a quad beside it.
const std::vector<V> kStrip = {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(2, 0, 0), V(2, 1, 0)};

TEST(MeshMarkup, EmptyElementGivesAnEmptyMesh) {
  CtbmlMesh element;
  CsgMesh mesh;
  // An element without vertices or faces is valid input and succeeds; only the null element below
  // is refused. The node then still has its default name and still reports that it has geometry.
  EXPECT_TRUE(mesh.BuildFromMarkup(&element, 0));
  EXPECT_EQ(mesh.GetVertexCount(), 0);
  EXPECT_EQ(mesh.GetFaceCount(), 0);
  EXPECT_FALSE(mesh.BuildFromMarkup(nullptr, 0));
  EXPECT_EQ(mesh.GetName(), "Mesh");
  EXPECT_TRUE(mesh.HasGeometry());
}

TEST(MeshMarkup, UnusedVerticesAreDroppedAndNotWrittenBack) {
  CtbmlMesh element;
  AddVertices(element, {V(0, 0, 0), V(9, 9, 9), V(1, 0, 0), V(0, 1, 0)});
  // Vertex 2, the one at (9, 9, 9), is skipped by the only face. The numbers 3 and 4 must
  // therefore still find their points although the node ends up with three vertices.
  AddFace(element, {1, 3, 4});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  EXPECT_EQ(mesh.GetVertexCount(), 3);
  CtbmlMesh out;
  // The first two values are the element to fill and the material id for faces that have none,
  // where 0 writes no group for them. Tests that read normals back pass true third, and those that
  // read material groups back pass true fourth.
  ASSERT_TRUE(mesh.WriteToMarkup({&out, 0, false, false}));
  EXPECT_EQ(out.GetVertexCount(), 3);
  for (int i = 0; i < out.GetVertexCount(); ++i) EXPECT_NE(out.GetVertex(i)->GetX(), 9);
}

TEST(MeshMarkup, ARepeatedLoopIsMadeOnDuplicatedVertices) {
  CtbmlMesh element;
  AddVertices(element, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)});
  AddFace(element, {1, 2, 3});
  AddFace(element, {1, 2, 3});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  // An ASSERT leaves the test at once, which keeps the GetFace calls below from asking for a face
  // that was not made.
  ASSERT_EQ(mesh.GetFaceCount(), 2);
  // The second face gets three vertices of its own instead of being dropped, so vertices and edges
  // both come to 3 + 3. Sharing would have left three of each.
  EXPECT_EQ(mesh.GetVertexCount(), 6);
  EXPECT_EQ(mesh.GetEdgeCount(), 6);
  // The second face shares no edge with the first.
  CtbCollection<CtbEdge*> first, second;
  mesh.GetFace(0)->CollectEdges(first);
  mesh.GetFace(1)->CollectEdges(second);
  // A negative index means the edge is not in the first face's list.
  for (CtbEdge* e : second) EXPECT_LT(first.IndexOf(e), 0);
  for (const CtbVertex* v : mesh.GetVertices()) EXPECT_EQ(v->z, 0);
}

TEST(MeshMarkup, ShortTextureAndNormalListsAreNotUsed) {
  CtbmlMesh element;
  AddVertices(element, kStrip);
  AddTexCoords(element, 3);
  // Two normals and two texture coordinates for three corners: both lists are passed over and the
  // face is still made. The element has no normals at all, so numbers in a short list do not drop
  // the face, as those in a full list do in BadNumbersDropTheFaceCleanly.
  AddFace(element, {1, 2, 3}, {1, 2}, {1, 2});
  AddFace(element, {1, 3, 4}, {}, {1, 2, 3});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  ASSERT_EQ(mesh.GetFaceCount(), 2);
  EXPECT_EQ(mesh.GetFace(0)->CornerUVs().Count(), 0);
  EXPECT_EQ(mesh.GetFace(1)->CornerUVs().Count(), 3);
  EXPECT_EQ(SharpEdgeCount(mesh), 0);

  CtbmlMesh out;
  ASSERT_TRUE(mesh.WriteToMarkup({&out, 0, false, false}));
  EXPECT_EQ(out.GetTextureCoordinateCount(), 3);
  EXPECT_EQ(out.GetFace(0)->GetTextureCoordinateIndexCount(), 0);
  EXPECT_EQ(out.GetFace(1)->GetTextureCoordinateIndexCount(), 3);
  // The written numbers name the same texture coordinates as the read ones.
  for (int k = 0; k < 3; ++k) {
    // The written vertex numbers need not match the read ones, so the corner is identified by its
    // position. Vertices 1, 3 and 4 were read with texture numbers 1, 2 and 3, so their U must be
    // 0, 0.1 and 0.2; vertex 3 at (1, 1, 0), for example, is corner 1 and expects 0.1.
    const int v = out.GetFace(1)->GetVertexIndex(k);
    const int t = out.GetFace(1)->GetTextureCoordinateIndex(k);
    const V p(out.GetVertex(v - 1)->GetX(), out.GetVertex(v - 1)->GetY(), 0);
    const int readVertex = p == V(0, 0, 0) ? 1 : (p == V(1, 1, 0) ? 3 : 4);
    const int readCorner = readVertex == 1 ? 0 : (readVertex == 3 ? 1 : 2);
    EXPECT_DOUBLE_EQ(out.GetTextureCoordinate(t - 1)->GetU(), 0.1 * readCorner);
  }
}

TEST(MeshMarkup, WritingWithoutTextureCoordinatesWritesNone) {
  CtbmlMesh element;
  AddVertices(element, kStrip);
  AddTexCoords(element, 4);  // listed but used by no face
  AddFace(element, {1, 2, 3});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  CtbmlMesh out;
  ASSERT_TRUE(mesh.WriteToMarkup({&out, 0, true, false}));
  EXPECT_EQ(out.GetTextureCoordinateCount(), 0);
  EXPECT_EQ(out.GetFace(0)->GetTextureCoordinateIndexCount(), 0);
}

TEST(MeshMarkup, DifferingNormalNumbersMakeASharpEdge) {
  for (bool differ : {false, true}) {
    CtbmlMesh element;
    AddVertices(element, kStrip);
    AddFace(element, {1, 2, 3}, {1, 1, 1});
    // The triangles share the edge 1-3. With differ set, vertex 3 has normal 1 in the first face
    // and 2 in the second, while vertex 1 has normal 1 in both, so a difference at one end is
    // enough to make the edge sharp.
    AddFace(element, {1, 3, 4}, {1, differ ? 2 : 1, 1});
    // Both normals must exist, since a full list with a number past the end drops its face. Adding
    // them after the faces is fine because the numbers are looked up only when the node is built.
    AddNormals(element, 2);
    CsgMesh mesh;
    ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
    EXPECT_EQ(SharpEdgeCount(mesh), differ ? 1 : 0) << differ;
  }
}

TEST(MeshMarkup, SharpEdgeChainsMarkTheirEdges) {
  CtbmlMesh element;
  AddVertices(element, kStrip);
  AddFace(element, {1, 2, 3});
  AddFace(element, {1, 3, 4});
  CtbmlSharpEdge* chain = element.AddSharpEdge();
  for (int v : {2, 3, 1, 0, 77, 4}) chain->AddVertexIndex(v);
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  // 2-3 and 3-1 exist; pairs with 0 or 77 are skipped; 77-4 too.
  EXPECT_EQ(SharpEdgeCount(mesh), 2);
}

TEST(MeshMarkup, MaterialGroupsAreOffsetByTheBaseAndWrittenBack) {
  CtbmlMesh element;
  AddVertices(element, kStrip);
  AddFace(element, {1, 2, 3});
  AddFace(element, {1, 3, 4});
  AddFace(element, {2, 5, 6, 3});
  // Of these numbers only 1 and 3 name one of the three faces; 0, 4 and -1 are ignored without
  // failing the build. The second face is left without a material on purpose, to exercise the
  // default below.
  AddGroup(element, 2, {0, 1, 3, 4, -1});
  CsgMesh mesh;
  // The base is added to the group's id, so 2 becomes 5 + 2 = 7 on the faces.
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 5));
  EXPECT_TRUE(mesh.GetFace(0)->HasMaterial(7));
  EXPECT_TRUE(mesh.GetFace(1)->HasNoMaterial());
  EXPECT_TRUE(mesh.GetFace(2)->HasMaterial(7));
  CtbCollection<CtbFace*> faces;
  EXPECT_EQ(mesh.CollectFacesWithMaterial(7, faces), 2);
  // The list of ids is rebuilt from the faces before it is read. Id 0 stands for the face without
  // a material and comes after 7 here, so the list is not in ascending order.
  mesh.RebuildMaterialIds();
  EXPECT_EQ(mesh.GetMaterialIds().Count(), 2);
  EXPECT_EQ(mesh.GetMaterialIds().GetAt(0), 7);
  EXPECT_EQ(mesh.GetMaterialIds().GetAt(1), 0);
  EXPECT_TRUE(mesh.HasMaterialId(0));

  CtbmlMesh noDefault;
  ASSERT_TRUE(mesh.WriteToMarkup({&noDefault, 0, false, true}));
  ASSERT_EQ(noDefault.GetMaterialGroupCount(), 1);
  const CtbmlMaterialGroup& g = *noDefault.GetMaterialGroup(0);
  // The written id is 7, not 2: writing does not take the base off again. Reading this element
  // back with base 5 would give 12.
  EXPECT_EQ(g.GetMaterialId(), 7u);
  ASSERT_EQ(g.GetFaceIndexCount(), 2);
  // Face indices 0 and 2 are written as the numbers 1 and 3.
  EXPECT_EQ(g.GetFaceIndex(0), 1);
  EXPECT_EQ(g.GetFaceIndex(1), 3);

  CtbmlMesh withDefault;
  // With a default id of 3, the face without a material gets a group of its own after the others,
  // where it is listed as face number 2.
  ASSERT_TRUE(mesh.WriteToMarkup({&withDefault, 3, false, true}));
  ASSERT_EQ(withDefault.GetMaterialGroupCount(), 2);
  EXPECT_EQ(withDefault.GetMaterialGroup(1)->GetMaterialId(), 3u);
  EXPECT_EQ(withDefault.GetMaterialGroup(1)->GetFaceIndex(0), 2);
}

TEST(MeshMarkup, EqualCornerNormalsShareOneNormal) {
  CtbmlMesh element;
  // A flat quad strip, the second quad tilted by less than the written precision.
  AddVertices(element, {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(2, 0, 0.00001), V(2, 1, 0.00001)});
  AddFace(element, {1, 2, 3, 4});
  AddFace(element, {2, 5, 6, 3});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  CtbmlMesh out;
  ASSERT_TRUE(mesh.WriteToMarkup({&out, 0, true, false}));
  ASSERT_EQ(out.GetNormalCount(), 1);
  EXPECT_EQ(out.GetNormal(0)->GetZ(), 1);
  // The corners at vertices 2 and 3 lie on both quads and the other two on the tilted quad alone,
  // yet all four refer to normal 1.
  EXPECT_EQ(NormalList(*out.GetFace(1)), (std::vector<int>{1, 1, 1, 1}));
}

TEST(MeshMarkup, ASharpEdgeSurvivesTheRoundTripThroughNormals) {
  // A folded pair of triangles: the crease is sharp on reading, so the corners on either side get
  // different normals on writing, and reading those back makes the same edge sharp again.
  CtbmlMesh element;
  AddVertices(element, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)});
  AddFace(element, {1, 2, 3}, {1, 1, 1});
  // The faces share the edge 1-2 and stand at a right angle, the first facing +z and this one +y.
  // Their normal numbers differ at both ends of that edge.
  AddFace(element, {1, 4, 2}, {2, 2, 2});
  AddNormals(element, 2);
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  ASSERT_EQ(SharpEdgeCount(mesh), 1);
  CtbmlMesh out;
  ASSERT_TRUE(mesh.WriteToMarkup({&out, 0, true, false}));
  EXPECT_EQ(out.GetNormalCount(), 2);
  CsgMesh again;
  ASSERT_TRUE(again.BuildFromMarkup(&out, 0));
  EXPECT_EQ(SharpEdgeCount(again), 1);

  // Without the crease both ends of the shared edge take the mean of the two faces, one normal for
  // the four corners there, beside the two lone corners' face normals.
  CtbmlMesh smoothElement;
  AddVertices(smoothElement, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)});
  // The fold is the same, but no normal numbers are given, so the edge is not sharp: reading does
  // not derive sharpness from the angle.
  AddFace(smoothElement, {1, 2, 3});
  AddFace(smoothElement, {1, 4, 2});
  CsgMesh smooth;
  ASSERT_TRUE(smooth.BuildFromMarkup(&smoothElement, 0));
  CtbmlMesh smoothOut;
  ASSERT_TRUE(smooth.WriteToMarkup({&smoothOut, 0, true, false}));
  // The three are the mean of +z and +y for the shared corners, +z at vertex 3 and +y at vertex 4.
  EXPECT_EQ(smoothOut.GetNormalCount(), 3);
}

TEST(MeshMarkup, ReadThenWrittenKeepsEveryLoop) {
  CtbmlMesh element;
  AddVertices(element, kStrip);
  AddFace(element, {1, 2, 3});
  AddFace(element, {1, 3, 4});
  AddFace(element, {2, 5, 6, 3});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  CtbmlMesh out;
  ASSERT_TRUE(mesh.WriteToMarkup({&out, 0, false, false}));
  ASSERT_EQ(out.GetFaceCount(), 3);
  ASSERT_EQ(out.GetVertexCount(), 6);
  for (int f = 0; f < 3; ++f) {
    std::vector<int> written;
    for (int number : VertexList(*out.GetFace(f))) {
      const CtbmlVertex* v = out.GetVertex(number - 1);
      const V p(v->GetX(), v->GetY(), v->GetZ());
      int readNumber = 0;
      // The positions in kStrip all differ, so at most one matches. Without a match readNumber
      // stays 0, which no read loop contains, and the comparison below fails.
      for (size_t i = 0; i < kStrip.size(); ++i)
        if (kStrip[i] == p) readNumber = static_cast<int>(i) + 1;
      written.push_back(readNumber);
    }
    // This accepts a loop that starts at another corner but not one that runs the other way round.
    // The next test is stricter and compares the loops as they stand.
    EXPECT_EQ(Canonical(written), Canonical(VertexList(*element.GetFace(f)))) << "face " << f;
  }
  // Writing leaves no visit marks behind.
  for (const CtbVertex* v : mesh.GetVertices()) EXPECT_EQ(v->mark, 0);
}

TEST(MeshMarkup, AMeshReadAndWrittenGivesTheSameLists) {
  // Faces that take their vertices out of order and from a corner other than the lowest, with
  // texture coordinates, so the vertex list, every loop and every corner's numbers must come back
  // exactly as they were read.
  CtbmlMesh element;
  AddVertices(element, kStrip);
  AddTexCoords(element, 4);
  // Each texture number equals the vertex number at its corner, so a loop rotated without its
  // texture coordinates would show up below.
  AddFace(element, {3, 1, 2}, {}, {3, 1, 2});
  AddFace(element, {4, 1, 3}, {}, {4, 1, 3});
  AddFace(element, {5, 6, 3, 2});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  CtbmlMesh out;
  ASSERT_TRUE(mesh.WriteToMarkup({&out, 0, true, false}));
  ASSERT_EQ(out.GetVertexCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(V(out.GetVertex(i)->GetX(), out.GetVertex(i)->GetY(), 0), kStrip[i]) << i;
  ASSERT_EQ(out.GetFaceCount(), 3);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(VertexList(*out.GetFace(f)), VertexList(*element.GetFace(f))) << "face " << f;
  for (int k = 0; k < 3; ++k) {
    const int t = out.GetFace(0)->GetTextureCoordinateIndex(k);
    // The U expected for a read number t is 0.1 * (t - 1). The first corner was read with number 3
    // and must give 0.2, whatever number it is written with.
    EXPECT_DOUBLE_EQ(out.GetTextureCoordinate(t - 1)->GetU(), 0.1 * (element.GetFace(0)->GetTextureCoordinateIndex(k) - 1));
  }
  // And once more: the written element reads back to the same lists again, normals included.
  CsgMesh again;
  ASSERT_TRUE(again.BuildFromMarkup(&out, 0));
  CtbmlMesh second;
  ASSERT_TRUE(again.WriteToMarkup({&second, 0, true, false}));
  // The comparison is with the first written element, not the original, because the original has
  // no normals to compare.
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(VertexList(*second.GetFace(f)), VertexList(*out.GetFace(f)));
    EXPECT_EQ(NormalList(*second.GetFace(f)), NormalList(*out.GetFace(f)));
  }
}

// One case: a face to add in front of a sound one, and the number of faces the node should have
// afterwards. 1 means that only the sound face was made, 2 that both were.
struct HostileFace {
  const char* name;
  std::vector<int> v, n, t;
  int facesMade;
};

// GoogleTest finds this overload by the type's namespace and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const HostileFace& c, std::ostream* os) { *os << c.name; }

class HostileMeshMarkup : public ::testing::TestWithParam<HostileFace> {};

TEST_P(HostileMeshMarkup, BadNumbersDropTheFaceCleanly) {
  const HostileFace& c = GetParam();
  CtbmlMesh element;
  AddVertices(element, kStrip);
  // Two texture coordinates and one normal set the limits for the cases: texture number 3 and
  // normal number 2 are already past the end.
  AddTexCoords(element, 2);
  AddNormals(element, 1);
  AddFace(element, c.v, c.n, c.t);
  AddFace(element, {1, 2, 3});
  // At most two faces exist, so 3 and the largest int never name one. The bad vertex numbers also
  // go into a sharp edge chain below, to reach that path with the same input.
  AddGroup(element, 1, {1, 2, 3, 2147483647});
  CtbmlSharpEdge* chain = element.AddSharpEdge();
  for (int v : c.v) chain->AddVertexIndex(v);
  CsgMesh mesh;
  // With the largest int as base, adding the group's id 1 goes past the range of int. The test
  // asks only that building and writing succeed and that the face count is right, not which id
  // results.
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 2147483647));
  EXPECT_EQ(mesh.GetFaceCount(), c.facesMade);
  CtbmlMesh out;
  EXPECT_TRUE(mesh.WriteToMarkup({&out, 0, true, true}));
}

// A face is dropped for a vertex, normal or texture number that is zero, negative or past the end,
// and for a loop of fewer than three corners. Repeated corners do not drop it, which is why those
// cases expect 2. GoogleTest needs the names to be unique and free of spaces, as they become part
// of the test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileMeshMarkup,
    ::testing::Values(HostileFace{"ZeroVertex", {0, 1, 2}, {}, {}, 1}, HostileFace{"NegativeVertex", {1, -2, 3}, {}, {}, 1},
                      HostileFace{"VertexPastTheEnd", {1, 2, 7}, {}, {}, 1},
                      HostileFace{"HugeVertex", {1, 2, 2147483647}, {}, {}, 1},
                      HostileFace{"TexturePastTheEnd", {1, 2, 3}, {}, {1, 2, 3}, 1},
                      HostileFace{"NegativeNormal", {1, 2, 3}, {1, -1, 1}, {}, 1},
                      HostileFace{"EmptyLoop", {}, {}, {}, 1}, HostileFace{"TwoCorners", {1, 2}, {}, {}, 1},
                      HostileFace{"RepeatedNeighbour", {1, 1, 2}, {}, {}, 2},
                      HostileFace{"RepeatedCorner", {1, 2, 1, 3}, {}, {}, 2},
                      HostileFace{"NormalPastTheEnd", {1, 2, 3}, {1, 2, 1}, {}, 1},
                      HostileFace{"Usable", {2, 5, 6, 3}, {1, 1, 1, 1}, {1, 2, 1, 2}, 2}),
    [](const ::testing::TestParamInfo<HostileFace>& info) { return std::string(info.param.name); });

TEST(MeshMarkup, AFaceOfManyCornersIsRead) {
  CtbmlMesh element;
  std::vector<V> ring;
  std::vector<int> loop;
  for (int i = 0; i < 2000; ++i) {
    // The product is a double before the division, so i / 2000 is never an integer division, which
    // would put all the points at angle 0.
    const double a = 2 * 3.141592653589793 * i / 2000;
    ring.push_back(V(std::cos(a), std::sin(a), 0));
    loop.push_back(i + 1);
  }
  AddVertices(element, ring);
  AddFace(element, loop);
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  EXPECT_EQ(mesh.GetFaceCount(), 1);
  EXPECT_EQ(mesh.GetVertexCount(), 2000);
  CtbmlMesh out;
  ASSERT_TRUE(mesh.WriteToMarkup({&out, 0, true, false}));
  EXPECT_EQ(out.GetFace(0)->GetVertexIndexCount(), 2000);
}

TEST(MeshNodeBox, EmptyMeshGivesTheClearedBoxAndVerticesStartTheBox) {
  CsgMesh mesh;
  const CtbBoundingBox empty = mesh.GetBoundingBox(true);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.centre, V(0, 0, 0));

  CtbmlMesh element;
  AddVertices(element, {V(10, 20, 30), V(12, 20, 30), V(10, 24, 31)});
  AddFace(element, {1, 2, 3});
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  // The box runs over 10..12, 20..24 and 30..31. Had it grown from the cleared box at the origin,
  // it would reach down to 0 on each axis.
  const CtbBoundingBox box = mesh.GetBoundingBox(false);
  EXPECT_EQ(box.centre, V(11, 22, 30.5));
  EXPECT_EQ(box.size, V(2, 4, 1));

  // With children, a child's box joins in through the child's matrix.
  CsgGroup child;
  CsgTransformed leaf;
  // This box is centred on the origin and spans -1 to 1 on each axis. Joined with the mesh's box
  // it gives x from -1 to 12, so centre 5.5 and size 13; y runs from -1 to 24 and z from -1 to 31.
  leaf.SetBoundingBox(CtbBoundingBox(0, 0, 0, 2, 2, 2));
  leaf.SetParent(&child);
  child.SetParent(&mesh);
  const CtbBoundingBox withChildren = mesh.GetBoundingBox(true);
  EXPECT_EQ(withChildren.centre, V(5.5, 11.5, 15));
  EXPECT_EQ(withChildren.size, V(13, 25, 32));
}

TEST(MeshNodeBox, CopyGeometryAddsAClosedBoxOfTheNodeBox) {
  CtbmlMesh element;
  AddVertices(element, {V(1, 2, 3), V(3, 2, 3), V(1, 6, 4)});
  AddFace(element, {1, 2, 3});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  CtbTopoMesh target;
  // The target receives the box round the node, not its triangle: x 1..3, y 2..6 and z 3..4,
  // centred on (2, 4, 3.5).
  mesh.CopyGeometryTo(target);
  EXPECT_EQ(target.GetVertexCount(), 8);
  EXPECT_EQ(target.GetEdgeCount(), 12);
  EXPECT_EQ(target.GetFaceCount(), 6);
  // No boundary edge means that each side is joined to its neighbours, rather than six loose quads
  // lying in place.
  for (const CtbEdge* e : target.Edges()) EXPECT_FALSE(e->IsBoundary());
  double area = 0;
  for (const CtbFace* f : target.Faces()) {
    area += f->ComputeArea();
    V n;
    f->ComputeNormal(n);
    V c;
    f->GetCentroid(c);
    // Outward normals: the centroid of each side lies on the side its normal points to.
    EXPECT_GT(n.Dot(c - V(2, 4, 3.5)), 0);
  }
  // The sides measure 2, 4 and 1, so the total is 2 * (8 + 2 + 4) = 28.
  EXPECT_NEAR(area, 2 * (2 * 4 + 2 * 1 + 4 * 1), 1e-9);
}

TEST(MeshNodeChanges, EditsAreReportedOnceAndEmptyTheDrawers) {
  CsgMesh mesh;
  EXPECT_FALSE(mesh.TakeChanged());
  CtbmlMesh element;
  AddVertices(element, kStrip);
  AddFace(element, {1, 2, 3});
  AddFace(element, {1, 3, 4});
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  // The first call reports the build and resets the report, so the second finds nothing new.
  EXPECT_TRUE(mesh.TakeChanged());
  EXPECT_FALSE(mesh.TakeChanged());

  mesh.GetSmoothDrawer().Build(&mesh.GetTopoMesh(), nullptr);
  EXPECT_TRUE(mesh.GetSmoothDrawer().IsValid());
  // Flagging a face refills the selection drawer but does not count as a change to the mesh. The 9
  // values are one triangle's three corners with three coordinates each.
  mesh.SetFaceFlagA(1, true);
  EXPECT_FALSE(mesh.TakeChanged());
  EXPECT_EQ(mesh.GetFlagAFaceDrawer().Triangles().Count(), 9);
  mesh.Changed(0);
  EXPECT_TRUE(mesh.TakeChanged());
  EXPECT_FALSE(mesh.GetSmoothDrawer().IsValid());
  EXPECT_EQ(mesh.GetSmoothDrawer().Triangles().Count(), 0);
  // The selection drawer is refilled at once.
  EXPECT_EQ(mesh.GetFlagAFaceDrawer().Triangles().Count(), 9);
  mesh.SetFaceFlagA(1, false);
  EXPECT_EQ(mesh.GetFlagAFaceDrawer().Triangles().Count(), 0);
  EXPECT_FALSE(mesh.HasSelectedFaces());
}

TEST(MeshNodeFlags, FacesFlagTheirEdgesAndCornersAndClearingKeepsWhatNeighboursHold) {
  CtbmlMesh element;
  AddVertices(element, kStrip);
  AddFace(element, {1, 2, 3});
  AddFace(element, {1, 3, 4});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  mesh.SetFaceFlagA(0, true);
  mesh.SetFaceFlagA(1, true);
  CtbCollection<CtbEdge*> edges;
  mesh.CollectSelectedEdges(edges);
  // Two triangles with a common diagonal have 3 + 3 - 1 = 5 edges and four corners.
  EXPECT_EQ(edges.Count(), 5);
  CtbCollection<CtbVertex*> vertices;
  mesh.CollectSelectedVertices(vertices);
  EXPECT_EQ(vertices.Count(), 4);

  mesh.SetFaceFlagA(1, false);
  edges.Clear();
  mesh.CollectSelectedEdges(edges);
  // The shared edge stays flagged for the first face, the second face's own two edges do not.
  EXPECT_EQ(edges.Count(), 3);
  CtbCollection<int> indices;
  mesh.CollectSelectedVertexIndices(indices);
  // Vertex 4 belongs to the second face alone and loses its flag; vertices 1 and 3 keep theirs
  // through the first face.
  EXPECT_EQ(indices.Count(), 3);
  EXPECT_TRUE(mesh.HasSelectedFaces());

  mesh.ClearFlagsA();
  EXPECT_FALSE(mesh.HasSelectedEdges());
  EXPECT_FALSE(mesh.HasSelectedVertices());
  // An edge flags its two end vertices. Clearing it releases both, since no other flagged edge or
  // face holds them after ClearFlagsA.
  mesh.SetEdgeFlagA(0, true);
  vertices.Clear();
  mesh.CollectSelectedVertices(vertices);
  EXPECT_EQ(vertices.Count(), 2);
  mesh.SetEdgeFlagA(0, false);
  EXPECT_FALSE(mesh.HasSelectedVertices());
  mesh.ToggleFaceFlagA(0);
  EXPECT_TRUE(mesh.HasSelectedFaces());
  mesh.SetFaceFlagB(1, true);
  EXPECT_EQ(mesh.GetFlagBFaceDrawer().Triangles().Count(), 9);
  mesh.SetFaceFlagB(1, false);
  EXPECT_EQ(mesh.GetFlagBFaceDrawer().Triangles().Count(), 0);
}

TEST(MeshNodeCopy, CloneCopiesGeometryAndNode) {
  CtbmlMesh element;
  AddVertices(element, kStrip);
  AddFace(element, {2, 5, 6, 3});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  mesh.GetTransform().SetTranslation(V(1, 2, 3));
  mesh.SetName(CtbString("Wall"));
  // The caller owns the clone. It is held through the base type, so the cast below also checks
  // that the copy is a mesh node and not just an entity.
  std::unique_ptr<CtbEntity> copy(mesh.Clone());
  auto* clone = dynamic_cast<CsgMesh*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetName(), "Wall");
  EXPECT_EQ(clone->GetFaceCount(), 1);
  EXPECT_EQ(clone->GetVertexCount(), 4);
  EXPECT_EQ(clone->GetTransform(), mesh.GetTransform());
  EXPECT_EQ(clone->GetBoundingBox(false).size, mesh.GetBoundingBox(false).size);
  // Emptying the clone must leave the source's four vertices in place, which shows that the two
  // share no geometry.
  clone->Clear();
  EXPECT_EQ(clone->GetVertexCount(), 0);
  EXPECT_EQ(mesh.GetVertexCount(), 4);
}

TEST(MeshNodeQueries, BorderRingAreaAndScaledNormals) {
  CtbmlMesh element;
  // A row of three unit quads.
  AddVertices(element, {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0), V(0, 1, 0), V(1, 1, 0), V(2, 1, 0),
                        V(3, 1, 0)});
  AddFace(element, {1, 2, 6, 5});
  AddFace(element, {2, 3, 7, 6});
  AddFace(element, {3, 4, 8, 7});
  CsgMesh mesh;
  ASSERT_TRUE(mesh.BuildFromMarkup(&element, 0));
  // The area is taken before the node is scaled further down, so it is that of three unit quads.
  EXPECT_NEAR(mesh.GetSurfaceArea(), 3, 1e-12);
  CtbCollection<CtbFace*> input;
  input.Append(mesh.GetFace(0));
  input.Append(mesh.GetFace(1));
  CtbCollection<CtbFace*> border, ring;
  // The border is the part of the input that touches faces outside it. Face 1 touches face 2; face
  // 0 has only face 1 and the open edge of the mesh beside it, so it does not count.
  mesh.CollectBorderFaces(input, border);
  ASSERT_EQ(border.Count(), 1);
  EXPECT_EQ(border.GetAt(0), mesh.GetFace(1));
  // The ring is the opposite side of that border: faces outside the input that touch it, here face
  // 2.
  mesh.CollectRingFaces(input, ring);
  ASSERT_EQ(ring.Count(), 1);
  EXPECT_EQ(ring.GetAt(0), mesh.GetFace(2));

  // Stretching along z leaves a flat mesh at z = 0 with its normal along z, and the result must
  // still have length 1 rather than carry the factor 4.
  mesh.GetTransform().SetScale(V(1, 1, 4));
  V n;
  EXPECT_TRUE(mesh.GetFaceNormalScaled(mesh.GetFace(0), n));
  EXPECT_NEAR(n.z, 1, 1e-12);
  EXPECT_FALSE(mesh.GetFaceNormalScaled(nullptr, n));
  mesh.SetFaceFlagA(2, true);
  EXPECT_EQ(mesh.GetSelectionNormalScaled(n), 1);
  EXPECT_NEAR(n.z, 1, 1e-12);
}

}  // namespace
