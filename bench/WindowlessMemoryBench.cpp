// The peak memory of the windowless command (the product's wizard_flow_tool) making a panorama of
// eight 24 MP photos (6000 x 4000 JPEG files of one row of synthetic views, 36 degrees apart with a
// 60-degree field) with high definition off: the stitch works on each photo at the working size of
// about 640 x 480. The command runs as its own process, as a user starts it, writing a JPEG at web
// resolution; the figures come from the kernel's accounting of that process.
//
// Counters:
// - "peakMiB": the command's peak resident memory (its maximum RSS), MiB.
// - "photoMiB": one photo decoded whole (3 bytes a pixel), and "keptMiB" the eight photos at their
//   working size: the command should need about the first plus the second beyond its own code
//   and data (a few tens of MiB), not eight whole decodes.
// - "seconds": the command's wall time from start to exit, the photos' decode included.
// The program is looked for beside the benchmark's build (bin/, then tests/), or where
// VELQUIN_WIZARD_FLOW_TOOL names it; the benchmark stops with an error when it is not found or the
// command does not finish with status 0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/kernel/CqlkQuiltorKernel.h"
#include "bench/BenchFolder.h"
#include "bench/BenchRowViews.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"

extern char** environ;

namespace {

constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000, kPhotoCount = 8;
// The views are rendered at a quarter of the photos' width and brought up to it: the photos' size,
// not their detail, is what is measured, and the stitch sees them at the working size.
constexpr int kRenderScale = 4;
constexpr double kStepDegrees = 36.0;
constexpr double kMiB = 1024.0 * 1024.0;

struct Photos {
  bench::TemporaryFolder temporary{"velquin-windowless-memory"};
  std::vector<std::string> paths;
  Photos() {
    if (temporary.path.empty()) return;
    const int w = kPhotoWidth / kRenderScale, h = kPhotoHeight / kRenderScale;
    const double focal = benchrow::Focal(w);
    const testsupport::SyntheticWorld world = benchrow::World(focal);
    CtbJPGSaver saver(90);
    for (int i = 0; i < kPhotoCount; ++i) {
      const std::unique_ptr<CtbImageT<CtbColor>> view = world.RenderColour(benchrow::View(i, w, h, kStepDegrees, focal));
      if (!view) return;
      const std::unique_ptr<CtbImageT<CtbColor>> photo(view->Resample(kPhotoWidth, kPhotoHeight));
      const std::string path = (temporary.path / ("photo-" + std::to_string(i + 1) + ".jpg")).string();
      if (!photo || !saver.Save(photo.get(), path)) return;
      paths.push_back(path);
    }
  }
};

const Photos& ThePhotos() {
  static Photos photos;
  return photos;
}

// The windowless command of this build, or empty.
std::string CommandPath() {
  if (const char* given = std::getenv("VELQUIN_WIZARD_FLOW_TOOL")) return given;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path build = self.parent_path().parent_path();
  for (const char* folder : {"bin", "tests"}) {
    const std::filesystem::path candidate = build / folder / "wizard_flow_tool";
    if (std::filesystem::exists(candidate, error)) return candidate.string();
  }
  return {};
}

struct Finished {
  int status = -1;
  double peakBytes = 0;
};

// Runs the command on the photos, its output thrown away, with a home folder of its own.
Finished RunCommand(const std::string& program, const std::filesystem::path& folder) {
  std::vector<std::string> args{program, "--out", (folder / "panorama.jpg").string()};
  for (const std::string& path : ThePhotos().paths) args.push_back(path);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables{"HOME=" + folder.string(), "VELQUIN_CONFIG_DIR=" + folder.string()};
  for (char** e = environ; *e; ++e) {
    const std::string variable(*e);
    if (variable.rfind("HOME=", 0) != 0 && variable.rfind("VELQUIN_CONFIG_DIR=", 0) != 0) variables.push_back(variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Finished finished;
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return finished;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return finished;
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  finished.peakBytes = double(usage.ru_maxrss) * 1024.0;
  return finished;
}

void BM_WindowlessEightPhotosWithoutHighDefinition(benchmark::State& state) {
  const Photos& photos = ThePhotos();
  if (photos.paths.size() != size_t(kPhotoCount)) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  const std::string program = CommandPath();
  if (program.empty()) {
    state.SkipWithError("wizard_flow_tool not found (set VELQUIN_WIZARD_FLOW_TOOL)");
    return;
  }
  double peak = 0, seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const Finished finished = RunCommand(program, photos.temporary.path);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (finished.status != 0) {
      state.SkipWithError(("the command ended with status " + std::to_string(finished.status)).c_str());
      return;
    }
    peak = finished.peakBytes;
  }
  int width = 0, height = 0;
  CqlkQuiltorKernel::WorkingSize(kPhotoWidth, kPhotoHeight, width, height);
  state.counters["peakMiB"] = peak / kMiB;
  state.counters["photoMiB"] = 3.0 * kPhotoWidth * kPhotoHeight / kMiB;
  state.counters["keptMiB"] = 3.0 * width * height * kPhotoCount / kMiB;
  state.counters["seconds"] = seconds;
}
BENCHMARK(BM_WindowlessEightPhotosWithoutHighDefinition)->UseManualTime()->Iterations(1)->Repetitions(3)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
