// What the image-file layer costs over the bare library: loading a 12-megapixel JPEG through the
// loader registry against a bare libjpeg decode into a plain buffer, and saving it at quality 90
// through the JPEG saver against a bare libjpeg encode of a plain buffer. Both ratios are printed at
// the end; each should stay at or below 1.2.
//
// The decode floor allocates its plain buffer per decode, as any load must. Where first touches of
// fresh memory are expensive (some virtual machines fault every 4 KiB page slowly) that allocation
// can dominate, so a second floor decodes into one buffer kept across decodes (the decoding work
// alone) and its ratio is printed too.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/RatioReporter.h"
#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "platform/PlatEnvironment.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kQuality = 90;

// A photo-like test picture: smooth colour gradients with some fine noise, red-green-blue rows.
std::vector<unsigned char> MakePicture() {
  std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
  uint32_t state = 12345;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      state = state * 1664525u + 1013904223u;
      int noise = int(state >> 28) - 8;
      unsigned char* p = &rgb[(size_t(y) * kWidth + x) * 3];
      p[0] = static_cast<unsigned char>(std::clamp(x * 255 / kWidth + noise, 0, 255));
      p[1] = static_cast<unsigned char>(std::clamp(y * 255 / kHeight + noise, 0, 255));
      p[2] = static_cast<unsigned char>(std::clamp(((x + y) / 16) % 256 + noise, 0, 255));
    }
  return rgb;
}

// Bare libjpeg encode of red-green-blue rows to an open file (the floor of saving).
void BareEncode(const std::vector<unsigned char>& rgb, FILE* file) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(info.next_scanline) * kWidth * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
}

// Bare libjpeg decode of a file into a plain buffer (the floor of loading); the buffer is resized
// to the picture, so a fresh vector is allocated by the decode and a kept one is reused.
void BareDecode(const std::string& path, std::vector<unsigned char>& rgb) {
  FILE* file = fopen(path.c_str(), "rb");
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  rgb.resize(size_t(info.output_width) * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &rgb[size_t(info.output_scanline) * info.output_width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  fclose(file);
}

struct Fixture {
  Fixture() : rgb(MakePicture()) {
    folder = plat::TempFolder() + "/velquin_bench_XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    photo = folder + "/photo.jpg";
    FILE* file = fopen(photo.c_str(), "wb");
    BareEncode(rgb, file);
    fclose(file);
    CtbImageLoaderRegistry registry;
    image.reset(registry.Load(photo.c_str()));
    if (!image) std::abort();
  }
  ~Fixture() {
    unlink(photo.c_str());
    unlink((folder + "/bare.jpg").c_str());
    unlink((folder + "/saved.jpg").c_str());
    rmdir(folder.c_str());
  }
  std::vector<unsigned char> rgb;
  std::string folder;
  std::string photo;
  std::unique_ptr<CtbImage> image;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_BareLibjpegDecode(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<unsigned char> rgb;
    BareDecode(Shared().photo, rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
}
void BM_BareLibjpegDecodeKeptBuffer(benchmark::State& state) {
  std::vector<unsigned char> rgb;
  for (auto _ : state) {
    BareDecode(Shared().photo, rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
}
void BM_RegistryLoadJpeg(benchmark::State& state) {
  for (auto _ : state) {
    CtbImageLoaderRegistry registry;
    std::unique_ptr<CtbImage> image(registry.Load(Shared().photo.c_str()));
    if (!image) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(image.get());
  }
}
void BM_BareLibjpegEncode(benchmark::State& state) {
  const std::string path = Shared().folder + "/bare.jpg";
  for (auto _ : state) {
    FILE* file = fopen(path.c_str(), "wb");
    BareEncode(Shared().rgb, file);
    fclose(file);
  }
}
void BM_JpegSaverSave(benchmark::State& state) {
  const std::string path = Shared().folder + "/saved.jpg";
  CtbJPGSaver saver(kQuality);
  for (auto _ : state)
    if (!saver.Save(Shared().image.get(), path)) state.SkipWithError("save failed");
}

BENCHMARK(BM_BareLibjpegDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareLibjpegDecodeKeptBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RegistryLoadJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareLibjpegEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JpegSaverSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Shared();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* ours, const char* floor) {
    double a = reporter.Time(ours), b = reporter.Time(floor);
    return a < 0 || b <= 0 ? -1.0 : a / b;
  };
  std::printf("12-MP JPEG load through the registry / bare libjpeg decode into a plain buffer: %.3f "
              "(at most 1.2)\n",
              ratio("BM_RegistryLoadJpeg", "BM_BareLibjpegDecode"));
  std::printf("  (against the decode into a buffer kept across decodes: %.3f)\n",
              ratio("BM_RegistryLoadJpeg", "BM_BareLibjpegDecodeKeptBuffer"));
  std::printf("12-MP JPEG save at quality 90 / bare libjpeg encode: %.3f (at most 1.2)\n",
              ratio("BM_JpegSaverSave", "BM_BareLibjpegEncode"));
  benchmark::Shutdown();
  return 0;
}
