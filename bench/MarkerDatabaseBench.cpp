// Filing markers as the project loader does (append everything, sort once), as the mosaic kernel
// does (insert a shot's matches one by one at their sorted places), and walking a shot's markers.
#include <benchmark/benchmark.h>

#include <array>

#include "database/CtbMarkerDatabase.h"

namespace {

constexpr int kMarkersPerShot = 200;

// Keys of the i-th marker: both sets, one face, shots of kMarkersPerShot markers, numbers scattered so
// that appends do not arrive in key order.
std::array<int, 4> KeysOf(int i) {
  const int number = (i * 7919) % 1000003;
  return {(i % 2) * 4, 0, i / kMarkersPerShot + 1, number};
}

void BM_AppendThenSort(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CtbMarkerDatabase markers;
    for (int i = 0; i < count; ++i) markers.Append(CtbMarker(i, i), KeysOf(i).data());
    benchmark::DoNotOptimize(markers.Sort());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
// The storage grows by a fixed increment of 200 markers, so filing grows quadratically with the count:
// compare 10000 with 30000.
BENCHMARK(BM_AppendThenSort)->Arg(1000)->Arg(10000)->Arg(30000);

void BM_InsertOneByOne(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CtbMarkerDatabase markers;
    for (int i = 0; i < count; ++i) markers.Insert(CtbMarker(i, i), KeysOf(i).data());
    benchmark::DoNotOptimize(markers.GetSize());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InsertOneByOne)->Arg(1000)->Arg(10000);

void BM_WalkEveryShot(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CtbMarkerDatabase markers;
  for (int i = 0; i < count; ++i) markers.Append(CtbMarker(i, i), KeysOf(i).data());
  markers.Sort();
  const int shots = count / kMarkersPerShot;
  for (auto _ : state) {
    double sum = 0.0;
    for (int shot = 1; shot <= shots; ++shot) {
      const int keys[4] = {4, 0, shot, 0};
      for (auto slice = markers.GetSlice3(keys); slice.IsValid(); slice.Next()) sum += slice.GetCurrent()->x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count / 2);
}
BENCHMARK(BM_WalkEveryShot)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
