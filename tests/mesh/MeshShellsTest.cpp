// Whole shells: a face extruded into a prism, mirror images, revolutions and appended copies.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

int OpenEdges(const CtbTopoMesh& mesh) {
  int open = 0;
  for (const CtbEdge* e : mesh.Edges()) open += IsBoundaryEdge(e) ? 1 : 0;
  return open;
}

// The faces made after the first `from`, each facing away from the centre.
int InwardFacesFrom(const CtbTopoMesh& mesh, int from, const CtbVect3<double>& centre) {
  int inward = 0;
  for (int k = from; k < mesh.GetFaceCount(); ++k) {
    const CtbFace* f = mesh.Faces().GetAt(k);
    CtbVect3<double> c;
    f->GetCentroid(c);
    inward += Normal(f).Dot(c - centre) <= 0 ? 1 : 0;
  }
  return inward;
}

struct ExtrusionCase {
  std::string name;
  double dz;
  double capZ;  // where the cap with the square's orientation, materials and UVs lies
};

void PrintTo(const ExtrusionCase& c, std::ostream* os) { *os << c.name; }

class CreatorExtrusion : public MeshTest, public testing::WithParamInterface<ExtrusionCase> {};

TEST_P(CreatorExtrusion, ClosesAPrismAroundACopyOfTheFace) {
  Scene s;
  BuildGrid(s, 1, 1, true, 5);
  CtbTopoMeshCreator creator(&s.mesh);
  ASSERT_TRUE(creator.ExtrudeFace(s.f[0], CtbVect3<double>(0, 0, GetParam().dz)));
  EXPECT_EQ(s.mesh.GetVertexCount(), 4 + 8);
  EXPECT_EQ(s.mesh.GetEdgeCount(), 4 + 12);
  EXPECT_EQ(s.mesh.GetFaceCount(), 1 + 6);
  EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
  EXPECT_EQ(OpenEdges(s.mesh), 4);  // only the original square's
  EXPECT_EQ(InwardFacesFrom(s.mesh, 1, CtbVect3<double>(0.5, 0.5, GetParam().dz / 2)), 0);
  int caps = 0;
  for (int k = 1; k < s.mesh.GetFaceCount(); ++k) {
    CtbFace* f = s.mesh.GetFace(k);
    if (!f->HasMaterial(5)) continue;
    ++caps;
    CtbVect3<double> c;
    f->GetCentroid(c);
    EXPECT_NEAR(c.z, GetParam().capZ, 1e-12);
    // The square's orientation, which faces outwards at either end.
    EXPECT_NEAR(Normal(f).z, 1, 1e-12);
    EXPECT_EQ(f->CornerUVs().Count(), 4);
  }
  EXPECT_EQ(caps, 1);
}

INSTANTIATE_TEST_SUITE_P(Creator, CreatorExtrusion,
                         testing::Values(ExtrusionCase{"Up", 2, 2}, ExtrusionCase{"Down", -2, 0}),
                         [](const testing::TestParamInfo<ExtrusionCase>& info) { return info.param.name; });

TEST_F(MeshTest, CreatorExtrusionInTheFacePlaneRefused) {
  Scene s;
  BuildGrid(s, 1, 1);
  const std::string before = Dump(s.mesh);
  EXPECT_FALSE(CtbTopoMeshCreator(&s.mesh).ExtrudeFace(s.f[0], CtbVect3<double>(1, 0, 0)));
  EXPECT_EQ(Dump(s.mesh), before);
}

TEST_F(MeshTest, MirrorReflectsVerticesAndReversesFaces) {
  Scene s;
  BuildFaces(s, {{3, 5, 7}, {4, 5, 8}, {4, 6, 7}}, {{0, 1, 2}});
  s.f[0]->AddMaterial(2);
  CtbTopoMesh image;
  CtbTopoMeshCreator creator(&image);
  EXPECT_TRUE(creator.MirrorMesh(&s.mesh, CtbVect3<double>(1, 0, 0), CtbVect3<double>(2, 0, 0)));
  EXPECT_EQ(Point(image.GetVertex(0)->Position()), "(-1 5 7)");
  ASSERT_EQ(image.GetFaceCount(), 1);
  // The corners run the other way round, so the normal is the mirror image of the original's.
  // The images are made in the source's vertex order, so vertex numbers match.
  CtbCollection<CtbVertex*> source, mirrored;
  s.f[0]->CollectVertices(source);
  image.GetFace(0)->CollectVertices(mirrored);
  ASSERT_EQ(mirrored.Count(), 3);
  std::vector<int> forward, backward;
  for (int k = 0; k < 3; ++k) {
    forward.push_back(s.mesh.IndexOfVertex(source.GetAt(k)));
    backward.push_back(image.IndexOfVertex(mirrored.GetAt(2 - k)));
  }
  std::rotate(backward.begin(), std::find(backward.begin(), backward.end(), forward[0]), backward.end());
  EXPECT_EQ(backward, forward);
  const CtbVect3<double> n = Normal(s.f[0]);
  const CtbVect3<double> m = Normal(image.GetFace(0));
  EXPECT_NEAR(m.x, -n.x, 1e-12);
  EXPECT_NEAR(m.y, n.y, 1e-12);
  EXPECT_NEAR(m.z, n.z, 1e-12);
  EXPECT_TRUE(image.GetFace(0)->HasMaterial(2));
  EXPECT_EQ(CheckMeshInvariants(image), "");
  EXPECT_FALSE(creator.MirrorMesh(&s.mesh, CtbVect3<double>(), CtbVect3<double>()));
}

TEST_F(MeshTest, MirrorOfAMeshIntoItselfDoublesIt) {
  Scene s;
  BuildGrid(s, 2, 1);
  EXPECT_TRUE(CtbTopoMeshCreator(&s.mesh).MirrorMesh(&s.mesh, CtbVect3<double>(-1, 0, 0), CtbVect3<double>(1, 0, 0)));
  EXPECT_EQ(s.mesh.GetVertexCount(), 12);
  EXPECT_EQ(s.mesh.GetFaceCount(), 4);
  EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
  // Texture coordinates follow their corners into the image.
  EXPECT_EQ(LastFace(s.mesh)->CornerUVs().Count(), 4);
}

TEST_F(MeshTest, RevolvedProfileMakesQuadBands) {
  CtbTopoMesh mesh;
  CtbTopoMeshCreator creator(&mesh);
  CtbCollection<CtbVect3<double>> profile;
  profile.Append({1, 0, 0});
  profile.Append({1, 0, 1});
  profile.Append({1, 0, 2});
  EXPECT_TRUE(creator.Revolve(profile, CtbVect3<double>(0, 0, 1), CtbVect3<double>(), 8, 0));
  EXPECT_EQ(mesh.GetVertexCount(), 24);
  EXPECT_EQ(mesh.GetFaceCount(), 16);
  for (const CtbFace* f : mesh.Faces()) EXPECT_EQ(f->vertexCount, 4);
  EXPECT_EQ(CheckMeshInvariants(mesh, Shape::kManifold), "");
  // A tube open at both ends: two rims of 8 edges.
  EXPECT_EQ(OpenEdges(mesh), 16);
  EXPECT_EQ(EulerCharacteristic(mesh), 0);
  CtbCollection<CtbVect3<double>> one;
  one.Append({1, 0, 0});
  EXPECT_FALSE(creator.Revolve(one, CtbVect3<double>(0, 0, 1), CtbVect3<double>(), 8, 0));
}

TEST_F(MeshTest, AppendMeshesCopiesEachEntry) {
  Scene s;
  BuildGrid(s, 1, 1);
  CtbTopoMesh mesh;
  CtbCollection<CtbTopoMesh*> list;
  list.Append(&s.mesh);
  list.Append(nullptr);
  list.Append(&s.mesh);
  EXPECT_TRUE(CtbTopoMeshCreator(&mesh).AppendMeshes(list));
  EXPECT_EQ(mesh.GetVertexCount(), 8);
  EXPECT_EQ(mesh.GetFaceCount(), 2);
  EXPECT_EQ(EulerCharacteristic(mesh), 2);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
}

// Every corner of the copy's face stands at the copy of a corner of the original face, with the same
// texture coordinate, and the corners follow each other the same way round or the other way. Vertex
// copies are numbered as their originals, from `offset` on. Answers the corners that do not match.
struct CornerMatch {
  CornerMatch(const CtbTopoMesh& original, const CtbTopoMesh& copy, int offset_) : originals(original.Vertices()), offset(offset_) {
    const CtbCollection<CtbVertex*>& copies = copy.Vertices();
    for (int k = 0; k < copies.Count(); ++k) number[copies.GetAt(k)] = k;
  }
  int NotMatching(const CtbFace* of, const CtbFace* cf, bool reversed) const;

  const CtbCollection<CtbVertex*>& originals;
  const int offset;
  std::map<const CtbVertex*, int> number;
};

int CornerMatch::NotMatching(const CtbFace* of, const CtbFace* cf, bool reversed) const {
  const auto originalOf = [&](const CtbVertex* v) { return originals.GetAt(number.at(v) - offset); };
  int wrong = 0;
  const CtbHalfEdge* h = cf->firstHalfEdge;
  do {
    const CtbHalfEdge* g = FindCornerHalfEdge(of, originalOf(h->vertex));
    CtbVect3<double> uvCopy(-1, -1, -1), uvOriginal(-2, -2, -2);
    h->GetUV(uvCopy);
    if (g != nullptr) g->GetUV(uvOriginal);
    const CtbHalfEdge* following = g == nullptr ? nullptr : (reversed ? g->previous : g->next);
    if (g == nullptr || !(uvCopy == uvOriginal) || following->vertex != originalOf(h->next->vertex)) ++wrong;
    h = h->next;
  } while (h != cf->firstHalfEdge);
  return wrong;
}

// Meshes of thousands of elements (their copies go through tables by record number): the mirror
// image, the flipped mesh and an appended copy carry every face with its corners and their texture
// coordinates.
TEST_F(MeshTest, LargeMirrorsFlipsAndCopiesCarryEveryCorner) {
  const int n = 70;
  {
    Scene s;
    BuildGrid(s, n, n);
    CtbTopoMesh image;
    ASSERT_TRUE(CtbTopoMeshCreator(&image).MirrorMesh(&s.mesh, CtbVect3<double>(-1, 0, 0), CtbVect3<double>(1, 0, 0)));
    ASSERT_EQ(image.GetFaceCount(), n * n);
    EXPECT_EQ(CheckMeshInvariants(image), "");
    const CornerMatch match(s.mesh, image, 0);
    int wrong = 0;
    for (int k = 0; k < n * n; ++k) wrong += match.NotMatching(s.mesh.Faces().GetAt(k), image.Faces().GetAt(k), true);
    EXPECT_EQ(wrong, 0);
    image.DeleteElements();
    image.ClearLists();
  }
  {
    Scene s, original;
    BuildGrid(s, n, n);
    BuildGrid(original, n, n);
    ASSERT_EQ(CtbTopoMeshEditor(&s.mesh).FlipAllFaces(), kMeshEditDone);
    ASSERT_EQ(s.mesh.GetFaceCount(), n * n);
    EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
    const CornerMatch match(original.mesh, s.mesh, 0);
    int wrong = 0;
    for (int k = 0; k < n * n; ++k) wrong += match.NotMatching(original.mesh.Faces().GetAt(k), s.mesh.Faces().GetAt(k), true);
    EXPECT_EQ(wrong, 0);
  }
  {
    Scene s;
    BuildGrid(s, n, n);
    const int vertices = s.mesh.GetVertexCount();
    ASSERT_EQ(CtbTopoMeshEditor(&s.mesh).AppendMesh(&s.mesh), kMeshEditDone);
    ASSERT_EQ(s.mesh.GetFaceCount(), 2 * n * n);
    EXPECT_EQ(CheckMeshInvariants(s.mesh), "");
    const CornerMatch match(s.mesh, s.mesh, vertices);
    int wrong = 0;
    for (int k = 0; k < n * n; ++k) wrong += match.NotMatching(s.mesh.Faces().GetAt(k), s.mesh.Faces().GetAt(n * n + k), false);
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace mesh_test
