/*
 * Exercises the mesh container as a whole: looking elements up and taking them out, tables keyed
 * by element pointers, visit marks, the rebuild of texture coordinates, copying, and collecting
 * faces by material. Most tests build a small mesh through the creator, act on it and compare
 * counts, order and flags. Ownership runs through all of them: elements that entered a mesh go
 * with it, while elements outside one must be deleted by the test, because the fixture expects
 * empty pools at the end. The last test repeats building, copying and releasing on 10000 faces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbRecordPool.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshElementList.h"
#include "tests/mesh/MeshTestUtil.h"

namespace {

using mesh_test::CheckMeshInvariants;
using mesh_test::Collect;
using mesh_test::Elements;
using mesh_test::EulerCharacteristic;
using mesh_test::MakeVertices;
using mesh_test::MeshTest;
using mesh_test::Shape;

// The stamp of a new mesh is -1 rather than 0, so the first pass that advances it works with 0. An
// index look-up on an empty list must answer null.
TEST_F(MeshTest, NewMeshIsEmpty) {
  CtbTopoMesh mesh;
  EXPECT_EQ(mesh.GetVertexCount(), 0);
  EXPECT_EQ(mesh.GetEdgeCount(), 0);
  EXPECT_EQ(mesh.GetFaceCount(), 0);
  EXPECT_EQ(mesh.GetUVCount(), 0);
  EXPECT_EQ(mesh.visitStamp, -1);
  EXPECT_EQ(mesh.entryHalfEdge, nullptr);
  EXPECT_EQ(mesh.duplicateEdges, 0);
  EXPECT_EQ(mesh.GetVertex(0), nullptr);
  EXPECT_EQ(EulerCharacteristic(mesh), 0);
  EXPECT_EQ(CheckMeshInvariants(mesh), "");
}

TEST_F(MeshTest, IndexLookUpsAnswerNullOutOfRangeAndKeepTheIndexInTheCursor) {
  CtbTopoMesh mesh;
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CtbTopoMeshCreator(&mesh).MakeTriangle(v[0], v[1], v[2]);
  EXPECT_EQ(mesh.GetVertex(2), v[2]);
  EXPECT_EQ(mesh.Vertices().GetCursor(), 2);
  // A negative index leaves the cursor where the last look-up put it, at 2, while an index past
  // the end is still stored, so the cursor can stand at 5 in a list of three.
  EXPECT_EQ(mesh.GetVertex(-1), nullptr);
  EXPECT_EQ(mesh.Vertices().GetCursor(), 2);
  EXPECT_EQ(mesh.GetVertex(5), nullptr);
  EXPECT_EQ(mesh.Vertices().GetCursor(), 5);
  EXPECT_EQ(mesh.GetEdge(3), nullptr);
  EXPECT_NE(mesh.GetFace(0), nullptr);
  EXPECT_EQ(mesh.IndexOfVertex(v[1]), 1);
  EXPECT_EQ(mesh.IndexOfFace(mesh.GetFace(0)), 0);

  // The triangle already has an edge between these two vertices. The new record is still absent,
  // because the list goes by the record itself and not by its end points; once added it follows
  // the triangle's three edges, at index 3.
  CtbEdge* stranger = new CtbEdge(v[0], v[2]);
  EXPECT_EQ(mesh.IndexOfEdge(stranger), -1);
  mesh.AddEdge(stranger);  // the mesh releases it
  EXPECT_EQ(mesh.IndexOfEdge(stranger), 3);

  // Taking a face off the list does not release it, so the same pointer can be added again at the
  // end, which hands it back to the mesh. The second removal finds nothing and leaves the cursor
  // equal to the count, here 0.
  CtbFace* face = mesh.GetFace(0);
  EXPECT_TRUE(mesh.RemoveFaceFromList(face));
  EXPECT_FALSE(mesh.RemoveFaceFromList(face));
  EXPECT_EQ(mesh.Faces().GetCursor(), mesh.Faces().Count());
  mesh.AddFace(face);
}

// Short lists find slots by address, long ones by the records' numbers in their pool: both take
// elements out, answer positions in order, and answer a released element absent without reading it
// (the address sanitizer reports a read), also once its pool block went back to the heap.
TEST_F(MeshTest, ListsOfAnyLengthFindAndTakeOutElementsAndAnswerReleasedOnesAbsent) {
  for (const int count : {10, 4096, 4097, 12000}) {
    SCOPED_TRACE(count);
    // The pool has to start empty in each round, so that the vertices made first lie together in
    // one block. Leftovers from an earlier round would spread them over several.
    ASSERT_EQ(CtbRecordPool<CtbVertex>::BlockCount(), 0);
    CtbTopoMesh mesh;
    std::vector<CtbVertex*> vertices;
    for (int k = 0; k < count; ++k) {
      vertices.push_back(new CtbVertex(k, 0, 0));
      mesh.AddVertex(vertices.back());
    }
    // Every third vertex out and released; with more than a block's worth, the whole first block too.
    const int wholeBlock = count > CtbRecordPool<CtbVertex>::kRecordsPerBlock ? CtbRecordPool<CtbVertex>::kRecordsPerBlock : 0;
    std::vector<CtbVertex*> released, kept;
    // With 10 vertices, numbers 0, 3, 6 and 9 are released and 1, 2, 4, 5, 7 and 8 are kept in
    // that order.
    for (int k = 0; k < count; ++k) {
      (k < wholeBlock || k % 3 == 0 ? released : kept).push_back(vertices[static_cast<std::size_t>(k)]);
    }
    for (CtbVertex* v : released) {
      ASSERT_TRUE(mesh.RemoveVertexFromList(v));
      delete v;
    }
    // Runs only after the whole first loop, so each pointer now refers to a released record and
    // may serve as a key but not be read.
    for (CtbVertex* v : released) {
      ASSERT_FALSE(mesh.HasVertex(v));
      ASSERT_FALSE(mesh.RemoveVertexFromList(v));
    }
    ASSERT_EQ(mesh.GetVertexCount(), static_cast<int>(kept.size()));
    // A vertex's index must equal its place in the kept vector, which shows that removals close
    // the gaps without reordering the rest. With 10 vertices, vertex 8 moves from index 8 to 5.
    for (std::size_t k = 0; k < kept.size(); k += 7) {
      ASSERT_TRUE(mesh.HasVertex(kept[k]));
      ASSERT_EQ(mesh.IndexOfVertex(kept[k]), static_cast<int>(k));
    }
    EXPECT_EQ(mesh.LastVertex(), kept.back());
    // New vertices may take released records: they are listed at the end, the released ones still not.
    std::vector<CtbVertex*> added;
    for (int k = 0; k < 50; ++k) {
      added.push_back(new CtbVertex(0, k, 0));
      mesh.AddVertex(added.back());
    }
    // With 10 vertices at the start 6 are kept, so the first added one must be at index 6, even if
    // it took the address of a vertex that once stood earlier in the list.
    for (std::size_t k = 0; k < added.size(); ++k) {
      ASSERT_EQ(mesh.IndexOfVertex(added[k]), static_cast<int>(kept.size() + k));
    }
    mesh.DeleteElements();
    mesh.ClearLists();
  }
}

// Null is never a key: tables holding entries answer it absent (an open side's missing face, a corner
// without a texture coordinate) and do not take it in.
TEST_F(MeshTest, TablesAnswerNullAbsent) {
  std::vector<CtbVertex*> vertices;
  for (const int count : {10, 5000}) {
    SCOPED_TRACE(count);
    PointerTable<int> byAddress;
    RecordTable<CtbVertex, int> byRecord(static_cast<std::size_t>(count));
    // Stored values start at 1, so no entry can be confused with a zero or with the fallback of -1
    // used below.
    for (int k = 0; k < count; ++k) {
      vertices.push_back(new CtbVertex(k, 0, 0));
      byAddress.Put(vertices.back(), k + 1);
      byRecord.Put(vertices.back(), k + 1);
    }
    EXPECT_FALSE(byAddress.Contains(nullptr));
    EXPECT_EQ(byAddress.Get(nullptr, -1), -1);
    EXPECT_FALSE(byRecord.Contains(nullptr));
    EXPECT_EQ(byRecord.Get(nullptr, -1), -1);
    byAddress.Put(nullptr, 7);
    byRecord.Put(nullptr, 7);
    EXPECT_FALSE(byAddress.Contains(nullptr));
    EXPECT_FALSE(byRecord.Erase(nullptr));
    // Spot checks that the two null insertions disturbed no real entry: vertex 0 must still give 1
    // and vertex 97 must give 98.
    for (int k = 0; k < count; k += 97) {
      EXPECT_EQ(byAddress.Get(vertices[static_cast<std::size_t>(k)]), k + 1);
      EXPECT_EQ(byRecord.Get(vertices[static_cast<std::size_t>(k)]), k + 1);
    }
    // These vertices never entered a mesh, so the test deletes them itself, and clears the vector
    // before the next count fills it again.
    for (CtbVertex* v : vertices) delete v;
    vertices.clear();
  }
}

TEST_F(MeshTest, ResetMarksZeroesEveryMarkAndTheStamp) {
  CtbTopoMesh mesh;
  std::vector<CtbVertex*> corners;
  mesh_test::BuildCube(mesh, corners);
  // The cube is built without texture coordinates; this record gives the last loop something to
  // check.
  mesh.AddUV(new CtbUV());
  // Any value other than 0 would do. The reset must write 0, not the -1 of a new mesh.
  mesh.visitStamp = 41;
  mesh.ResetMarks();
  EXPECT_EQ(mesh.visitStamp, 0);
  for (CtbVertex* v : mesh.Vertices()) EXPECT_EQ(v->mark, 0);
  for (CtbEdge* e : mesh.Edges()) EXPECT_EQ(e->mark, 0);
  for (CtbFace* f : mesh.Faces()) EXPECT_EQ(f->mark, 0);
  for (CtbUV* uv : mesh.UVs()) EXPECT_EQ(uv->GetStamp(), 0);
}

TEST_F(MeshTest, RebuiltTextureCoordinatesAreTheOnesTheCornersUseOnceEach) {
  CtbTopoMesh mesh;
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  std::vector<CtbUV*> uvs;
  for (int k = 0; k < 6; ++k) {
    uvs.push_back(new CtbUV(CtbVect3<double>(k, k, 1)));
    mesh.AddUV(uvs.back());
  }
  CtbTopoMeshCreator creator(&mesh);
  // Two triangles sharing their corner records at A and C; uvs[4] is used by no corner. A record held
  // only under another key stays in the collection.
  auto first = Collect({v[0], v[1], v[2]});
  auto second = Collect({v[0], v[2], v[3]});
  auto firstUVs = Collect({uvs[0], uvs[1], uvs[2]});
  auto secondUVs = Collect({uvs[0], uvs[2], uvs[3]});
  ASSERT_NE(creator.MakeFaceWithUVs(first, firstUVs), nullptr);
  ASSERT_NE(creator.MakeFaceWithUVs(second, secondUVs), nullptr);
  // Puts uvs[5] on one corner of the second face under key 2, so the rebuild must look beyond the
  // records that the creator attached.
  mesh.GetFace(1)->firstHalfEdge->SetUVRecord(2, uvs[5]);
  EXPECT_TRUE(mesh.RebuildUVList());
  EXPECT_EQ(mesh.visitStamp, 0);
  // uvs[0] and uvs[2] serve corners of both faces but appear once, and uvs[4] drops out, which
  // leaves five of the six records.
  EXPECT_EQ(Elements(mesh.UVs()), (std::vector<CtbUV*>{uvs[0], uvs[1], uvs[2], uvs[3], uvs[5]}));
  // A second pass advances the stamp and lists the same records.
  mesh.RebuildUVList();
  EXPECT_EQ(mesh.visitStamp, 1);
  EXPECT_EQ(mesh.GetUVCount(), 5);
  // uvs[4] was the mesh's and has been freed with the rebuild (the leak checker would say otherwise).
}

TEST_F(MeshTest, CopyOfATriangleWithTextureCoordinatesKeepsCornersFlagsAndMaterials) {
  CtbTopoMesh source;
  auto v = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CtbTopoMeshCreator creator(&source);
  CtbFace* face = creator.MakeTriangleWithUVs(v[0], {0, 0, 1}, v[1], {1, 0, 1}, v[2], {0, 1, 1});
  ASSERT_NE(face, nullptr);
  face->AddMaterial(12);
  face->flagA = 1;
  face->flagB = 1;
  for (CtbVertex* vertex : v) vertex->flagA = vertex->flagB = 1;
  for (CtbEdge* e : source.Edges()) e->flagA = e->flagB = 1;
  // Only one edge is marked sharp, so a copy that mixed up the edges would differ at two indices.
  source.GetEdge(1)->sharp = 1;
  CtbVect3<double> normal;
  // Asking for the normal caches it on this vertex alone. The copy must carry that state vertex by
  // vertex, neither dropping it nor computing the others.
  v[0]->GetNormal(normal);

  CtbTopoMesh copy;
  copy.CopyFrom(source);
  EXPECT_EQ(CheckMeshInvariants(copy), "");
  ASSERT_EQ(copy.GetVertexCount(), 3);
  ASSERT_EQ(copy.GetEdgeCount(), 3);
  ASSERT_EQ(copy.GetFaceCount(), 1);
  ASSERT_EQ(copy.GetUVCount(), 3);
  EXPECT_EQ(copy.visitStamp, source.visitStamp);
  for (int k = 0; k < 3; ++k) {
    CtbVertex* c = copy.GetVertex(k);
    EXPECT_NE(c, v[k]);
    EXPECT_EQ(c->Position(), v[k]->Position());
    EXPECT_EQ(c->flagA, 1);
    // Both flags were set to 1 in the source, but only flagA travels with a copy; flagB starts
    // again at 0 on vertices, edges and faces alike.
    EXPECT_EQ(c->flagB, 0);
    EXPECT_EQ(c->mark, -1);
    EXPECT_EQ(copy.GetEdge(k)->flagA, 1);
    EXPECT_EQ(copy.GetEdge(k)->flagB, 0);
    EXPECT_EQ(copy.GetEdge(k)->sharp, source.GetEdge(k)->sharp);
    EXPECT_NE(copy.UVs().GetAt(k), source.UVs().GetAt(k));
    EXPECT_EQ(copy.UVs().GetAt(k)->Value(), source.UVs().GetAt(k)->Value());
  }
  EXPECT_TRUE(copy.GetVertex(0)->HasCachedNormal());
  EXPECT_FALSE(copy.GetVertex(1)->HasCachedNormal());
  CtbFace* copied = copy.GetFace(0);
  // The face was made from v[0], v[1], v[2], and its first half-edge refers to the second corner.
  // Code that walks the copy from there relies on the same start.
  EXPECT_EQ(copied->firstHalfEdge->vertex, copy.GetVertex(1));
  EXPECT_EQ(copy.entryHalfEdge, copied->firstHalfEdge);
  EXPECT_EQ(copied->flagA, 1);
  EXPECT_EQ(copied->flagB, 0);
  EXPECT_EQ(Elements(copied->GetMaterialIds()), (std::vector<int>{12}));
  EXPECT_EQ(Elements(copied->CornerUVs()), Elements(face->CornerUVs()));
}

TEST_F(MeshTest, CopyOfAnEmptyMeshEmptiesTheTarget) {
  CtbTopoMesh full;
  std::vector<CtbVertex*> corners;
  // The target begins with a cube, so the copy has old elements to drop. The corner pointers must
  // not be used after it.
  mesh_test::BuildCube(full, corners);
  CtbTopoMesh empty;
  full.CopyFrom(empty);
  EXPECT_EQ(full.GetVertexCount(), 0);
  EXPECT_EQ(full.GetEdgeCount(), 0);
  EXPECT_EQ(full.GetFaceCount(), 0);
  EXPECT_EQ(full.entryHalfEdge, nullptr);
  full.CopyFrom(full);  // a copy onto itself changes nothing
  EXPECT_EQ(CheckMeshInvariants(full), "");
}

TEST_F(MeshTest, CopyOfARulerIsTwoVerticesAndOneEdge) {
  CtbTopoMesh ruler;
  auto v = MakeVertices({{-1, 0, 0}, {1, 0, 0}});
  // Makes an edge between two vertices with no face on either side. A copy that reached vertices
  // and edges only through faces would come out empty here.
  CtbTopoMeshCreator(&ruler).GetEdgeForFace(v[0], v[1]);
  CtbTopoMesh copy;
  copy.CopyFrom(ruler);
  EXPECT_EQ(CheckMeshInvariants(copy), "");
  EXPECT_EQ(copy.GetVertexCount(), 2);
  EXPECT_EQ(copy.GetEdgeCount(), 1);
  EXPECT_EQ(copy.GetFaceCount(), 0);
  EXPECT_EQ(copy.GetUVCount(), 0);
}

TEST_F(MeshTest, FacesAreCollectedByMaterialInFaceOrder) {
  CtbTopoMesh mesh;
  std::vector<CtbVertex*> corners;
  mesh_test::BuildCube(mesh, corners);
  // Face 4 gets the material before face 1, so the expected order of 1 then 4 can come only from
  // the face list. Face 1 carries two materials and still appears once; face 2 has only material 8
  // and is left out.
  mesh.GetFace(4)->AddMaterial(3);
  mesh.GetFace(1)->AddMaterial(3);
  mesh.GetFace(1)->AddMaterial(8);
  mesh.GetFace(2)->AddMaterial(8);
  CtbCollection<CtbFace*> found;
  mesh.CollectFacesWithMaterial(3, found);
  EXPECT_EQ(Elements(found), (std::vector<CtbFace*>{mesh.GetFace(1), mesh.GetFace(4)}));
}

// A 101 x 71 grid of jittered points over a wavy surface, its cells cut at random into two triangles
// (either diagonal) or kept as quads, some with texture coordinates, the faces made in random order.
void BuildRandomSheet(CtbTopoMesh& mesh, std::mt19937& generator, int targetFaces) {
  constexpr int kColumns = 101, kRows = 71;
  // Neighbouring columns and rows are 1 apart and move by at most 0.2 each, so they stay at least
  // 0.6 apart and keep their order.
  std::uniform_real_distribution<double> jitter(-0.2, 0.2);
  std::vector<CtbVertex*> grid;
  std::vector<CtbUV*> uvs;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      grid.push_back(new CtbVertex(c + jitter(generator), r + jitter(generator), std::sin(c * 0.3) * std::cos(r * 0.2)));
      uvs.push_back(new CtbUV(CtbVect3<double>(c / 100.0, r / 70.0, 1)));
      mesh.AddUV(uvs.back());
    }
  }
  struct Face {
    std::vector<int> corners;
  };
  std::vector<Face> faces;
  std::uniform_int_distribution<int> shape(0, 4);
  for (int r = 0; r + 1 < kRows; ++r) {
    for (int c = 0; c + 1 < kColumns; ++c) {
      // For the first cell a, b, d, e are 0, 1, 101, 102. Every shape goes round its cell in the
      // same direction, so two faces run along a shared side in opposite directions: the first
      // cell passes 1 to 102 and its right neighbour 102 to 1. A manifold mesh depends on this.
      const int a = r * kColumns + c, b = a + 1, d = a + kColumns, e = d + 1;
      // Of five equally likely draws one keeps the quad, two cut along a-e and two along b-d, or
      // 1.8 faces a cell on average. The 7000 cells thus give about 12600 faces, enough for a
      // target of 10000.
      switch (shape(generator)) {
        case 0: faces.push_back({{a, b, e, d}}); break;
        case 1:
        case 2:
          faces.push_back({{a, b, e}});
          faces.push_back({{a, e, d}});
          break;
        default:
          faces.push_back({{a, b, d}});
          faces.push_back({{b, e, d}});
      }
    }
  }
  // Shuffling before the cut spreads the dropped faces over the whole sheet; otherwise the last
  // rows would be missing. It also makes new faces join the mesh in varied ways, not just along a
  // growing front.
  std::shuffle(faces.begin(), faces.end(), generator);
  faces.resize(std::min<std::size_t>(faces.size(), static_cast<std::size_t>(targetFaces)));
  CtbTopoMeshCreator creator(&mesh);
  std::bernoulli_distribution withUVs(0.5);
  for (const Face& face : faces) {
    CtbCollection<CtbVertex*> loop;
    CtbCollection<CtbUV*> records;
    for (int corner : face.corners) {
      loop.Append(grid[corner]);
      records.Append(uvs[corner]);
    }
    CtbFace* made = withUVs(generator) ? creator.MakeFaceWithUVs(loop, records) : creator.MakeFace(loop);
    ASSERT_NE(made, nullptr);
  }
  // A grid point whose faces were all dropped never entered the mesh, so the mesh will not release
  // it.
  mesh_test::ReleaseUnattached(grid);
}

TEST_F(MeshTest, LargeRandomMeshIsBuiltCopiedAndReleasedWhole) {
  std::mt19937 generator(23);
  {
    CtbTopoMesh mesh;
    BuildRandomSheet(mesh, generator, 10000);
    ASSERT_EQ(mesh.GetFaceCount(), 10000);
    EXPECT_EQ(CheckMeshInvariants(mesh, Shape::kManifold), "");
    // 10000 faces have at least 30000 half-edges, so this pool must span many blocks, and the copy
    // and release below cross block borders.
    EXPECT_GT(CtbRecordPool<CtbHalfEdge>::BlockCount(), 10);

    CtbTopoMesh copy;
    copy.CopyFrom(mesh);
    EXPECT_EQ(CheckMeshInvariants(copy, Shape::kManifold), "");
    EXPECT_EQ(copy.GetVertexCount(), mesh.GetVertexCount());
    EXPECT_EQ(copy.GetEdgeCount(), mesh.GetEdgeCount());
    EXPECT_EQ(copy.GetFaceCount(), mesh.GetFaceCount());
    EXPECT_EQ(copy.GetUVCount(), mesh.GetUVCount());
    EXPECT_EQ(EulerCharacteristic(copy), EulerCharacteristic(mesh));
    // Face by face: the same corners from the same first corner, the same texture coordinates.
    std::map<const CtbVertex*, int> index;
    for (int k = 0; k < mesh.GetVertexCount(); ++k) index[mesh.GetVertex(k)] = k;
    for (int f = 0; f < mesh.GetFaceCount(); ++f) {
      CtbCollection<CtbVertex*> original, copied;
      mesh.GetFace(f)->CollectVertices(original);
      copy.GetFace(f)->CollectVertices(copied);
      ASSERT_EQ(original.Count(), copied.Count());
      for (int k = 0; k < original.Count(); ++k) {
        ASSERT_EQ(copy.GetVertex(index[original.GetAt(k)]), copied.GetAt(k)) << "face " << f;
      }
      ASSERT_EQ(Elements(copy.GetFace(f)->CornerUVs()), Elements(mesh.GetFace(f)->CornerUVs()));
    }
    // Copying again over the copy releases the first copy's records.
    copy.CopyFrom(mesh);
    EXPECT_EQ(CheckMeshInvariants(copy, Shape::kManifold), "");
  }
  EXPECT_EQ(CtbRecordPool<CtbHalfEdge>::BlockCount(), 0);
  EXPECT_EQ(CtbRecordPool<CtbVertex>::BlockCount(), 0);
}

}  // namespace
