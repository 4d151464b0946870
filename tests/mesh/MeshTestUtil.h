#pragma once
// Small builders shared by the mesh tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/CtbCollection.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbVertex.h"
#include "tests/support/MeshInvariants.h"

namespace mesh_test {

template <class T>
CtbCollection<T> Collect(std::initializer_list<T> items) {
  CtbCollection<T> collection;
  for (T item : items) collection.Append(item);
  return collection;
}

template <class T>
std::vector<T> Elements(const CtbCollection<T>& collection) {
  return std::vector<T>(collection.begin(), collection.end());
}

// Every test releases every record it takes from the pools.
// The check runs in the destructor, after a derived fixture's meshes are gone.
class MeshTest : public testing::Test {
 protected:
  ~MeshTest() override { EXPECT_EQ(RecordsInUse(), "") << "records left in the pools"; }
};

// Unattached vertices, as a project file's reader makes them before the faces.
inline std::vector<CtbVertex*> MakeVertices(std::initializer_list<CtbVect3<double>> positions) {
  std::vector<CtbVertex*> vertices;
  for (const auto& p : positions) vertices.push_back(new CtbVertex(p.x, p.y, p.z));
  return vertices;
}

// Releases vertices that never entered a mesh.
inline void ReleaseUnattached(const std::vector<CtbVertex*>& vertices) {
  for (CtbVertex* v : vertices) {
    if (v->halfEdge == nullptr) {
      v->FreeStorage();
      delete v;
    }
  }
}

// The unit cube with outward faces and the tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1).
inline void BuildCube(CtbTopoMesh& mesh, std::vector<CtbVertex*>& corners) {
  corners = MakeVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  CtbTopoMeshCreator creator(&mesh);
  for (const auto& f : faces) {
    auto loop = Collect({corners[f[0]], corners[f[1]], corners[f[2]], corners[f[3]]});
    EXPECT_NE(creator.MakeFace(loop), nullptr);
  }
}

inline void BuildTetrahedron(CtbTopoMesh& mesh, std::vector<CtbVertex*>& corners) {
  corners = MakeVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  CtbTopoMeshCreator creator(&mesh);
  EXPECT_NE(creator.MakeTriangle(corners[0], corners[2], corners[1]), nullptr);
  EXPECT_NE(creator.MakeTriangle(corners[0], corners[1], corners[3]), nullptr);
  EXPECT_NE(creator.MakeTriangle(corners[1], corners[2], corners[3]), nullptr);
  EXPECT_NE(creator.MakeTriangle(corners[2], corners[0], corners[3]), nullptr);
}

}  // namespace mesh_test
