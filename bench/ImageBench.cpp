// Throughput of the hot image paths on a 12-megapixel colour image (4000 x 3000, 36 MB): the
// conversion to 8-bit grey, a quarter turn and shrinks to a tenth, a sixth and half of its sides
// and by a tenth (the last as a photo decoded at a reduced scale is brought to its working size),
// next to memcpy of the same buffer. Each reports
// the bytes of the source image handled per second. The image operations return new images, so
// their times include making the result; "MemcpyIntoFreshBuffer" shows what that costs memcpy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/CtbImage.h"
#include "image/CtbPixelConversion.h"
#include "platform/PlatBitmap.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const CtbImageT<CtbColor>& Photo() {
  static const auto* photo = [] {
    auto* image = new CtbImageT<CtbColor>(kWidth, kHeight);
    uint32_t state = 1;
    auto* bits = static_cast<unsigned char*>(image->GetBits());
    const size_t bytes = size_t(image->GetRowBytes()) * kHeight;
    for (size_t i = 0; i < bytes; ++i) {
      state = state * 214013u + 2531011u;
      bits[i] = uint8_t(state >> 16);
    }
    return image;
  }();
  return *photo;
}

int64_t PhotoBytes() { return int64_t(Photo().GetRowBytes()) * kHeight; }

void MemcpySameBuffer(benchmark::State& state) {
  const size_t bytes = size_t(PhotoBytes());
  std::unique_ptr<unsigned char[]> target(new unsigned char[bytes]);
  std::memset(target.get(), 0, bytes);
  for (auto _ : state) {
    std::memcpy(target.get(), Photo().GetBits(), bytes);
    benchmark::DoNotOptimize(target.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * PhotoBytes());
}

void MemcpyIntoFreshBuffer(benchmark::State& state) {
  const size_t bytes = size_t(PhotoBytes());
  for (auto _ : state) {
    void* target = std::malloc(bytes);
    std::memcpy(target, Photo().GetBits(), bytes);
    benchmark::DoNotOptimize(target);
    std::free(target);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * PhotoBytes());
}

// What a new image of the same size costs before any pixel is written, plus the copy.
void MemcpyIntoNewPixelMemory(benchmark::State& state) {
  const size_t bytes = size_t(PhotoBytes());
  for (auto _ : state) {
    void* target = plat::AllocatePixelMemory(bytes);
    std::memcpy(target, Photo().GetBits(), bytes);
    benchmark::DoNotOptimize(target);
    plat::FreePixelMemory(target, bytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * PhotoBytes());
}

void ConvertColourToGrey8(benchmark::State& state) {
  for (auto _ : state) {
    CtbImageT<CtbGrayT<unsigned char>> grey(Photo());
    benchmark::DoNotOptimize(grey.GetBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * PhotoBytes());
}

void Rotate90Colour(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<CtbImageT<CtbColor>> turned(Photo().Rotate90());
    benchmark::DoNotOptimize(turned->GetBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * PhotoBytes());
}

void Rotate270Colour(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<CtbImageT<CtbColor>> turned(Photo().Rotate270());
    benchmark::DoNotOptimize(turned->GetBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * PhotoBytes());
}

// The argument is the width shrunk to; the height keeps the aspect.
void ShrinkColour(benchmark::State& state) {
  const int width = int(state.range(0)), height = width * kHeight / kWidth;
  for (auto _ : state) {
    std::unique_ptr<CtbImageT<CtbColor>> small(Photo().Resample(width, height));
    benchmark::DoNotOptimize(small->GetBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * PhotoBytes());
}

}  // namespace

BENCHMARK(MemcpySameBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyIntoFreshBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyIntoNewPixelMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertColourToGrey8)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate90Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate270Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(ShrinkColour)->Arg(400)->Arg(640)->Arg(2000)->Arg(3600)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
