#pragma once
// Loader of raw PGM ("P5", grey) and raw PPM ("P6", red-green-blue) files. Samples of files whose
// maximum value is up to 255 are single bytes and give 8-bit images; above 255 they are big-endian
// words and give 16-bit images. Samples are scaled to the full range of the image when the maximum is
// not 255 or 65535. Rectangles are read by seeking straight to their rows.
#include <cstdint>

#include "image/io/CptbLoader.h"

class PNMLoader : public CptbLoader {
public:
  // True when the file starts with "P5" or "P6".
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  CtbImage* Load(FILE* file) override;
  CtbImage* LoadRegion(FILE* file, int x, int y, int w, int h) override;

private:
  struct Header {
    bool colour = false;
    int64_t width = 0;
    int64_t height = 0;
    int64_t maxValue = 0;
    int64_t dataOffset = 0;
  };
  // Parses the header from the start of the file; false when it does not parse.
  static bool ReadHeader(FILE* file, Header& header);
  // Reads `count` pixels at the current position into `row`, in the image's channel order.
  static bool ReadPixels(FILE* file, const Header& header, unsigned char* row, int64_t count);
};
