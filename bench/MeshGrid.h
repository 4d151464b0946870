#pragma once
// The benchmarks' test meshes: a flat grid of unit quads with a texture coordinate per corner.
#include <cmath>
#include <memory>
#include <vector>

#include "core/CtbCollection.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"

// A grid of about the given number of unit quads, as square as it comes.
inline std::unique_ptr<CtbTopoMesh> MakeGrid(int faces) {
  const int nx = static_cast<int>(std::sqrt(static_cast<double>(faces)));
  const int ny = faces / nx;
  auto mesh = std::make_unique<CtbTopoMesh>();
  std::vector<CtbVertex*> vertices;
  std::vector<CtbUV*> uvs;
  for (int j = 0; j <= ny; ++j) {
    for (int i = 0; i <= nx; ++i) {
      vertices.push_back(new CtbVertex(i, j, 0));
      uvs.push_back(new CtbUV(CtbVect3<double>(double(i) / nx, double(j) / ny, 0)));
      mesh->AddUV(uvs.back());
    }
  }
  CtbTopoMeshCreator creator(mesh.get());
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      CtbCollection<CtbVertex*> loop;
      CtbCollection<CtbUV*> loopUVs;
      for (int c : {j * (nx + 1) + i, j * (nx + 1) + i + 1, (j + 1) * (nx + 1) + i + 1, (j + 1) * (nx + 1) + i}) {
        loop.Append(vertices[static_cast<std::size_t>(c)]);
        loopUVs.Append(uvs[static_cast<std::size_t>(c)]);
      }
      creator.MakeFaceWithUVs(loop, loopUVs)->AddMaterial(1);
    }
  }
  return mesh;
}
