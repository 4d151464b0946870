// The windowless stitch (the wizard_flow_tool program) of a scanned document beside a mosaic of as
// many photographs of the same size: the whole command, from its start to its exit, as a user runs
// it, writing the web picture as a JPEG. Both sets are six pictures of 2000 x 2800 in two rows of
// three, written once as JPEG files (quality 92) before the clock starts:
// - "Document": six scans of one sheet (wood-grain paper, lines of printed text, Debian's
//   LadyBird.jpg pasted in the middle), neighbours overlapping by 30 %, each laid 0.1 to 0.4 degree
//   askew and up to 1 % off the grid (tests/support/ScannedSheet.h), stitched as a scanned document;
// - "Mosaic": six photos of Debian's textured wallpapers laid round the viewer (a grey texture of
//   the scene's own at the photos' pixel scale, 6 levels), 40 degrees across, neighbours 28 degrees
//   apart across and 38 up and down, stitched as a mosaic.
//
// Counters, a run: the time is the command's wall time; "stitch" the seconds of its stitch stage
// (loading done, up to the equalisation), from the command's own stage line; "notes" the lines of
// stitching notes it wrote to standard error. A run whose command fails stops the benchmark with
// its status and its last line of errors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCommandRun.h"
#include "bench/BenchFolder.h"
#include "bench/BenchPhotoFiles.h"
#include "image/CtbImage.h"
#include "tests/support/PhotoRow.h"
#include "tests/support/ScannedSheet.h"

extern char** environ;

namespace {

constexpr int kWidth = 2000, kHeight = 2800;

using Photos = bench::PhotoFiles;

std::vector<std::unique_ptr<CtbImageT<CtbColor>>> MakeScans() {
  testsupport::ScannedSheetSettings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.photo = std::string(testsupport::kWallpaperFolder) + "/LadyBird.jpg";
  return testsupport::ScanSheet(settings).scans;
}

std::vector<std::unique_ptr<CtbImageT<CtbColor>>> MakeMosaicPhotos() {
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> images;
  testsupport::PhotoWorld world;
  if (!world.Load(testsupport::TexturedWallpapers(), 110)) return images;
  const double focal = kWidth / 2.0 / std::tan(20 * 3.14159265358979323846 / 180);
  world.AddFineTexture(int(std::lround(2 * 3.14159265358979323846 * focal)), 6);
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      testsupport::SceneCamera camera;
      camera.WithSize(kWidth, kHeight);
      camera.focal = focal;
      camera.pan = 20 + 28 * column;
      camera.tilt = row == 0 ? 19 : -19;
      images.push_back(world.Render(camera, 1.0));
    }
  return images;
}

void Stitch(benchmark::State& state, const Photos& photos, const char* type) {
  if (photos.paths.size() != 6) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  bench::TemporaryFolder work("velquin-document-process-run");
  std::vector<std::string> arguments = {VELQUIN_WIZARD_FLOW_TOOL, "--type", type, "--out",
                                        (work.path / "panorama.jpg").string()};
  arguments.insert(arguments.end(), photos.paths.begin(), photos.paths.end());
  for (auto _ : state) {
    const bench::CommandRun run = bench::RunCommand(arguments, work.path);
    if (run.status != 0) {
      state.SkipWithError(bench::FailureOf(run).c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string word, stage, unit;
      double seconds = 0;
      if (fields >> word >> stage >> unit >> seconds && word == "stage" && stage == "stitch")
        state.counters["stitch"] = seconds;
    }
    int notes = 0;
    for (size_t at = run.err.find("stitching notes"); at != std::string::npos; at = run.err.find("stitching notes", at + 1))
      ++notes;
    state.counters["notes"] = notes;
  }
}

void BM_DocumentOfSixScans(benchmark::State& state) {
  static const Photos scans("velquin-document-process", MakeScans);
  Stitch(state, scans, "document");
}
BENCHMARK(BM_DocumentOfSixScans)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

void BM_MosaicOfSixPhotos(benchmark::State& state) {
  static const Photos photos("velquin-document-process", MakeMosaicPhotos);
  Stitch(state, photos, "multirow");
}
BENCHMARK(BM_MosaicOfSixPhotos)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
