// The wizard's cylinder view drawing a 10,000 by 1,500 panorama off-screen through Mesa, in a
// 640 x 480 view: one frame after a change of pan, as a drag or a spin draws them (the goal: well
// under 33 ms, the spin's tick); the scene's build when the panorama is set (the image cut and
// resampled into its 64 segments' textures, their upload and the display list, once per
// panorama), on one thread and on the pool; the same cut and resampling through the image
// library's general crop and resample; and the upload alone of textures of those sizes.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/views/CbrevCylindricalView.h"
#include "core/CtbThreadPool.h"
#include "image/CtbImage.h"
#include "tests/support/WidgetDriver.h"

// Mesa's off-screen driver keeps a few small framebuffer records for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace {

constexpr int kPanoramaWidth = 10000;
constexpr int kPanoramaHeight = 1500;
constexpr int kViewWidth = 640;
constexpr int kViewHeight = 480;

std::unique_ptr<CtbImageT<CtbColor>> Panorama() {
  auto image = std::make_unique<CtbImageT<CtbColor>>(kPanoramaWidth, kPanoramaHeight);
  for (int y = 0; y < kPanoramaHeight; ++y) {
    CtbColor* row = image->Row(y);
    for (int x = 0; x < kPanoramaWidth; ++x)
      row[x] = CtbColor(static_cast<uint8_t>(x * 256 / kPanoramaWidth), static_cast<uint8_t>(y), uint8_t(x ^ y));
  }
  return image;
}

// The view in a host window of the headless window system, showing the panorama.
struct Viewer {
  testsupport::WidgetDriver ui{kViewWidth + 40, kViewHeight + 40};
  std::unique_ptr<CtbImageT<CtbColor>> image = Panorama();
  CbrevCylindricalView* view = new CbrevCylindricalView();  // owned by the host

  bool Open() {
    if (!view->Create(&ui.Host(), CtbRect(20, 20, 20 + kViewWidth, 20 + kViewHeight), 7)) return false;
    ui.Pump();
    view->SetImage(image.get());
    Frame();
    return view->GetTextureCount() > 0;
  }
  // What a change of view leads to: the paint of the next frame.
  void Frame() {
    view->GetWindow()->Invalidate();
    ui.Pump();
  }
};

void BM_CylinderFrameWhilePanning(benchmark::State& state) {
  Viewer v;
  if (!v.Open()) {
    state.SkipWithError("no off-screen OpenGL context, or the scene was not built");
    return;
  }
  float pan = 0.0f;
  for (auto _ : state) {
    pan += 7.0f;
    v.view->SetPan(pan > 180.0f ? pan - 360.0f : pan);
    pan = v.view->GetPan();
    v.Frame();
  }
  state.counters["textures"] = v.view->GetTextureCount();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CylinderFrameWhilePanning)->Unit(benchmark::kMillisecond);

// Setting the panorama, as the Publish page does with each new result: the scene's build, with the
// segments' texels made by the given number of threads (0: the pool's default size).
void BM_CylinderSetPanorama(benchmark::State& state) {
  CtbThreadPool& pool = CtbThreadPool::Instance();
  pool.SetThreadCount(static_cast<int>(state.range(0)));
  Viewer v;
  if (!v.Open()) {
    state.SkipWithError("no off-screen OpenGL context, or the scene was not built");
    pool.SetThreadCount(0);
    return;
  }
  for (auto _ : state) v.view->SetImage(v.image.get());
  state.counters["textures"] = v.view->GetTextureCount();
  state.counters["threads"] = pool.GetThreadCount();
  state.SetBytesProcessed(state.iterations() * int64_t{kPanoramaWidth} * kPanoramaHeight * 3);
  pool.SetThreadCount(0);
}
BENCHMARK(BM_CylinderSetPanorama)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2.0);

// What the image library's general operations take for the same textures: the 64 segments cropped
// and resampled to 256 by 2048 one after the other (the scene's build made its texels this way).
void BM_CylinderSegmentsCroppedAndResampled(benchmark::State& state) {
  const std::unique_ptr<CtbImageT<CtbColor>> image = Panorama();
  constexpr int kSegments = CbrevCylindricalView::kSegments;
  for (auto _ : state) {
    for (int k = 0; k < kSegments; ++k) {
      const int x = kPanoramaWidth * k / kSegments;
      const int width = kPanoramaWidth * (k + 1) / kSegments - x;
      std::unique_ptr<CtbImageT<CtbColor>> crop(image->Crop(x, 0, width, kPanoramaHeight));
      std::unique_ptr<CtbImageT<CtbColor>> texture(crop->Resample(256, 2048));
      benchmark::DoNotOptimize(texture->GetBits());
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kPanoramaWidth} * kPanoramaHeight * 3);
}
BENCHMARK(BM_CylinderSegmentsCroppedAndResampled)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif

// The upload alone: 64 textures of the segments' size (a 156-pixel wide, 1500-pixel high region
// becomes 256 by 2048), each into a texture object of its own, finished before the clock stops.
// The objects are made once; the first uploads into them are slower (their storage is allocated
// then), so the steady rate shows after a few seconds.
void BM_CylinderTextureUploadAlone(benchmark::State& state) {
  Viewer v;
  if (!v.Open() || !v.view->MakeCurrent()) {
    state.SkipWithError("no off-screen OpenGL context, or the scene was not built");
    return;
  }
  constexpr int kTextureWidth = 256, kTextureHeight = 2048, kTextures = CbrevCylindricalView::kSegments;
  std::vector<uint8_t> texels(size_t{kTextureWidth} * kTextureHeight * 3, 0x5A);
  std::vector<GLuint> names(kTextures);
  glGenTextures(kTextures, names.data());
  for (auto _ : state) {
    for (GLuint name : names) {
      glBindTexture(GL_TEXTURE_2D, name);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexImage2D(GL_TEXTURE_2D, 0, 3, kTextureWidth, kTextureHeight, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE, texels.data());
    }
    glFinish();
  }
  glDeleteTextures(kTextures, names.data());
  state.SetBytesProcessed(state.iterations() * int64_t{kTextures} * static_cast<int64_t>(texels.size()));
}
BENCHMARK(BM_CylinderTextureUploadAlone)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
