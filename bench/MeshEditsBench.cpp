// Topological edits over whole grids of 10,000, 100,000 and 1,000,000 quads: each edit touches a
// bounded neighbourhood per face, so the time per face (the per_face counter, in seconds) should stay
// flat as the grid grows.
//
// Memory the system hands out for the first time costs much more per byte, when it is first written,
// than memory the process reuses (on a virtual machine tens of microseconds a page), and only the
// larger grids need memory new to the process. So that every size measures the edit itself, freed
// memory stays with the process and each size runs its edit once untimed before the timed run; the
// untimed run's time per face is reported as first_per_face (at the larger sizes it includes that
// first-touch cost, which grows with the bytes a mesh takes).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/MeshGrid.h"
#include "core/CtbCollection.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbVertex.h"

namespace {

// Runs the edit on a fresh grid per iteration; only the edit is timed. The untimed first run leaves
// the memory the edit needs with the process.
template <class Edit>
void RunOnGrid(benchmark::State& state, Edit edit) {
  const int faces = static_cast<int>(state.range(0));
  double firstSeconds = 0;
  {
    std::unique_ptr<CtbTopoMesh> mesh = MakeGrid(faces);
    const auto start = std::chrono::steady_clock::now();
    edit(*mesh);
    firstSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(mesh->GetFaceCount());
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CtbTopoMesh> mesh = MakeGrid(faces);
    state.ResumeTiming();
    edit(*mesh);
    benchmark::DoNotOptimize(mesh->GetFaceCount());
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(faces);
  state.counters["per_face"] =
      benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["first_per_face"] = benchmark::Counter(firstSeconds / faces);
}

void BM_ExtrudeAllFacesAsOneBlock(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    CtbCollection<CtbFace*> all(mesh.Faces());
    CtbTopoMeshEditor(&mesh).ExtrudeFaces(&all, nullptr, 0.5);
  });
}

void BM_ExtrudeEachFace(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    const CtbCollection<CtbFace*> all(mesh.Faces());
    CtbTopoMeshEditor editor(&mesh);
    for (CtbFace* f : all) editor.ExtrudeFace(f, CtbVect3<double>(0, 0, 0.5));
  });
}

void BM_MergeAllFaces(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    CtbCollection<CtbFace*> all(mesh.Faces());
    CtbTopoMeshEditor(&mesh).MergeFaces(&all);
  });
}

void BM_ChamferEveryOtherVertex(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    CtbCollection<CtbVertex*> chosen;
    int k = 0;
    for (CtbVertex* v : mesh.Vertices()) {
      if (k++ % 2 == 0) chosen.Append(v);
    }
    CtbTopoMeshEditor(&mesh).ChamferVertices(chosen, 0.25);
  });
}

void BM_DeleteEveryOtherFace(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    const CtbCollection<CtbFace*> all(mesh.Faces());
    ++mesh.visitStamp;
    for (int k = 0; k < all.Count(); k += 2) mesh.DeleteFace(all.GetAt(k));
  });
}

void BM_ConnectDiagonalOfEachFace(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    const CtbCollection<CtbFace*> all(mesh.Faces());
    CtbTopoMeshEditor editor(&mesh);
    CtbCollection<CtbVertex*> corners;
    for (CtbFace* f : all) {
      corners.Clear();
      f->CollectVertices(corners);
      editor.ConnectVertices(corners.GetAt(0), corners.GetAt(2));
    }
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();
}

}  // namespace

BENCHMARK(BM_ExtrudeAllFacesAsOneBlock)->Apply(Sizes);
BENCHMARK(BM_ExtrudeEachFace)->Apply(Sizes);
BENCHMARK(BM_MergeAllFaces)->Apply(Sizes);
BENCHMARK(BM_ChamferEveryOtherVertex)->Apply(Sizes);
BENCHMARK(BM_DeleteEveryOtherFace)->Apply(Sizes);
BENCHMARK(BM_ConnectDiagonalOfEachFace)->Apply(Sizes);

int main(int argc, char** argv) {
  // Freed memory stays in the process's heap: no trimming, and no large block mapped on its own.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
