#pragma once
// Shared by the mesh editor's scenario tables: start meshes built with the creator, a canonical text
// dump of a mesh (independent of record addresses), and the row runner that checks every scenario
// the same way: status, counts, invariants, no mark left behind, and for a refusal an unchanged mesh.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "tests/mesh/MeshTestUtil.h"

namespace mesh_test {

// A start mesh and handles on its elements, in the order they were made.
struct Scene {
  CtbTopoMesh mesh;
  std::vector<CtbVertex*> v;
  std::vector<CtbFace*> f;
  int columns = 0;

  // The grid vertex at column i, row j.
  CtbVertex* At(int i, int j) const { return v[static_cast<std::size_t>(j * (columns + 1) + i)]; }
  CtbEdge* Edge(CtbVertex* a, CtbVertex* b) { return mesh.FindEdge(a, b); }
  CtbEdge* Edge(int a, int b) { return mesh.FindEdge(v[a], v[b]); }
};

// A grid of nx by ny unit quads in the plane z = 0, facing +z; faces row by row. With uvs, every corner
// carries (x / nx, y / ny, 0), one record per vertex; every face carries the material.
inline void BuildGrid(Scene& s, int nx, int ny, bool uvs = true, int material = 1) {
  s.columns = nx;
  for (int j = 0; j <= ny; ++j) {
    for (int i = 0; i <= nx; ++i) s.v.push_back(new CtbVertex(i, j, 0));
  }
  std::vector<CtbUV*> records;
  for (CtbVertex* vertex : s.v) {
    CtbUV* uv = nullptr;
    if (uvs) {
      uv = new CtbUV(CtbVect3<double>(vertex->x / nx, vertex->y / ny, 0));
      s.mesh.AddUV(uv);
    }
    records.push_back(uv);
  }
  CtbTopoMeshCreator creator(&s.mesh);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const int corners[4] = {j * (nx + 1) + i, j * (nx + 1) + i + 1, (j + 1) * (nx + 1) + i + 1,
                              (j + 1) * (nx + 1) + i};
      CtbCollection<CtbVertex*> loop;
      CtbCollection<CtbUV*> loopUVs;
      for (int c : corners) {
        loop.Append(s.v[static_cast<std::size_t>(c)]);
        loopUVs.Append(records[static_cast<std::size_t>(c)]);
      }
      CtbFace* face = uvs ? creator.MakeFaceWithUVs(loop, loopUVs) : creator.MakeFace(loop);
      EXPECT_NE(face, nullptr);
      if (material >= 0) face->AddMaterial(material);
      s.f.push_back(face);
    }
  }
}

// Triangles on the given vertices (index triples), without texture coordinates.
inline void BuildTriangles(Scene& s, std::initializer_list<CtbVect3<double>> positions,
                           std::initializer_list<std::array<int, 3>> triangles) {
  s.v = MakeVertices(positions);
  CtbTopoMeshCreator creator(&s.mesh);
  for (const auto& t : triangles) {
    CtbFace* face = creator.MakeTriangle(s.v[t[0]], s.v[t[1]], s.v[t[2]]);
    EXPECT_NE(face, nullptr);
    s.f.push_back(face);
  }
}

// Faces on vertex loops given by index.
inline void BuildFaces(Scene& s, std::initializer_list<CtbVect3<double>> positions,
                       std::initializer_list<std::vector<int>> faces) {
  s.v = MakeVertices(positions);
  CtbTopoMeshCreator creator(&s.mesh);
  for (const auto& corners : faces) {
    CtbCollection<CtbVertex*> loop;
    for (int c : corners) loop.Append(s.v[static_cast<std::size_t>(c)]);
    CtbFace* face = creator.MakeFace(loop);
    EXPECT_NE(face, nullptr);
    s.f.push_back(face);
  }
}

inline std::string Number(double value) {
  std::ostringstream text;
  text << std::setprecision(6) << (std::fabs(value) < 1e-12 ? 0.0 : value);
  return text.str();
}

inline std::string Point(const CtbVect3<double>& p) {
  return "(" + Number(p.x) + " " + Number(p.y) + " " + Number(p.z) + ")";
}

// The mesh as text: vertices with positions and flags; edges by vertex numbers with their flags and
// the texture coordinates of their halves; faces as their corners from the first half-edge, with
// materials, flags and corner texture coordinates; the number of texture-coordinate records.
inline std::string Dump(const CtbTopoMesh& mesh) {
  std::map<const CtbVertex*, int> number;
  std::ostringstream text;
  int index = 0;
  for (const CtbVertex* v : mesh.Vertices()) {
    number[v] = index;
    text << "v" << index++ << " " << Point(v->Position()) << " a" << int(v->flagA) << "\n";
  }
  const auto name = [&number](const CtbVertex* v) {
    const auto found = number.find(v);
    return found == number.end() ? std::string("?") : std::to_string(found->second);
  };
  const auto uvText = [](const CtbHalfEdge* h) {
    CtbVect3<double> uv;
    return h->GetUV(uv) ? Point(uv) : std::string("-");
  };
  index = 0;
  for (const CtbEdge* e : mesh.Edges()) {
    const CtbHalfEdge* h = e->halfEdge;
    text << "e" << index++ << " " << name(h->vertex) << "-" << name(h->twin->vertex) << " s" << int(e->sharp)
         << " a" << int(e->flagA) << " " << uvText(h) << " " << uvText(h->twin) << "\n";
  }
  index = 0;
  for (const CtbFace* f : mesh.Faces()) {
    text << "f" << index++ << " [";
    const CtbHalfEdge* h = f->firstHalfEdge;
    int guard = 0;
    do {
      text << " " << name(h->vertex) << uvText(h);
      h = h->next;
    } while (h != nullptr && h != f->firstHalfEdge && ++guard < 1000);
    text << " ] m";
    for (int id : f->GetMaterialIds()) text << " " << id;
    text << " a" << int(f->flagA) << "\n";
  }
  text << "uv " << mesh.GetUVCount() << "\n";
  return text.str();
}

// Elements still marked by the editor's convention.
inline std::string LeftMarked(const CtbTopoMesh& mesh) {
  const int marked = mesh.visitStamp + 1;
  std::ostringstream text;
  for (const CtbVertex* v : mesh.Vertices()) {
    if (v->mark == marked) text << "a vertex is left marked\n";
  }
  for (const CtbEdge* e : mesh.Edges()) {
    if (e->mark == marked) text << "an edge is left marked\n";
  }
  for (const CtbFace* f : mesh.Faces()) {
    if (f->mark == marked) text << "a face is left marked\n";
  }
  return text.str();
}

// The unit normal of a face.
inline CtbVect3<double> Normal(const CtbFace* f) {
  CtbVect3<double> n;
  f->ComputeNormal(n);
  return n;
}

// The texture coordinate of the face's corner at v, or (-1, -1, -1) without one.
inline CtbVect3<double> CornerUV(const CtbFace* f, const CtbVertex* v) {
  const CtbHalfEdge* h = FindCornerHalfEdge(f, v);
  CtbVect3<double> uv(-1, -1, -1);
  if (h != nullptr) h->GetUV(uv);
  return uv;
}

inline CtbFace* LastFace(CtbTopoMesh& mesh) { return mesh.Faces().GetAt(mesh.GetFaceCount() - 1); }
inline CtbEdge* LastEdge(CtbTopoMesh& mesh) { return mesh.Edges().GetAt(mesh.GetEdgeCount() - 1); }
inline CtbVertex* LastVertex(CtbTopoMesh& mesh) { return mesh.Vertices().GetAt(mesh.GetVertexCount() - 1); }

inline int CornerCount(const CtbFace* f) { return f->vertexCount; }

// One row of an operator family's table.
struct EditorScenario {
  std::string name;
  std::function<void(Scene&)> build;
  std::function<int(Scene&, CtbTopoMeshEditor&)> operate;
  int status = 0;
  int vertices = -1;
  int edges = -1;
  int faces = -1;
  // Spot checks on the result; may be empty.
  std::function<void(Scene&)> check;
  Shape shape = Shape::kAny;
};

inline void PrintTo(const EditorScenario& row, std::ostream* os) { *os << row.name; }

inline std::string RowName(const testing::TestParamInfo<EditorScenario>& info) { return info.param.name; }

// Runs one row: builds, operates, and checks status, counts, invariants, marks, and that a refusal
// changed nothing.
inline void RunScenario(const EditorScenario& row) {
  Scene scene;
  row.build(scene);
  ASSERT_EQ(CheckMeshInvariants(scene.mesh), "") << "start mesh";
  const std::string before = Dump(scene.mesh);
  CtbTopoMeshEditor editor(&scene.mesh);
  const int status = row.operate(scene, editor);
  EXPECT_EQ(status, row.status);
  if (row.status != kMeshEditDone) {
    EXPECT_EQ(Dump(scene.mesh), before) << "a refusal changed the mesh";
  }
  if (row.vertices >= 0) {
    EXPECT_EQ(scene.mesh.GetVertexCount(), row.vertices);
  }
  if (row.edges >= 0) {
    EXPECT_EQ(scene.mesh.GetEdgeCount(), row.edges);
  }
  if (row.faces >= 0) {
    EXPECT_EQ(scene.mesh.GetFaceCount(), row.faces);
  }
  EXPECT_EQ(CheckMeshInvariants(scene.mesh, row.shape), "") << Dump(scene.mesh);
  EXPECT_EQ(LeftMarked(scene.mesh), "");
  if (row.check) row.check(scene);
}

}  // namespace mesh_test
