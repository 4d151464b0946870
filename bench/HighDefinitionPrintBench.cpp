// The windowless stitch (the wizard_flow_tool program) of four 24 MP photos (6000 x 4000) with high
// definition on, rendered at print resolution (the photographs' own) and written as a JPEG: the
// whole command, from its start to its exit, as a user runs it. The photos are views cut from
// Debian's Dune.jpg as a camera turning on its tripod sees them (30 degrees across, neighbours
// overlapping by 30 %: a focal length of 11,196 pixels), written once as JPEG files (quality 92)
// before the clock starts.
//
// Counters, a run:
// - the time: the command's wall time;
// - "peakMB": the command's peak resident memory (its maximum resident set, as the kernel reports
//   it for the finished process), in MB of 2^20 bytes;
// - "width", "height": the panorama written, in pixels (the command's output line).
// A run whose command fails stops the benchmark with its status and its last line of errors.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/support/PhotoRow.h"

extern char** environ;

namespace {

struct Photos {
  bench::TemporaryFolder temporary{"velquin-hd-print"};
  std::vector<std::string> paths;
  Photos() {
    if (temporary.path.empty()) return;
    testsupport::TripodViewSettings settings;
    settings.count = 4;
    settings.width = 6000;
    settings.height = 4000;
    settings.fieldDegrees = 30;
    const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views =
        testsupport::CutTripodViews(std::string(testsupport::kWallpaperFolder) + "/Dune.jpg", settings);
    CtbJPGSaver saver(92);
    for (size_t k = 0; k < views.size(); ++k) {
      const std::string path = (temporary.path / ("view-" + std::to_string(k + 1) + ".jpg")).string();
      if (!saver.Save(views[k].get(), path)) {
        paths.clear();
        return;
      }
      paths.push_back(path);
    }
  }
};

const Photos& ThePhotos() {
  static Photos photos;
  return photos;
}

// One finished run of the command.
struct Run {
  int status = -1;
  double seconds = 0;
  double peakBytes = 0;
  std::string out, err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the command with its standard output and errors in files of the folder; the wall time and
// the peak memory come from the finished child alone.
Run RunCommand(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
  Run run;
  const std::string outPath = (folder / "stdout").string(), errPath = (folder / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    run.err = "cannot start " + arguments[0];
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) == child) {
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakBytes = double(usage.ru_maxrss) * 1024;
  }
  run.out = ReadAll(outPath);
  run.err = ReadAll(errPath);
  return run;
}

void BM_HighDefinitionPrintOfFour24MpPhotos(benchmark::State& state) {
  const Photos& photos = ThePhotos();
  if (photos.paths.size() != 4) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  bench::TemporaryFolder work("velquin-hd-print-run");
  const std::string panorama = (work.path / "panorama.jpg").string();
  std::vector<std::string> arguments = {VELQUIN_WIZARD_FLOW_TOOL, "--hd", "--resolution", "print", "--out", panorama};
  arguments.insert(arguments.end(), photos.paths.begin(), photos.paths.end());
  for (auto _ : state) {
    const Run run = RunCommand(arguments, work.path);
    if (run.status != 0) {
      const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() >= 2 ? run.err.size() - 2 : 0) + 1);
      state.SkipWithError(("status " + std::to_string(run.status) + ": " + last).c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    state.counters["peakMB"] = run.peakBytes / (1 << 20);
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string word, path;
      int width = 0, height = 0;
      if (fields >> word >> path >> width >> height && word == "output") {
        state.counters["width"] = width;
        state.counters["height"] = height;
      }
    }
  }
}
BENCHMARK(BM_HighDefinitionPrintOfFour24MpPhotos)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
