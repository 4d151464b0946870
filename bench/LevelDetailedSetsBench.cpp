// The windowless stitch (the wizard_flow_tool program) of two level sets of detailed photographs,
// in web mode and in High Definition: the whole command, from its start to its exit, as a user runs
// it, writing the web picture as a JPEG. The photographs are 3000 x 2000 views of 45 degrees across
// (a focal length of 3,621 pixels), level (no tilt, no roll), written once as JPEG files (quality
// 92) before the clock starts:
// - "Row": six views of a world of Debian's textured wallpapers laid round the viewer (110 degrees
//   high, a grey texture of the scene's own at the views' pixel scale, 6 levels), neighbours 31.5
//   degrees apart (30 % overlap), stitched as a row;
// - "Mosaic": three rows of three views of the garden (Garden.jpg laid round the camera as a
//   cylinder, with the fine texture and sensor noise of tests/support/HandHeldViews.h, its level
//   form), neighbours overlapping by 30 % in a row and by a third between rows, stitched as a
//   mosaic of three columns.
// These are sets every build places: what they time is the cost of the stitch's checks and searches
// where nothing is wrong, which must not grow.
//
// Counters, a run: the time is the command's wall time; "stitch" the seconds of its stitch stage
// (loading done, up to the equalisation), from the command's own stage line; "cpu" the command's
// user and system seconds on all its threads, which a busy machine disturbs less than the wall
// time (a stage that runs on several threads loses more of its wall time to other programs on the
// same cores than one that runs on one). A run whose command fails stops the benchmark with its
// status and its last line of errors.
//
// The command is this build's own; VELQUIN_WIZARD_FLOW_TOOL, when set, names another (an older
// build's, say), so that the same photographs time both:
//   VELQUIN_WIZARD_FLOW_TOOL=/path/to/older/bin/wizard_flow_tool LevelDetailedSetsBench
// A run is one command each; the repetitions are the command line's (--benchmark_repetitions), so
// that runs of two builds can be taken in turn, one repetition of each at a time, rather than all of
// one build's while the machine's load is one thing and all of the other's while it is another.
// Each run of the command has a home and settings folder of its own (bench/BenchCommandRun.h).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCommandRun.h"
#include "bench/BenchFolder.h"
#include "bench/BenchPhotoFiles.h"
#include "image/CtbImage.h"
#include "tests/support/HandHeldViews.h"
#include "tests/support/PhotoRow.h"

namespace {

constexpr int kWidth = 3000, kHeight = 2000;
constexpr double kFieldDegrees = 45, kOverlap = 0.30;
constexpr double kPi = 3.14159265358979323846;

using Photos = bench::PhotoFiles;

std::vector<std::unique_ptr<CtbImageT<CtbColor>>> MakeRow() {
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> images;
  testsupport::PhotoWorld world;
  if (!world.Load(testsupport::TexturedWallpapers(), 110)) return images;
  const double focal = kWidth / 2.0 / std::tan(kFieldDegrees / 2 * kPi / 180);
  world.AddFineTexture(int(std::lround(2 * kPi * focal)), 6);
  for (int k = 0; k < 6; ++k) {
    testsupport::SceneCamera camera;
    camera.WithSize(kWidth, kHeight);
    camera.focal = focal;
    camera.pan = 20 + kFieldDegrees * (1 - kOverlap) * k;
    images.push_back(world.Render(camera, 1.0));
  }
  return images;
}

std::vector<std::unique_ptr<CtbImageT<CtbColor>>> MakeMosaic() {
  testsupport::HandHeldViews settings;
  settings.scene = "Garden.jpg";
  settings.width = kWidth;
  settings.height = kHeight;
  settings.count = 3;
  settings.rows = 3;
  settings.overlap = kOverlap;
  settings.fieldDegrees = kFieldDegrees;
  settings.level = true;
  return testsupport::MakeHandHeldViews(settings);
}

// This build's command, or the one the environment names.
std::string CommandPath() {
  if (const char* given = std::getenv("VELQUIN_WIZARD_FLOW_TOOL"); given && *given) return given;
  return VELQUIN_WIZARD_FLOW_TOOL;
}

void Stitch(benchmark::State& state, const Photos& photos, size_t count, const std::vector<std::string>& options) {
  if (photos.paths.size() != count) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  bench::TemporaryFolder work("velquin-level-sets-run");
  std::vector<std::string> arguments = {CommandPath()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), {"--out", (work.path / "panorama.jpg").string()});
  arguments.insert(arguments.end(), photos.paths.begin(), photos.paths.end());
  for (auto _ : state) {
    const bench::CommandRun run = bench::RunCommand(arguments, work.path);
    if (run.status != 0) {
      state.SkipWithError(bench::FailureOf(run).c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    state.counters["cpu"] = run.cpuSeconds;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string word, stage, unit;
      double seconds = 0;
      if (fields >> word >> stage >> unit >> seconds && word == "stage" && stage == "stitch")
        state.counters["stitch"] = seconds;
    }
  }
}

const Photos& Row() {
  static const Photos photos("velquin-level-sets", MakeRow);
  return photos;
}

const Photos& Mosaic() {
  static const Photos photos("velquin-level-sets", MakeMosaic);
  return photos;
}

void BM_LevelRowOfSix(benchmark::State& state, bool highDefinition) {
  std::vector<std::string> options;
  if (highDefinition) options.push_back("--hd");
  Stitch(state, Row(), 6, options);
}
BENCHMARK_CAPTURE(BM_LevelRowOfSix, Web, false)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_LevelRowOfSix, HighDefinition, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_LevelMosaicOfThreeByThree(benchmark::State& state, bool highDefinition) {
  std::vector<std::string> options = {"--type", "multirow", "--columns", "3"};
  if (highDefinition) options.push_back("--hd");
  Stitch(state, Mosaic(), 9, options);
}
BENCHMARK_CAPTURE(BM_LevelMosaicOfThreeByThree, Web, false)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_LevelMosaicOfThreeByThree, HighDefinition, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
