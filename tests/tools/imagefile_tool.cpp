// Loads any image file through the loader registry and saves it through a chosen saver with its
// options. The image-file tests drive it to cross-check our reading and writing with other tools.
//
//   imagefile_tool <input> <output> <format> [option=value ...] [region=x,y,w,h]
//
// format: jpeg (quality, progressive, optimize, smoothing), bmp, pnm, tiff (compression: 0 none,
// 1 LZW, 2 PackBits), png (level, interlaced), tga (rle: 1 run-length rows), sgi, pic, iff. "info" as the
// format prints the width, height and pixel type of the image instead of saving it.
// Exit status: 0 done, 1 the input could not be loaded, 2 the save failed, 3 bad arguments.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "image/io/CtbBmpSaver.h"
#include "image/io/CtbIffSaver.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "image/io/CtbPicSaver.h"
#include "image/io/CtbPngSaver.h"
#include "image/io/CtbPnmSaver.h"
#include "image/io/CtbSgiSaver.h"
#include "image/io/CtbTgaSaver.h"
#include "image/io/CtbTiffSaver.h"

namespace {

bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

int Usage() {
  std::fprintf(stderr,
               "usage: imagefile_tool <input> <output> jpeg|bmp|pnm|tiff|png|tga|sgi|pic|iff|info "
               "[option=value ...] [region=x,y,w,h]\n");
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string input = argv[1], output = argv[2], format = argv[3];

  int quality = 85, progressive = 0, optimize = 0, smoothing = 0, compression = 0, level = 6,
      interlaced = 0, rle = 0;
  int region[4] = {0, 0, 0, 0};
  bool useRegion = false;
  for (int i = 4; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    if (eq == std::string::npos) return Usage();
    std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
    if (key == "region") {
      size_t start = 0;
      for (int k = 0; k < 4; ++k) {
        size_t comma = k < 3 ? value.find(',', start) : value.size();
        if (comma == std::string::npos || !ParseInt(value.substr(start, comma - start), region[k]))
          return Usage();
        start = comma + 1;
      }
      useRegion = true;
      continue;
    }
    int* target = key == "quality"       ? &quality
                  : key == "progressive" ? &progressive
                  : key == "optimize"    ? &optimize
                  : key == "smoothing"   ? &smoothing
                  : key == "compression" ? &compression
                  : key == "level"       ? &level
                  : key == "interlaced"  ? &interlaced
                  : key == "rle"         ? &rle
                                         : nullptr;
    if (!target || !ParseInt(value, *target)) return Usage();
  }

  CtbImageLoaderRegistry registry;
  std::unique_ptr<CtbImage> image(
      useRegion ? registry.LoadRegion(input.c_str(), region[0], region[1], region[2], region[3])
                : registry.Load(input.c_str()));
  if (!image) {
    std::fprintf(stderr, "imagefile_tool: cannot load %s\n", input.c_str());
    return 1;
  }
  if (format == "info") {
    std::printf("%d %d %d\n", image->GetWidth(), image->GetHeight(), int(image->GetPixelType()));
    return 0;
  }

  std::unique_ptr<CtbImageSaver> saver;
  if (format == "jpeg") saver = std::make_unique<CtbJPGSaver>(quality, progressive, optimize, smoothing);
  else if (format == "bmp") saver = std::make_unique<CtbBMPSaver>();
  else if (format == "pnm") saver = std::make_unique<CtbPNMSaver>();
  else if (format == "tiff") saver = std::make_unique<CtbTIFFSaver>(compression);
  else if (format == "png") saver = std::make_unique<CtbPNGSaver>(level, interlaced != 0);
  else if (format == "tga") saver = std::make_unique<CtbTGASaver>(rle != 0);
  else if (format == "sgi") saver = std::make_unique<CtbSGISaver>();
  else if (format == "pic") saver = std::make_unique<CtbPICTSaver>();
  else if (format == "iff") saver = std::make_unique<CtbTDISaver>();
  else return Usage();
  if (!saver->Save(image.get(), output)) {
    std::fprintf(stderr, "imagefile_tool: cannot save %s\n", output.c_str());
    return 2;
  }
  return 0;
}
