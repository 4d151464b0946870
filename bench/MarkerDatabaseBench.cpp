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
// The capacity moves by increments of 200 markers while the storage grows by half its length, so
// filing stays linear in the count: compare 10000, 30000 and 100000.
BENCHMARK(BM_AppendThenSort)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000);

// 100000 markers filed, then the 1000 of five shots removed (whole shots by RemoveAll, each a run of
// its order compacted in one pass), timed together.
void BM_AppendThenRemoveShots(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CtbMarkerDatabase markers;
    for (int i = 0; i < count; ++i) markers.Append(CtbMarker(i, i), KeysOf(i).data());
    int removed = 0;
    for (int shot = 1; shot <= 5; ++shot) {
      for (int set : {0, 4}) {
        const int keys[4] = {set, 0, shot * 50, 0};
        removed += markers.RemoveAll(3, keys);
      }
    }
    benchmark::DoNotOptimize(removed);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AppendThenRemoveShots)->Arg(100000)->Unit(benchmark::kMillisecond);

// 1000 markers removed one at a time among 100000 (each removal shifts every order once).
void BM_RemoveOneByOne(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CtbMarkerDatabase filled;
  for (int i = 0; i < count; ++i) filled.Append(CtbMarker(i, i), KeysOf(i).data());
  filled.Sort();
  for (auto _ : state) {
    state.PauseTiming();
    CtbMarkerDatabase markers(filled);
    state.ResumeTiming();
    int removed = 0;
    for (int i = 0; i < 1000; ++i) removed += markers.Remove(KeysOf(i * (count / 1000)).data());
    benchmark::DoNotOptimize(removed);
  }
}
BENCHMARK(BM_RemoveOneByOne)->Arg(100000)->Unit(benchmark::kMillisecond);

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
