// Render and save through the mosaic kernel: 8 stitched views of 1.2 megapixels (1264 x 948, about
// 64 degrees wide, every 45 degrees around the horizon) rendered into a 20-megapixel sphere (6324 x
// 3162) and saved as a JPEG, on one core and on all cores, against the plain JPEG save of the same
// pixels. After the run the ratio of each render-and-save to the plain save is printed. CPU times
// are the whole process's (every thread), so on a busy machine they show the work where the wall
// times show the wait.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/RatioReporter.h"
#include "core/CtbThreadPool.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernel.h"
#include "mosaic/CmosKernel.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/SceneCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace {

constexpr int kViewWidth = 1264, kViewHeight = 948;
constexpr double kViewFocal = 1000.0;
constexpr int kOutputWidth = 6324;

class BenchKernel : public CmosKernel, public CtbComputationProgressNone, public testsupport::FakeImageSource {};

struct Project {
  CtbDataServer server;
  CtbKernel kernel{false};
  BenchKernel mosaic;
  std::string folder;

  Project() {
    kernel.SetActionOwner(&mosaic);
    kernel.Bind(&kernel, &server, nullptr);
    mosaic.Bind(&kernel, &server, nullptr);
    char pattern[] = "/tmp/velquin-render-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    CtbDatabase& database = *kernel.GetDatabase();
    auto* stitch = new CtbStitch();
    stitch->focal = kViewFocal;
    stitch->id = database.AddStitch(stitch, false);
    database.Select(stitch->id);
    const testsupport::SyntheticWorld world(3, 8192);
    for (int i = 0; i < 8; ++i) {
      testsupport::SceneCamera view;
      view.WithSize(kViewWidth, kViewHeight).WithTurn(45.0 * i, i % 2 ? 4 : -4, 0);
      view.focal = kViewFocal;
      auto* shot = new CtbShot();
      shot->SetImageSize(kViewWidth, kViewHeight);
      shot->GetCamera().SetFrame(0, testsupport::CameraParametersOf(view));
      shot->id = database.AddShot(shot, false);
      shot->SetGroup(1);
      stitch->members[shot->id] = shot;
      mosaic.SetShotImage(shot->id, world.RenderColour(view));
    }
    CtbCameraParameters reference;
    reference.focal = kViewFocal;
    mosaic.SetStitchCamera(kViewWidth, kViewHeight, reference);
    CtbQuiltorRenderParams& record = database.GetRenderParams();
    record.outputFormat = CmosKernel::kFormatSpherical;
    record.imageFileType = 2;
    record.outputFolder = CtbString(folder + "/");
    record.outputBaseName = CtbString("sphere");
    record.width = kOutputWidth;
    record.sharpenLevel = 0;
  }
  ~Project() {
    std::remove((folder + "/sphere.jpg").c_str());
    std::remove((folder + "/plain.jpg").c_str());
    ::rmdir(folder.c_str());
  }
};

std::unique_ptr<Project>& ProjectSlot() {
  static std::unique_ptr<Project> project;
  return project;
}

Project& TheProject() {
  std::unique_ptr<Project>& project = ProjectSlot();
  if (project == nullptr) project = std::make_unique<Project>();
  return *project;
}

// One render and save of the sphere; false when it failed.
bool RenderOnce(Project& project) {
  std::remove((project.folder + "/sphere.jpg").c_str());  // no overwrite question
  project.mosaic.PrepareCommandRender(false);
  if (!project.mosaic.IsRendering()) return false;
  project.mosaic.RenderAndSave(false, false);
  return project.mosaic.IsRendering();
}

// The rendered pixels, kept for the plain save.
std::unique_ptr<CtbImage>& RenderedPixels() {
  static std::unique_ptr<CtbImage> pixels;
  return pixels;
}

void RenderAndSaveSphere(benchmark::State& state, int threads) {
  Project& project = TheProject();
  CtbThreadPool::Instance().SetThreadCount(threads);
  // A first render outside the timing, so the shots' first-use work is not counted.
  if (!RenderOnce(project)) state.SkipWithError("render failed");
  for (auto _ : state) {
    state.PauseTiming();
    std::remove((project.folder + "/sphere.jpg").c_str());  // no overwrite question
    state.ResumeTiming();
    project.mosaic.PrepareCommandRender(false);
    if (!project.mosaic.IsRendering()) state.SkipWithError("preparation failed");
    project.mosaic.RenderAndSave(false, false);
    if (!project.mosaic.IsRendering()) state.SkipWithError("render failed");
  }
  CtbThreadPool::Instance().SetThreadCount(0);
  state.counters["threads"] = double(threads);
  state.counters["MP"] = double(kOutputWidth) * (kOutputWidth / 2) * 1e-6;
}

void BM_PlainJpegSave(benchmark::State& state) {
  Project& project = TheProject();
  std::unique_ptr<CtbImage>& pixels = RenderedPixels();
  if (pixels == nullptr) pixels.reset(CtbImageLoaderRegistry::Shared().Load((project.folder + "/sphere.jpg").c_str()));
  CtbJPGSaver saver(85, false, false, 0);
  for (auto _ : state)
    if (pixels == nullptr || !saver.Save(pixels.get(), project.folder + "/plain.jpg")) state.SkipWithError("save failed");
}


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The render runs first: the plain save writes the pixels it saved.
  benchmark::RegisterBenchmark("RenderAndSaveOneCore", RenderAndSaveSphere, 1)
      ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1)->Repetitions(3);
  benchmark::RegisterBenchmark("RenderAndSaveAllCores", RenderAndSaveSphere, CtbThreadPool::DefaultThreadCount())
      ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1)->Repetitions(3);
  benchmark::RegisterBenchmark("PlainJpegSave", BM_PlainJpegSave)
      ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(3);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double plain = reporter.Time("PlainJpegSave");
  const double one = reporter.Time("RenderAndSaveOneCore");
  const double many = reporter.Time("RenderAndSaveAllCores");
  if (plain > 0 && one > 0) std::printf("render and save on one core / plain JPEG save: %.2f\n", one / plain);
  if (plain > 0 && many > 0) std::printf("render and save on all cores / plain JPEG save: %.2f\n", many / plain);
  RenderedPixels().reset();
  ProjectSlot().reset();
  benchmark::Shutdown();
  return 0;
}
