// A long random sequence of editor operations on a large mesh: every invariant must hold throughout,
// and every record must be released at the end (the sanitizer build reports any leak).
#include <algorithm>
#include <random>

#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

class RandomEditing {
 public:
  RandomEditing(CtbTopoMesh& mesh, unsigned seed) : mesh_(mesh), editor_(&mesh), random_(seed) {}

  // One operation, chosen and aimed at random; returns its name.
  const char* Step() {
    // Deletions come more often than the rest, which keeps the mesh near its starting size.
    switch (Pick(24)) {
      case 0: return SplitEdge();
      case 1: return Connect();
      case 2: return ConnectThrough();
      case 3: return Triangulate();
      case 4: return TriangulateAround();
      case 5: return Extrude();
      case 6: return ExtrudeBlock();
      case 7: return MergeTwo();
      case 8: return MergeSet();
      case 9: return Join();
      case 10: return WeldVertices();
      case 11: return WeldEdges();
      case 12: return WeldFaces();
      case 13: return Subdivide();
      case 14: return DeleteFace();
      case 15: return SplitAtCentre();
      case 16: return Flip();
      case 17:
      case 18: return DeleteFace();
      default: return DeleteVertex();
    }
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  CtbFace* AnyFace() { return mesh_.GetFaceCount() == 0 ? nullptr : mesh_.Faces().GetAt(Pick(mesh_.GetFaceCount())); }
  CtbEdge* AnyEdge() { return mesh_.GetEdgeCount() == 0 ? nullptr : mesh_.Edges().GetAt(Pick(mesh_.GetEdgeCount())); }
  CtbVertex* AnyVertex() {
    return mesh_.GetVertexCount() == 0 ? nullptr : mesh_.Vertices().GetAt(Pick(mesh_.GetVertexCount()));
  }
  // A neighbour of the face across a random edge, or null.
  CtbFace* NeighbourOf(CtbFace* f) {
    CtbCollection<CtbFace*> around;
    f->CollectNeighbourFaces(around);
    return around.Count() == 0 ? nullptr : around.GetAt(Pick(around.Count()));
  }
  CtbVertex* CornerOf(CtbFace* f) {
    CtbCollection<CtbVertex*> corners;
    f->CollectVertices(corners);
    return corners.GetAt(Pick(corners.Count()));
  }

  const char* SplitEdge() {
    editor_.SplitEdge(AnyEdge(), std::uniform_real_distribution<float>(0, 1)(random_));
    return "split edge";
  }
  const char* Connect() {
    if (CtbFace* f = AnyFace()) editor_.ConnectVertices(CornerOf(f), CornerOf(f));
    return "connect";
  }
  const char* ConnectThrough() {
    CtbFace* f = AnyFace();
    if (f == nullptr) return "connect through";
    CtbVect3<double> c;
    f->GetCentroid(c);
    CtbCollection<CtbVect3<double>> points;
    points.Append(c);
    editor_.ConnectVerticesThrough(CornerOf(f), CornerOf(f), points);
    return "connect through";
  }
  const char* Triangulate() {
    editor_.TriangulateFace(AnyFace(), mesh_.Faces(), mesh_.Edges());
    return "triangulate";
  }
  const char* TriangulateAround() {
    CtbFace* f = AnyFace();
    if (f == nullptr) return "triangulate around";
    CtbVect3<double> c;
    f->GetCentroid(c);
    editor_.TriangulateFaceAround(f, editor_.MakeVertex(c.x, c.y, c.z + 0.01), mesh_.Faces(), mesh_.Edges());
    return "triangulate around";
  }
  const char* Extrude() {
    CtbFace* f = AnyFace();
    if (f != nullptr) editor_.ExtrudeFace(f, Normal(f) * 0.1 + CtbVect3<double>(0, 0, 0.05));
    return "extrude";
  }
  const char* ExtrudeBlock() {
    CtbFace* f = AnyFace();
    if (f == nullptr) return "extrude block";
    CtbCollection<CtbFace*> block;
    block.Append(f);
    if (CtbFace* g = NeighbourOf(f)) block.Append(g);
    const CtbVect3<double> none;
    editor_.ExtrudeFaces(&block, &none, 0.1);
    return "extrude block";
  }
  const char* MergeTwo() {
    CtbFace* f = AnyFace();
    if (f != nullptr) editor_.MergeTwoFaces(f, NeighbourOf(f));
    return "merge two";
  }
  const char* MergeSet() {
    CtbFace* f = AnyFace();
    if (f == nullptr) return "merge set";
    CtbCollection<CtbFace*> set;
    set.Append(f);
    for (int k = 0; k < 2; ++k) {
      if (CtbFace* g = NeighbourOf(set.GetAt(set.Count() - 1))) {
        if (!set.Find(g)) set.Append(g);
      }
    }
    editor_.MergeFaces(&set);
    return "merge set";
  }
  const char* Join() {
    CtbFace* f = AnyFace();
    if (f == nullptr) return "join";
    CtbHalfEdge* h = FindCornerHalfEdge(f, CornerOf(f));
    editor_.JoinEdges(h->edge, h->next->edge);
    return "join";
  }
  const char* WeldVertices() {
    CtbVertex* a = AnyVertex();
    CtbVertex* b = AnyVertex();
    if (a != nullptr && b != nullptr) {
      const CtbVect3<double> at = (a->Position() + b->Position()) * 0.5;
      editor_.WeldVertices(a, b, &at);
    }
    return "weld vertices";
  }
  const char* WeldEdges() {
    editor_.WeldEdges(AnyEdge(), AnyEdge());
    return "weld edges";
  }
  const char* WeldFaces() {
    editor_.WeldFaces(AnyFace(), AnyFace());
    return "weld faces";
  }
  const char* Subdivide() {
    // Only the face picked is flagged before, and only its quads (the last faces) after.
    if (CtbFace* f = AnyFace()) {
      const int corners = f->vertexCount;
      mesh_.SetFaceFlagA(mesh_.IndexOfFace(f), 1);
      editor_.SubdivideFaces(true);
      for (int k = std::max(0, mesh_.GetFaceCount() - corners); k < mesh_.GetFaceCount(); ++k) {
        mesh_.SetFaceFlagA(k, 0);
      }
    }
    return "subdivide";
  }
  const char* DeleteFace() {
    ++mesh_.visitStamp;
    mesh_.DeleteFace(AnyFace());
    return "delete face";
  }
  const char* DeleteVertex() {
    CtbFace* f = AnyFace();
    ++mesh_.visitStamp;
    if (f != nullptr) mesh_.DeleteVertex(CornerOf(f));
    return "delete vertex";
  }
  const char* SplitAtCentre() {
    editor_.SplitFaceAtCentre(AnyFace());
    return "split at centre";
  }
  const char* Flip() {
    // Whole-mesh rebuilds are costly; they come rarely.
    if (Pick(400) == 0) editor_.FlipAllFaces();
    return "flip";
  }

  CtbTopoMesh& mesh_;
  CtbTopoMeshEditor editor_;
  std::mt19937 random_;
};

TEST_F(MeshTest, TenThousandRandomEditsKeepEveryInvariant) {
  Scene s;
  BuildGrid(s, 50, 40);
  ASSERT_EQ(s.mesh.GetFaceCount(), 2000);
  RandomEditing editing(s.mesh, 20261213);
  constexpr int kOperations = 10000;
  constexpr int kCheckEvery = 2500;
  for (int k = 1; k <= kOperations; ++k) {
    const char* operation = editing.Step();
    if (k % kCheckEvery == 0 || k == kOperations) {
      ASSERT_EQ(CheckMeshInvariants(s.mesh), "") << "after operation " << k << ", " << operation;
      ASSERT_EQ(LeftMarked(s.mesh), "") << "after operation " << k << ", " << operation;
    }
  }
  EXPECT_GT(s.mesh.GetFaceCount(), 0);
}

}  // namespace
}  // namespace mesh_test
