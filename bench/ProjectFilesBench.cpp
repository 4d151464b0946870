// Saving and loading a project file through the project writer and reader: N shots with 100 markers
// each (200 shots give 20,000 markers) and a stitch over all of them. The counters report the time
// per thousand elements (shots plus markers); Complexity fits the growth, which must stay linear.
// Measured on the shared machine with the sanitized debug libraries: saving 14-16 ms and loading
// 34-47 ms per thousand elements from 25 to 200 shots (2,525 to 20,200 elements), both fitted as
// O(N) with an RMS of 4 % and 14 %.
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
BENCHMARK(BM_SaveProject)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();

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
BENCHMARK(BM_LoadProject)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
