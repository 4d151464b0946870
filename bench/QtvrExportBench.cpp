// What a panorama movie costs against a plain JPEG picture of the same pixels: the export of a
// 10,000 x 2,500 cylinder (9,984 x 2,500: the wizard hands the exporter a length that is a multiple
// of 24, so the exporter need not resample; tiled into 24 rows compressed over all cores into a
// temporary movie, whose samples the VR movie refers to in that file and the flattening copies from
// file to file) against a JPEG save of that panorama through the JPEG saver, both at the quality the
// wizard's high setting gives (libjpeg 75). Throughput is reported in MB/s of 24-bit pixels; the
// ratio of the two times is printed at the end and should stay at or below about 1.5. With
// VELQUIN_THREADS=1 the export runs on one core like the save.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/RatioReporter.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "platform/PlatEnvironment.h"
#include "publish/QtvrExporter.h"

namespace {

constexpr int kLength = 9984;  // along the pan
constexpr int kHeight = 2500;
constexpr int kJpegQuality = 75;
constexpr int kMovieQuality = 768;  // QuickTime's "high", libjpeg 75
constexpr double kMegabytes = double(kLength) * kHeight * 3 / 1e6;

struct Pictures {
  // The panorama as the export takes it (the pan running down the image, RGBA) and as a picture.
  std::unique_ptr<CtbImageT<CtbRGBA>> movieImage;
  std::unique_ptr<CtbImageT<CtbColor>> picture;
  std::string folder;
};

Pictures& Shared() {
  static Pictures pictures = [] {
    Pictures p;
    p.picture = std::make_unique<CtbImageT<CtbColor>>(kLength, kHeight);
    uint32_t state = 12345;
    for (int y = 0; y < kHeight; ++y) {
      CtbColor* row = p.picture->Row(y);
      for (int x = 0; x < kLength; ++x) {
        state = state * 1664525u + 1013904223u;
        const int noise = int(state >> 28) - 8;
        row[x] = CtbColor(uint8_t(std::clamp(x * 255 / kLength + noise, 0, 255)),
                          uint8_t(std::clamp(y * 255 / kHeight + noise, 0, 255)),
                          uint8_t(std::clamp(((x + y) / 16) % 256 + noise, 0, 255)));
      }
    }
    std::unique_ptr<CtbImage> turned(p.picture->Transform(2));
    p.movieImage = std::make_unique<CtbImageT<CtbRGBA>>(*turned);
    char pattern[] = "/tmp/qtvrbench-XXXXXX";
    p.folder = mkdtemp(pattern);
    return p;
  }();
  return pictures;
}

void BM_ExportCylinderMovie(benchmark::State& state) {
  Pictures& p = Shared();
  const std::string path = p.folder + "/pano.mov";
  for (auto _ : state) {
    QtvrExporter exporter;
    QtvrCodecRecord& tiles = exporter.GetCodecRecord(QtvrExporter::kTiles);
    tiles.type = int32_t(plat::kQtJpegCodecType);
    tiles.quality = kMovieQuality;
    exporter.GetPreviewParameters().makePreview = false;
    if (!exporter.ExportCylinder(p.movieImage.get(), nullptr, nullptr, CtbString(path), -180, 180, -90, 90, nullptr))
      state.SkipWithError("export failed");
  }
  state.counters["MB/s"] = benchmark::Counter(kMegabytes, benchmark::Counter::kIsIterationInvariantRate);
  unlink(path.c_str());
}
BENCHMARK(BM_ExportCylinderMovie)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

void BM_JpegSaverSave(benchmark::State& state) {
  Pictures& p = Shared();
  const std::string path = p.folder + "/pano.jpg";
  CtbJPGSaver saver;
  saver.quality = kJpegQuality;
  for (auto _ : state)
    if (!saver.Save(p.picture.get(), path)) state.SkipWithError("save failed");
  state.counters["MB/s"] = benchmark::Counter(kMegabytes, benchmark::Counter::kIsIterationInvariantRate);
  unlink(path.c_str());
}
BENCHMARK(BM_JpegSaverSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Shared();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double movie = reporter.Time("BM_ExportCylinderMovie");
  const double picture = reporter.Time("BM_JpegSaverSave");
  std::printf("10,000 x 2,500 cylinder movie export / JPEG save of the same pixels: %.3f (at most about 1.5)\n",
              movie > 0 && picture > 0 ? movie / picture : -1.0);
  rmdir(Shared().folder.c_str());
  benchmark::Shutdown();
  return 0;
}
