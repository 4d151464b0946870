// Saving and loading a project file through the project writer and reader: N shots with 100 markers
// each (200 shots give 20,000 markers) and a stitch over all of them, N from 25 to 800. The counters
// report the time per thousand elements (shots plus markers); Complexity fits the growth.
//
// Measured in a Release build on the shared machine (load average 14 to 19 on 8 cores, three runs
// of three repetitions): at 200 shots (20,200 elements) a save takes about 45 ms of CPU and a load
// about 40 to 70 ms. Per thousand elements, saving costs 1.8 to 2.7 ms of CPU from 25 to 400 shots
// and loading 2.0 to 3.7 ms, flat within the noise as N doubles (no doubling of the cost per element
// with each doubling of N, as quadratic work would give); the largest size (80,800 elements) costs
// 2.0 to 3.1 ms for saving and 2.8 to 4.0 ms for loading. The fits come out O(N) or O(N lg N) (the
// marker sort of the load) with an RMS of 10 to 40 %, mostly the machine's noise.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "database/CtbDatabase.h"
#include "database/CtbDatabaseHandlers.h"
#include "database/CtbMarkerDatabase.h"
#include "project/CtbProjectReader.h"
#include "project/CtbProjectWriter.h"

namespace {

constexpr int kMarkersPerShot = 100;

class AcceptingHandlers : public CtbCreateShotHandler, public CtbShotLoadedHandler {
 public:
  CtbShot* CreateShot() override { return new CtbShot(); }
  bool OnShotLoaded(CtbShot*, const CtbString&, const CtbString&, const CtbString&) override { return true; }
};

void FillProject(CtbDatabase& db, int shots) {
  auto* device = new CtbCameraDevice();
  device->SetImageSize(3000, 2000);
  db.AddCameraDevice(device, false);
  auto* stitch = new CtbStitch();
  for (int s = 0; s < shots; ++s) {
    auto* shot = new CtbShot();
    shot->SetImageSize(3000, 2000);
    shot->OpenImageSequence(CtbString("images/shot" + std::to_string(s) + ".jpg"), CtbShot::kPlaneToo, 0, 0, 1);
    CtbCameraParameters parameters;
    parameters.focal = 2500 + s;
    shot->GetCamera().SetFrame(0, parameters);
    const int id = db.AddShot(shot, false);
    stitch->members[id] = shot;
    if (s > 0) stitch->links[id - 1][id] = true;
    for (int m = 0; m < kMarkersPerShot; ++m)
      db.AddMarker(CtbMarker(m * 13.5, m * 7.25, 0.5, 0.25), CtbMarkerDatabase::kSetFull, 0, id);
  }
  stitch->ComputeGroups();
  db.AddStitch(stitch, false);
}

std::string TemporaryFolder() {
  char pattern[] = "/tmp/velquin-project-bench-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? std::string(made) : std::string();
}

void SetElementCounters(benchmark::State& state) {
  const double elements = static_cast<double>(state.range(0)) * (1 + kMarkersPerShot);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * elements));
  // Seconds per thousand elements: the inverse of the rate of thousands of elements.
  state.counters["s_per_1000_elements"] = benchmark::Counter(
      elements / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(state.range(0));
}

void BM_SaveProject(benchmark::State& state) {
  CtbDatabase db(true);
  FillProject(db, static_cast<int>(state.range(0)));
  const std::string folder = TemporaryFolder();
  const CtbString path(folder + "/bench.tbs");
  for (auto _ : state) {
    if (!CtbProjectWriter::SaveProjectFile(db, path, CtbProjectWriter::kPng, -1, false)) {
      state.SkipWithError("save failed");
      break;
    }
  }
  SetElementCounters(state);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveProject)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoadProject(benchmark::State& state) {
  const std::string folder = TemporaryFolder();
  const CtbString path(folder + "/bench.tbs");
  {
    CtbDatabase db(true);
    FillProject(db, static_cast<int>(state.range(0)));
    if (!CtbProjectWriter::SaveProjectFile(db, path, CtbProjectWriter::kPng, -1, false)) {
      state.SkipWithError("save failed");
      return;
    }
  }
  AcceptingHandlers handlers;
  for (auto _ : state) {
    CtbDatabase db(true);
    db.SetCreateShotHandler(&handlers);
    db.SetShotLoadedHandler(&handlers);
    if (!CtbProjectReader::LoadProjectFile(db, path, -1, nullptr)) {
      state.SkipWithError("load failed");
      break;
    }
  }
  SetElementCounters(state);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadProject)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
