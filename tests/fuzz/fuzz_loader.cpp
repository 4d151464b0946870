// One image loader on its own, built once per loader (VELQUIN_FUZZ_LOADER names the class): the
// input goes through the loader's probe, and when the probe accepts it, through its whole-image read
// and its region read, as the registry would call them. A loader that decodes at reduced scales
// (VELQUIN_FUZZ_SCALED_READS) also reads the input at each of them, as a photo is read to its
// working size.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image/CtbImage.h"
#include "image/io/CtbImageFileSupport.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzScales.h"
#include VELQUIN_FUZZ_LOADER_HEADER

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  imageio::SetPixelBudget(fuzzinput::kFuzzPixelBudget);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzzinput::InputFile().Write(data, size);
  unsigned char header[256] = {};
  std::memcpy(header, data, std::min<size_t>(size, sizeof header));
#ifdef VELQUIN_FUZZ_SCALED_READS
  constexpr int kPasses = 3 + int(fuzzinput::kJpegEighths.size());
#else
  constexpr int kPasses = 3;
#endif
  for (int pass = 0; pass < kPasses; ++pass) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    VELQUIN_FUZZ_LOADER loader;
    if (loader.Probe(file, header, path.c_str())) {
      std::unique_ptr<CtbImage> image;
      if (pass == 0) image.reset(loader.Load(file));
      else if (pass == 1) image.reset(loader.LoadRegion(file, 1, 2, 7, 5));
      else if (pass == 2) image.reset(loader.LoadRegion(file, 0, 0, 1, 1));
      else
        image.reset(loader.ReadReduced(file, fuzzinput::LeastForEighths(fuzzinput::kJpegEighths[size_t(pass - 3)])).image);
    }
    std::fclose(file);
  }
  return 0;
}
