// The mesh node's editing entry points, merging of nodes, triangulation, OBJ import and the
// selection queries it forwards to its mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/CtbString.h"
#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "scene/CsgGroup.h"
#include "scene/CsgMesh.h"
#include "tests/support/MeshInvariants.h"
#include "tests/support/TempFolder.h"

namespace {

using V = CtbVect3<double>;
using mesh_test::CheckMeshInvariants;
using mesh_test::RecordsInUse;

// Every test gives back every record it took from the pools.
class MeshNodeEditing : public testing::Test {
 protected:
  ~MeshNodeEditing() override { EXPECT_EQ(RecordsInUse(), ""); }
};

// Quads of a grid nx by 1 in z = 0 facing +z, each corner with the texture coordinate (x, y).
std::vector<CtbFace*> BuildStrip(CsgMesh& node, int nx) {
  CtbTopoMesh& mesh = node.GetTopoMesh();
  std::vector<CtbVertex*> v;
  std::vector<CtbUV*> uv;
  for (int j = 0; j <= 1; ++j) {
    for (int i = 0; i <= nx; ++i) {
      v.push_back(new CtbVertex(i, j, 0));
      uv.push_back(new CtbUV(V(i, j, 0)));
      mesh.AddUV(uv.back());
    }
  }
  CtbTopoMeshCreator creator(&mesh);
  std::vector<CtbFace*> faces;
  for (int i = 0; i < nx; ++i) {
    CtbCollection<CtbVertex*> loop;
    CtbCollection<CtbUV*> uvs;
    for (int k : {i, i + 1, nx + 2 + i, nx + 1 + i}) {
      loop.Append(v[static_cast<size_t>(k)]);
      uvs.Append(uv[static_cast<size_t>(k)]);
    }
    faces.push_back(creator.MakeFaceWithUVs(loop, uvs));
  }
  node.MarkChanged();
  return faces;
}

// The positions of the mesh's vertices from the first on, each moved by d.
std::vector<V> Moved(const CtbTopoMesh& mesh, const V& d) {
  std::vector<V> out;
  for (const CtbVertex* v : mesh.Vertices()) out.push_back(v->Position() + d);
  return out;
}

std::vector<V> PositionsFrom(const CtbTopoMesh& mesh, int first, int count) {
  std::vector<V> out;
  for (int k = first; k < first + count; ++k) out.push_back(mesh.Vertices().GetAt(k)->Position());
  return out;
}

// The positions to a thousandth, each moved by d.
std::string Positions(const CtbTopoMesh& mesh, const V& d = V()) {
  std::string text;
  for (const CtbVertex* vertex : mesh.Vertices()) {
    const V p = vertex->Position() + d;
    const V* v = &p;
    auto n = [](double c) { return std::to_string(std::lround(c * 1000)); };
    text += "(" + n(v->x) + " " + n(v->y) + " " + n(v->z) + ")";
  }
  return text;
}

TEST_F(MeshNodeEditing, ImportObjMakesTheTrianglesAndDropsTheRest) {
  testsupport::TempFolder folder;
  const std::string path = folder.Write(
      "quad.obj",
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 5 5 5\nvn 0 0 1\n"
      "f 1//1 2//1 3//1\nf 1//9 3//9 4//9\nf 1 2 7\nf 1 1 2\nf 1 2 3\n");
  CsgMesh node;
  node.TakeChanged();
  ASSERT_TRUE(node.ImportObj(CtbString(path)));
  EXPECT_TRUE(node.TakeChanged());
  // The unused position and the triangles out of range, degenerate or repeated do not enter.
  EXPECT_EQ(node.GetVertexCount(), 4);
  EXPECT_EQ(node.GetEdgeCount(), 5);
  EXPECT_EQ(node.GetFaceCount(), 2);
  EXPECT_EQ(CheckMeshInvariants(node.GetTopoMesh()), "");

  CsgMesh other;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(other.ImportObj(CtbString(folder.File("absent.obj"))));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(other.GetFaceCount(), 0);
}

TEST_F(MeshNodeEditing, TriangulatedQuadKeepsMaterialsFlagAndTextureCoordinates) {
  CsgMesh node;
  std::vector<CtbFace*> faces = BuildStrip(node, 1);
  faces[0]->AddMaterial(3);
  faces[0]->AddMaterial(8);
  node.SetFaceFlagA(0, true);
  ASSERT_TRUE(node.TriangulateFace(faces[0]));
  ASSERT_EQ(node.GetFaceCount(), 2);
  EXPECT_EQ(node.GetEdgeCount(), 5);
  EXPECT_EQ(node.GetVertexCount(), 4);
  for (CtbFace* f : node.GetFaces()) {
    EXPECT_EQ(f->vertexCount, 3);
    EXPECT_TRUE(f->HasMaterial(3));
    EXPECT_TRUE(f->HasMaterial(8));
    EXPECT_EQ(f->flagA, 1);
    CtbVect3<double> n;
    f->ComputeNormal(n);
    EXPECT_NEAR(n.z, 1, 1e-12);
    // Every corner keeps its coordinate, the one at (0, 0) as well.
    CtbHalfEdge* h = f->firstHalfEdge;
    for (int k = 0; k < 3; ++k, h = h->next) {
      CtbVect3<double> uv;
      ASSERT_TRUE(h->GetUV(uv));
      EXPECT_EQ(uv.x, h->vertex->x);
      EXPECT_EQ(uv.y, h->vertex->y);
    }
  }
  EXPECT_EQ(CheckMeshInvariants(node.GetTopoMesh()), "");
  EXPECT_FALSE(node.TriangulateFace(nullptr));
}

TEST_F(MeshNodeEditing, ExtrudingFacesThatShareNoEdgeMovesEachOnItsOwn) {
  CsgMesh node;
  std::vector<CtbFace*> faces = BuildStrip(node, 3);
  CtbCollection<CtbFace*> apart;
  apart.Append(faces[0]);
  apart.Append(faces[2]);
  node.ExtrudeFaces(apart, 2);
  // Four sides each.
  EXPECT_EQ(node.GetFaceCount(), 3 + 8);
  EXPECT_EQ(CheckMeshInvariants(node.GetTopoMesh()), "");
  // The extruded faces are replaced by caps two units up; the middle one stays.
  int caps = 0;
  for (const CtbFace* f : node.GetFaces()) {
    CtbVect3<double> c, n;
    f->GetCentroid(c);
    f->ComputeNormal(n);
    if (c.z == 2 && n.z > 0.999) ++caps;
  }
  EXPECT_EQ(caps, 2);
  CtbVect3<double> middle;
  faces[1]->GetCentroid(middle);
  EXPECT_EQ(middle.z, 0);

  // Two faces side by side move as one block: a band of six sides round their outline.
  CsgMesh block;
  std::vector<CtbFace*> pair = BuildStrip(block, 2);
  CtbCollection<CtbFace*> together;
  together.Append(pair[0]);
  together.Append(pair[1]);
  block.ExtrudeFaces(together, 1);
  EXPECT_EQ(block.GetFaceCount(), 2 + 6);
  EXPECT_EQ(CheckMeshInvariants(block.GetTopoMesh()), "");
}

TEST_F(MeshNodeEditing, MergedNodesLieInWorldCoordinatesAndTheSourcesStayPut) {
  CsgGroup root;
  auto a = std::make_unique<CsgMesh>();
  auto b = std::make_unique<CsgMesh>();
  BuildStrip(*a, 1);
  BuildStrip(*b, 1);
  root.GetTransform().SetTranslation(V(0, 0, 10));
  root.AddChild(a.get());
  a->GetTransform().SetTranslation(V(1, 0, 0));
  b->GetTransform().SetRotation(V(0, 0, 0.3));
  b->GetTransform().SetScale(V(3, 3, 3));
  const std::string beforeA = Positions(a->GetTopoMesh());
  const std::string beforeB = Positions(b->GetTopoMesh());
  std::vector<V> bExact;
  for (const CtbVertex* v : b->GetVertices()) bExact.push_back(v->Position());

  CtbCollection<CsgMesh*> nodes;
  nodes.Append(a.get());
  nodes.Append(b.get());
  nodes.Append(a.get());  // listed twice: copied twice, moved once
  CsgMesh merged(nodes);
  EXPECT_EQ(merged.GetFaceCount(), 3);
  EXPECT_EQ(merged.GetVertexCount(), 12);
  EXPECT_EQ(CheckMeshInvariants(merged.GetTopoMesh()), "");
  EXPECT_EQ(Positions(a->GetTopoMesh()), beforeA);
  int k = 0;
  for (const CtbVertex* v : b->GetVertices()) EXPECT_EQ(v->Position(), bExact[static_cast<size_t>(k++)]);
  // The copies come in list order, each in its source's vertex order: a under the root lies at
  // (1, 0, 10) from its own origin; b's corner (1, 0, 0), scaled and turned, at 3 (cos, sin).
  EXPECT_EQ(PositionsFrom(merged.GetTopoMesh(), 0, 4), Moved(a->GetTopoMesh(), V(1, 0, 10)));
  EXPECT_EQ(PositionsFrom(merged.GetTopoMesh(), 8, 4), Moved(a->GetTopoMesh(), V(1, 0, 10)));
  bool foundTurned = false;
  for (const V& p : PositionsFrom(merged.GetTopoMesh(), 4, 4)) {
    foundTurned = foundTurned || (std::fabs(p.x - 3 * std::cos(0.3)) < 1e-9 && std::fabs(p.y - 3 * std::sin(0.3)) < 1e-9);
  }
  EXPECT_TRUE(foundTurned);

  // Into a node of its own placement: the world positions taken back into its coordinates.
  CsgMesh target;
  target.GetTransform().SetTranslation(V(0, 0, 10));
  CtbCollection<CsgMesh*> one;
  one.Append(a.get());
  target.AddMeshes(one);
  EXPECT_EQ(Positions(target.GetTopoMesh()), Positions(a->GetTopoMesh(), V(1, 0, 0)));
  EXPECT_EQ(Positions(a->GetTopoMesh()), beforeA);
  EXPECT_EQ(Positions(b->GetTopoMesh()), beforeB);

  // A node added to itself doubles.
  CtbCollection<CsgMesh*> self;
  self.Append(&target);
  target.AddMeshes(self);
  EXPECT_EQ(target.GetFaceCount(), 2);
  EXPECT_EQ(CheckMeshInvariants(target.GetTopoMesh()), "");
  root.RemoveAllChildren();
}

TEST_F(MeshNodeEditing, CopyMeshFromTakesTheMeshTransformAndParent) {
  CsgGroup root;
  auto source = std::make_unique<CsgMesh>();
  BuildStrip(*source, 2);
  source->GetTransform().SetTranslation(V(4, 5, 6));
  root.AddChild(source.get());
  auto copy = std::make_unique<CsgMesh>();
  copy->CopyMeshFrom(*source);
  EXPECT_EQ(copy->GetFaceCount(), 2);
  EXPECT_EQ(Positions(copy->GetTopoMesh()), Positions(source->GetTopoMesh()));
  EXPECT_TRUE(copy->GetTransform().IsEqual(source->GetTransform()));
  EXPECT_EQ(copy->GetParent(), &root);
  root.RemoveAllChildren();
}

TEST_F(MeshNodeEditing, DeletionsAdvanceTheStampThemselves) {
  CsgMesh node;
  BuildStrip(node, 2);
  // A fresh mesh's elements carry its stamp; the node's deletions move past it.
  ASSERT_TRUE(node.DeleteFace(0));
  EXPECT_EQ(node.GetFaceCount(), 1);
  EXPECT_EQ(node.GetVertexCount(), 4);
  EXPECT_EQ(node.GetEdgeCount(), 4);
  EXPECT_FALSE(node.DeleteFace(5));
  EXPECT_FALSE(node.DeleteEdge(nullptr));
  ASSERT_TRUE(node.DeleteVertex(node.GetVertex(0)));
  EXPECT_EQ(node.GetFaceCount(), 0);
  EXPECT_EQ(CheckMeshInvariants(node.GetTopoMesh()), "");
}

TEST_F(MeshNodeEditing, FaceSelectionCarriesToEdgesAndCornersThroughTheMesh) {
  CsgMesh node;
  std::vector<CtbFace*> faces = BuildStrip(node, 3);
  node.SetFaceFlagA(0, true);
  node.SetFaceFlagA(1, true);
  CtbCollection<CtbEdge*> edges;
  node.CollectSelectedEdges(edges);
  EXPECT_EQ(edges.Count(), 7);
  CtbCollection<CtbVertex*> vertices;
  node.CollectVerticesOfSelectedFaces(vertices);
  EXPECT_EQ(vertices.Count(), 6);
  node.SetFaceFlagA(0, false);
  edges.Clear();
  node.CollectSelectedEdges(edges);
  EXPECT_EQ(edges.Count(), 4);  // the shared rung stays with face 1
  CtbCollection<int> indices;
  node.CollectVertexIndicesOfSelectedEdges(indices);
  EXPECT_EQ(indices.Count(), 4);
  CtbVect3<double> n;
  EXPECT_EQ(node.GetSelectedEdgesNormal(n), 6);  // each rung counts both of its faces
  EXPECT_NEAR(n.z, 1, 1e-12);

  CtbCollection<CtbFace*> region;
  node.GrowFacesFromFace(faces[0], 0.1, region);
  EXPECT_EQ(region.Count(), 3);
  node.CollectRegionFaces(faces[1], 0, 0, region);
  EXPECT_EQ(region.Count(), 1);
}

TEST_F(MeshNodeEditing, SharpEdgesFollowTheThreshold) {
  CsgMesh node;
  BuildStrip(node, 2);
  // Fold the second quad up by 90 degrees about the middle rung.
  for (CtbVertex* v : node.GetVertices()) {
    if (v->x > 1.5) {
      v->z = 1;
      v->x = 1;
    }
  }
  node.UpdateSharpEdges(45);
  int sharp = 0;
  for (const CtbEdge* e : node.GetEdges()) sharp += e->sharp;
  EXPECT_EQ(sharp, 1);
  node.UpdateSharpEdges(95);
  sharp = 0;
  for (const CtbEdge* e : node.GetEdges()) sharp += e->sharp;
  EXPECT_EQ(sharp, 0);
}

TEST_F(MeshNodeEditing, NoisyObjFilesImportIntoASoundMesh) {
  testsupport::TempFolder folder;
  const std::vector<std::string> words = {"v", "v", "f", "1", "2", "3", "4", "5", "-1", "0", "7/1/1", "2//3",
                                          "0.5", "1e9", "\n", "vn", "#"};
  std::mt19937 random(30);
  for (int file = 0; file < 40; ++file) {
    std::string text;
    for (int k = 0; k < 300; ++k) text += words[random() % words.size()] + " ";
    const std::string path = folder.Write("noise.obj", text);
    CsgMesh node;
    ASSERT_TRUE(node.ImportObj(CtbString(path)));
    ASSERT_EQ(CheckMeshInvariants(node.GetTopoMesh()), "") << text;
  }
}

TEST_F(MeshNodeEditing, FacesSweptAlongAPath) {
  CsgMesh node;
  std::vector<CtbFace*> faces = BuildStrip(node, 1);
  CtbCollection<CtbFace*> sweep;
  sweep.Append(faces[0]);
  CtbCollection<V> path;
  path.Append(V(0, 0, 0));
  path.Append(V(0, 0, 1));
  node.TakeChanged();
  node.ExtrudeFacesAlongPath(sweep, path);
  EXPECT_TRUE(node.TakeChanged());
  EXPECT_EQ(node.GetVertexCount(), 8);
  EXPECT_EQ(node.GetFaceCount(), 5);
  EXPECT_EQ(CheckMeshInvariants(node.GetTopoMesh()), "");
}

TEST_F(MeshNodeEditing, EdgesBevelledThroughTheNode) {
  CsgMesh node;
  CtbTopoMesh& mesh = node.GetTopoMesh();
  std::vector<CtbVertex*> v;
  for (int j = 0; j <= 3; ++j) {
    for (int i = 0; i <= 3; ++i) v.push_back(new CtbVertex(i, j, 0));
  }
  CtbTopoMeshCreator creator(&mesh);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      CtbCollection<CtbVertex*> loop;
      for (int k : {j * 4 + i, j * 4 + i + 1, j * 4 + i + 5, j * 4 + i + 4}) loop.Append(v[static_cast<size_t>(k)]);
      ASSERT_NE(creator.MakeFace(loop), nullptr);
    }
  }
  CtbCollection<CtbEdge*> edges;
  edges.Append(mesh.FindEdge(v[5], v[9]));
  node.TakeChanged();
  node.BevelEdges(edges, 0.5, 1);
  EXPECT_TRUE(node.TakeChanged());
  EXPECT_EQ(node.GetVertexCount(), 20);
  EXPECT_EQ(node.GetEdgeCount(), 31);
  EXPECT_EQ(node.GetFaceCount(), 12);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
}

TEST_F(MeshNodeEditing, PolygonImprintedOverTheListedFaces) {
  CsgMesh node;
  std::vector<CtbFace*> faces = BuildStrip(node, 2);
  CtbCollection<CtbFace*> listed;
  listed.Append(faces[1]);
  listed.Append(faces[0]);
  CtbCollection<V> triangle;
  for (const V& p : {V(0.25, 0.25, 0), V(0.75, 0.25, 0), V(0.5, 0.75, 0)}) triangle.Append(p);
  node.TakeChanged();
  node.ImprintPolygon(listed, triangle);
  EXPECT_TRUE(node.TakeChanged());
  // The triangle lies inside the first quad: a face of its own, bridged to the quad's corners.
  EXPECT_EQ(node.GetVertexCount(), 9);
  EXPECT_EQ(node.GetEdgeCount(), 12);
  EXPECT_EQ(node.GetFaceCount(), 4);
  EXPECT_EQ(CheckMeshInvariants(node.GetTopoMesh()), "");
  // The caller's lists are not changed.
  EXPECT_EQ(listed.Count(), 2);
  EXPECT_EQ(triangle.Count(), 3);
}

}  // namespace
