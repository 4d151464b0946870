// The automatic stitch of a full turn of three rows at camera size, its world a real photograph:
// 24 views of 2048 x 1536, 65 degrees wide, rows at tilts +28, 0 and -28, every 45 degrees around,
// sampled bicubically from the photo wrapped around the sphere and saved as JPEG files of quality
// 92, the lens centre at the middle of the image. One case per wallpaper photograph, so that a
// weak pair that only one texture brings shows up as that case's worst seam; and a last case,
// "bands", of many photographs side by side in bands (ManyPhotographsInBands), whose views are
// turned with 1.7 degrees of jitter in every angle (ThreeRowTurnViews, seed 3).
//
// Counters: seamMax, the worst pair's mean seam error in pixels (RotationSeams.h, the measure of
// the tests), seamPair (100 x from + to), seamMedian; transferMax and transferMedian, the same for
// the seams of a panorama rendered from the stitch's own lens (TransferSeamErrors); stitched,
// result; peakMB, the process's
// resident high-water mark during the stitch (the world is gone by then, and the 24 photos are the
// stitch's own, handed over as a loader would), and addedMB, that peak less what was resident as it
// began. Run one case per process:
//   AutoStitchPhotoTurnBench --benchmark_filter='/0/'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/ProcessMemory.h"
#include "core/CtbThreadPool.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/CameraEffects.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/PhotoSphere.h"
#include "tests/support/RotationSeams.h"

namespace {

constexpr double kTurnPi = 3.14159265358979323846;

// The world photographs, in the order of the cases' argument.
const char* const kWorlds[] = {"nature/Wood.jpg",   "nature/Storm.jpg",  "nature/Garden.jpg", "nature/Dune.jpg",
                               "nature/Aqua.jpg",   "nature/Blinds.jpg", "abstract/Elephants.jpg",
                               "nature/GreenMeadow.jpg"};

class TurnComputation : public CqlStitchingComputationAuto,
                        public CtbComputationProgressNone,
                        public testsupport::FakeImageSource {};

constexpr int kWorldCount = int(sizeof(kWorlds) / sizeof(kWorlds[0]));

void BM_AutoStitchPhotoTurn_24x3MP(benchmark::State& state) {
  const bool bands = state.range(0) == kWorldCount;
  const std::string photo = bands ? "" : testsupport::FindWallpaperPhoto({kWorlds[state.range(0)]});
  if (!bands && photo.empty()) {
    state.SkipWithError("the mate-backgrounds package provides the photos");
    return;
  }
  constexpr int kWidth = 2048, kHeight = 1536;
  const double focal = (kWidth / 2.0) / std::tan(65.0 / 2 * kTurnPi / 180);
  std::vector<testsupport::SceneCamera> views;
  if (bands) {
    views = testsupport::ThreeRowTurnViews(kWidth, 65, 28, 1.7, 3);
  } else {
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 8; ++column) {
        testsupport::SceneCamera view;
        view.WithSize(kWidth, kHeight).WithTurn(45.0 * column, 28.0 - 28.0 * row, 0);
        view.focal = focal;
        views.push_back(view);
      }
  }
  CqlShotOrientationMap shots;
  for (size_t k = 0; k < views.size(); ++k) shots[int(k) + 1] = 0;
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> photos(views.size());
  // The views photographed from a world, JPEG quality 92; the world goes once they are made.
  auto photograph = [&](const auto& world) {
    CtbThreadPool::Instance().Run(int(views.size()), [&](int k) {
      testsupport::CameraEffects effects;
      effects.jpegQuality = 92;
      photos[size_t(k)] = testsupport::Photograph(world.RenderColour(views[size_t(k)]), effects);
    });
  };
  if (bands) {
    const std::unique_ptr<testsupport::PhotoTiles> world =
        testsupport::PhotoTiles::Load(testsupport::ManyPhotographsInBands(), int(2 * kTurnPi * focal));
    if (!world) {
      state.SkipWithError("the mate-backgrounds package provides the photos");
      return;
    }
    photograph(*world);
  } else {
    const std::unique_ptr<testsupport::PhotoSphere> world =
        testsupport::PhotoSphere::Load(photo, int(2 * kTurnPi * focal));
    if (!world) {
      state.SkipWithError("the photo does not load");
      return;
    }
    photograph(*world);
  }
  std::vector<testsupport::PairSeam> seams, transfers;
  int result = 0, stitched = 0;
  double peak = 0, before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TurnComputation computation;
    // The one iteration hands the photos over; a later one would find them gone.
    for (size_t k = 0; k < photos.size(); ++k)
      if (photos[k]) computation.SetShotImage(int(k) + 1, std::move(photos[k]));
    CtbMosaic mosaic;
    MatchMap coarse, fine;
    double solvedFocal = focal, distortion = 0;
    before = benchmemory::StatusBytes("VmRSS");
    benchmemory::ResetPeakMemory();
    state.ResumeTiming();
    result = computation.AutoStitch(mosaic, shots, coarse, fine, {}, false, solvedFocal, distortion);
    state.PauseTiming();
    peak = benchmemory::StatusBytes("VmHWM");
    stitched = mosaic.CountStitched();
    seams = testsupport::RotationSeamErrors(mosaic, views);
    transfers = testsupport::TransferSeamErrors(mosaic, views);
    state.ResumeTiming();
  }
  std::vector<double> means;
  for (const auto& seam : seams) means.push_back(seam.mean);
  const auto worst = std::max_element(seams.begin(), seams.end(),
                                      [](const auto& a, const auto& b) { return a.mean < b.mean; });
  std::sort(means.begin(), means.end());
  state.counters["seamMax"] = worst != seams.end() ? worst->mean : -1;
  state.counters["seamPair"] = worst != seams.end() ? 100 * worst->from + worst->to : 0;
  state.counters["seamMedian"] = means.empty() ? -1 : means[means.size() / 2];
  state.counters["pairs"] = double(seams.size());
  std::vector<double> transferMeans;
  for (const auto& seam : transfers) transferMeans.push_back(seam.mean);
  std::sort(transferMeans.begin(), transferMeans.end());
  state.counters["transferMax"] = transferMeans.empty() ? -1 : transferMeans.back();
  state.counters["transferMedian"] = transferMeans.empty() ? -1 : transferMeans[transferMeans.size() / 2];
  state.counters["stitched"] = stitched;
  state.counters["result"] = result;
  state.counters["peakMB"] = peak / (1024.0 * 1024.0);
  state.counters["addedMB"] = (peak - before) / (1024.0 * 1024.0);
  state.SetLabel(bands ? "bands" : kWorlds[state.range(0)]);
}

}  // namespace

BENCHMARK(BM_AutoStitchPhotoTurn_24x3MP)
    ->DenseRange(0, kWorldCount)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK_MAIN();
