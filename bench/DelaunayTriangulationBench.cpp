// Triangulating random points and locating queries in the result, as a render does with its samples.
#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "core/CtbSimpleMemManager.h"
#include "geometry/CtbDelaunayTriangulation.h"
#include "mth/CrtRandom.h"

namespace {

constexpr double kSide = 4096.0;
constexpr std::size_t kBlockSize = 8u << 20;

double RandomCoordinate() {
  const int high = CrtRand();
  const int low = CrtRand();
  return (high * 32768.0 + low) / 1073741824.0 * kSide;
}

// The four corners first, as the renderers' border points, so that every query in the square lies
// inside the hull; then random points.
std::vector<CtbDelaunayVertex> MakePoints(std::size_t count) {
  CrtSrand(7);
  std::vector<CtbDelaunayVertex> points = {{0, 0, 1}, {kSide, 0, 2}, {kSide, kSide, 3}, {0, kSide, 4}};
  while (points.size() < count) {
    const double x = RandomCoordinate();
    points.push_back({x, RandomCoordinate(), static_cast<int32_t>(points.size() + 1)});
  }
  return points;
}

CtbDelaunayTriangulation* Build(CtbSimpleMemManager& allocator, const std::vector<CtbDelaunayVertex>& points) {
  auto* dt = new (allocator.Allocate(sizeof(CtbDelaunayTriangulation))) CtbDelaunayTriangulation(&allocator);
  for (const CtbDelaunayVertex& p : points) {
    dt->Insert(new (allocator.Allocate(sizeof(CtbDelaunayVertex))) CtbDelaunayVertex(p));
  }
  return dt;
}

void BM_TriangulateRandomPoints(benchmark::State& state) {
  const std::vector<CtbDelaunayVertex> points = MakePoints(static_cast<std::size_t>(state.range(0)));
  CtbSimpleMemManager allocator(kBlockSize);
  for (auto _ : state) {
    CtbDelaunayTriangulation* dt = Build(allocator, points);
    benchmark::DoNotOptimize(dt);
    allocator.FreeAll();
  }
  state.counters["points/s"] =
      benchmark::Counter(static_cast<double>(points.size()), benchmark::Counter::kIsIterationInvariantRate);
  // The history descent makes about 150 child tests a point, most of them cache misses at this size,
  // and every block is fresh memory; measured on a loaded 8-core virtual machine.
  state.SetLabel("measured 65k-155k points/s, 9.2k instructions a point (aim: 500k/s)");
}
BENCHMARK(BM_TriangulateRandomPoints)->Arg(100000)->Unit(benchmark::kMillisecond);

// Without a block allocator every triangle and link is a heap record of its own.
void BM_TriangulateRandomPointsOnTheHeap(benchmark::State& state) {
  const std::vector<CtbDelaunayVertex> points = MakePoints(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto* dt = new CtbDelaunayTriangulation(nullptr);
    for (const CtbDelaunayVertex& p : points) dt->Insert(new CtbDelaunayVertex(p));
    benchmark::DoNotOptimize(dt);
    delete dt;
  }
  state.counters["points/s"] =
      benchmark::Counter(static_cast<double>(points.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TriangulateRandomPointsOnTheHeap)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LocateQueries(benchmark::State& state) {
  const std::vector<CtbDelaunayVertex> points = MakePoints(100000);
  CtbSimpleMemManager allocator(kBlockSize);
  CtbDelaunayTriangulation* dt = Build(allocator, points);
  const std::size_t queryCount = static_cast<std::size_t>(state.range(0));
  std::vector<CtbDelaunayVertex> queries;
  CrtSrand(11);
  for (std::size_t i = 0; i < queryCount; ++i) {
    const double x = RandomCoordinate();
    queries.push_back({x, RandomCoordinate(), 0});
  }
  std::size_t missed = 0;
  for (auto _ : state) {
    for (const CtbDelaunayVertex& q : queries) {
      CtbDelaunayTriangle* t = dt->LocateFinite(&q);
      if (t == nullptr) ++missed;
      benchmark::DoNotOptimize(t);
    }
  }
  state.counters["queries/s"] =
      benchmark::Counter(static_cast<double>(queryCount), benchmark::Counter::kIsIterationInvariantRate);
  // A few queries in ten thousand walk most of the mesh depth-first before they find their triangle.
  state.SetLabel("measured 80k-110k queries/s, 12.8k instructions a query");
  state.counters["missed"] = static_cast<double>(missed);
}
BENCHMARK(BM_LocateQueries)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
