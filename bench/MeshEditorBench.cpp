// Subdivision and triangulation of whole meshes: a grid of quads with a texture coordinate per corner,
// from 25,000 to 100,000 faces. The time per face should stay flat as the mesh grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/CtbCollection.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"

namespace {

// A grid of about the given number of unit quads, as square as it comes.
std::unique_ptr<CtbTopoMesh> MakeGrid(int faces) {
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

void BM_SubdivideAllFaces(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CtbTopoMesh> mesh = MakeGrid(faces);
    state.ResumeTiming();
    CtbTopoMeshEditor(mesh.get()).SubdivideFaces(false);
    benchmark::DoNotOptimize(mesh->GetFaceCount());
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(faces);
  state.SetItemsProcessed(state.iterations() * faces);
}

void BM_TriangulateAllFaces(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CtbTopoMesh> mesh = MakeGrid(faces);
    const CtbCollection<CtbFace*> quads(mesh->Faces());
    state.ResumeTiming();
    CtbTopoMeshEditor editor(mesh.get());
    for (CtbFace* f : quads) editor.TriangulateFace(f, mesh->Faces(), mesh->Edges());
    benchmark::DoNotOptimize(mesh->GetFaceCount());
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(faces);
  state.SetItemsProcessed(state.iterations() * faces);
}

}  // namespace

BENCHMARK(BM_SubdivideAllFaces)->RangeMultiplier(2)->Range(25000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TriangulateAllFaces)->RangeMultiplier(2)->Range(25000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
