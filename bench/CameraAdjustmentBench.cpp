// The global camera adjustment alone (the lens search over focal length and distortion, every trial
// re-solving the rotations of the group and scoring the cameras): synthetic correspondences made by
// projecting directions spread over the sphere through known cameras, moved by up to half a pixel,
// and the cameras started 5 % off the focal length, without the distortion and a little turned.
//
// "Rows": 24 shots of 2048 x 1536 in three rows of eight (45 degrees apart, tilted -35, 0 and 35
// degrees), about 20 000 correspondences over some 60 linked pairs, as many as a 24 x 3 MP automatic
// stitch adjusts with. "Row": 8 shots of 1280 x 960 in one row, 45 degrees apart. Range 0: threads
// (0 all cores, 1 one). The label is a fingerprint of the adjusted cameras (equal on one core and on
// all, and before and after a change that must not change any result); "cpu" is the CPU time of
// the process per adjustment (every thread), in seconds.
//
// Measured (Release, 8 cores shared with other builds, load 4 to 14; best and spread of 3 runs):
// rows 0.18 to 0.28 s on one core, 0.17 to 0.33 s on all cores (228 trials of about 0.8 ms each;
// waking the pool costs about as much as it saves on a busy machine); row 39 to 50 ms, on one core
// either way (too small to spread). Before the correspondences were gathered once per search, with
// each point's ray computed once per trial lens, the rows took 0.82 to 1.36 s and the row 150 to
// 170 ms, with the same cameras.
//
// The correspondences' rays now two pixels at a time in vector registers, and on several threads
// each step of the two-parameter search evaluated together with the difference columns at its point
// (columns of a step not taken rewound). Machine shared with other builds (load 4 to 8, so compare
// like with like), the old and new binaries alternated, best of 3 to 5 runs: rows on one core 325 to
// 330 ms before, 310 to 317 after; row 44 to 46 ms before, 42 to 43 after. On 4 cores (taskset -c 2-5)
// the steps with their columns against the steps alone, the same binary: rows 124 to 135 ms against
// 144 to 195 (four alternations at load 5); with the columns of the four-parameter search (lens
// centre) taken along too, no gain (a round of five trials on four threads costs what a round of four
// and a step alone cost), so that search keeps its steps alone below five threads. The same cameras.
//
// Since the trials are scored by each correspondence's reprojection error in pixels (other cameras
// than before), those errors are worked out four correspondences at a time in vector registers; the
// figures before and after, in processor time and in callgrind's instruction count, are in
// RESULTS.md.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/CtbThreadPool.h"
#include "tests/stitch/CameraSolvingTestRig.h"

namespace {

using namespace solvetest;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

std::string Fingerprint(const CtbMosaic& mosaic) {
  uint64_t h = 1469598103934665603ull;
  const auto add = [&h](double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) {
      h ^= (bits >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  for (const auto& [id, shot] : mosaic) {
    add(shot.camera.focal);
    add(shot.camera.distortion);
    for (double v : shot.camera.rotation.m) add(v);
  }
  char text[40];
  std::snprintf(text, sizeof text, "cameras %016llx", static_cast<unsigned long long>(h));
  return text;
}

void Adjust(benchmark::State& state, Rig& rig, const MatchMap& matches, double startFocal) {
  CtbThreadPool::Instance().SetThreadCount(int(state.range(0)));
  for (auto [id, shot] : rig.mosaic) {
    shot.camera.focal = startFocal;
    shot.camera.distortion = 0;
    shot.camera.rotation = RotationOf(0.1 * (id % 7), -0.2, 0.1) * shot.camera.rotation;
  }
  std::map<int32_t, CtbCameraParameters> start;
  for (const auto& [id, shot] : rig.mosaic) start.emplace(id, shot.camera);
  Computation computation;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& [id, camera] : start) rig.mosaic.SetCamera(id, camera);
    const double before = ProcessCpuSeconds();
    state.ResumeTiming();
    bool adjusted = false;
    computation.AdjustMosaic(rig.mosaic, true, true, matches, adjusted);
    cpu += ProcessCpuSeconds() - before;
  }
  state.counters["cpu"] = cpu / double(state.iterations());
  state.counters["threads"] = CtbThreadPool::Instance().GetThreadCount();
  state.SetLabel(Fingerprint(rig.mosaic));
  CtbThreadPool::Instance().SetThreadCount(0);
}

void BM_CameraAdjustment_Rows_24x3MP(benchmark::State& state) {
  Rig rig;
  rig.width = 2048;
  rig.height = 1536;
  rig.directions = SphereDirections(9000);
  int32_t id = 1;
  for (double tilt : {-35.0, 0.0, 35.0})
    for (int i = 0; i < 8; ++i) rig.Add(id++, 45.0 * i + tilt / 7, tilt, 1500, 0.05);
  const MatchMap matches = WithNoise(rig.Matches(), 1.0, 2024);
  rig.FillMosaic(matches, 1, 20);
  Adjust(state, rig, matches, 1575);
}

void BM_CameraAdjustment_Row_8x1_2MP(benchmark::State& state) {
  Rig rig;
  rig.width = 1280;
  rig.height = 960;
  rig.directions = SphereDirections(12000);
  for (int i = 0; i < 8; ++i) rig.Add(i + 1, 45.0 * i, 0, 1100, 0.05);
  const MatchMap matches = WithNoise(rig.Matches(), 1.0, 2024);
  rig.FillMosaic(matches, 1, 20);
  Adjust(state, rig, matches, 1155);
}

BENCHMARK(BM_CameraAdjustment_Rows_24x3MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraAdjustment_Row_8x1_2MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
