// Subdivision and triangulation of whole meshes: a grid of quads with a texture coordinate per corner,
// from 25,000 to 100,000 faces. The time per face should stay flat as the mesh grows.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/MeshGrid.h"
#include "core/CtbCollection.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshEditor.h"

namespace {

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
