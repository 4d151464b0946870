// Rates of 2D drawing on a 1000 x 800 store: solid fills, image blits (plain and stretched),
// text, and a whole page repainted through an off-screen buffer as a window paint does it. A page
// must repaint well within one frame (16 ms) on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "ui/CtbMemDC.h"
#include "ui/Ctx2DDisplay.h"
#include "ui/Ctx2DDraw.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;

struct Target {
  std::unique_ptr<plat::GdiBitmap> store = plat::GdiBitmap::Create(kWidth, kHeight);
  plat::GdiDC dc{store.get()};
  Ctx2DDraw draw;
  Target() { draw.SetTarget(&dc); }
};

std::unique_ptr<CtbImageT<CtbColor>> Picture(int w, int h) {
  auto image = std::make_unique<CtbImageT<CtbColor>>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->Row(y)[x] = CtbColor(uint8_t(x), uint8_t(y), uint8_t(x ^ y));
  return image;
}

void BM_FillRect(benchmark::State& state) {
  Target t;
  t.draw.SetBrush(CtbBrush(CtbColor(10, 20, 30)));
  for (auto _ : state) t.draw.FillRect(CtbRect(0, 0, kWidth + 1, kHeight + 1));
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FillRect);

void BM_FillXor(benchmark::State& state) {
  Target t;
  t.draw.SetBrush(CtbBrush(CtbColor(10, 20, 30)));
  t.draw.SetDrawMode(Ctb2DDraw::kXor);
  for (auto _ : state) t.draw.FillRect(CtbRect(0, 0, kWidth + 1, kHeight + 1));
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FillXor);

void BM_BlitImage(benchmark::State& state) {
  Target t;
  const auto image = Picture(kWidth, kHeight);
  for (auto _ : state) t.draw.BlitWhole(0, 0, image.get(), Ctb2DDraw::kBlitCopy);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BlitImage);

void BM_BlitStretched(benchmark::State& state) {
  Target t;
  const auto image = Picture(kWidth / 2, kHeight / 2);
  for (auto _ : state) t.draw.BlitImage(0, 0, kWidth, kHeight, 0, 0, kWidth / 2, kHeight / 2, image.get(), 0);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BlitStretched);

void BM_BlitStore(benchmark::State& state) {
  Target t, source;
  for (auto _ : state) t.dc.BitBlt(0, 0, kWidth, kHeight, &source.dc, 0, 0, plat::kSrcCopy);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BlitStore);

void BM_DrawText(benchmark::State& state) {
  Target t;
  t.draw.SetStandardFont(0);
  const std::string line = "Stitching 24 photos into a cylindrical panorama";
  int row = 0;
  for (auto _ : state) {
    t.draw.MoveTo(10, (row++ % 50) * 15);
    t.draw.DrawText(line.c_str(), 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_DrawText);

// A wizard page: background, a picture, a column of labels and buttons with frames, check marks
// and a progress bar, painted into a buffer and copied to the window.
void BM_PageRedraw(benchmark::State& state) {
  Target window;
  const auto picture = Picture(480, 360);
  Ctx2DDisplay display;
  display.AttachDC(&window.dc);
  for (auto _ : state) {
    display.BeginBufferedPaint(CtbRect(0, 0, kWidth, kHeight));
    Ctx2DDraw* d = display.GetDraw();
    d->FillRectColor(CtbRect(0, 0, kWidth, kHeight), CtbColor(212, 208, 200));
    d->BlitWhole(20, 20, picture.get(), 0);
    d->SetStandardFont(0);
    d->SetPen(CtbPen(1, CtbColor(64, 64, 64)));
    for (int i = 0; i < 30; ++i) {
      const int y = 20 + i * 24;
      d->SetBrush(CtbBrush(CtbColor(255, 255, 255)));
      d->Rectangle(CtbRect(520, y, 960, y + 20));
      d->MoveTo(530, y + 3);
      d->DrawText("Output folder for the rendered panorama", 0, 0);
      d->FrameEllipse(CtbRect(500, y + 4, 512, y + 16));
    }
    d->SetBrush(CtbBrush(CtbColor(10, 36, 106)));
    d->FillRect(CtbRect(20, 760, 700, 780));
    d->SetBrush(CtbBrush(CtbColor(0, 0, 0), CtbBrush::kCheckerboard));
    d->FillRect(CtbRect(20, 400, 500, 740));
    display.EndBufferedPaint();
  }
}
BENCHMARK(BM_PageRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
