#pragma once
// Loader of JPEG files through libjpeg: grey files give 8-bit grey images, YCbCr and RGB files colour
// images. CMYK and YCCK files are refused: the library has no conversion from them to colour. A file
// cut short is completed by the library from the data it has, as photo viewers do; ReadImage tells
// such a file from a whole one as it loads it.
#include "image/io/CptbLoader.h"

class JPGLoader : public CptbLoader {
public:
  // True when the file starts with a start-of-image marker (FF D8).
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  CtbImage* Load(FILE* file) override;
  // Decodes only down to the last row wanted; null for a rectangle outside the image.
  CtbImage* LoadRegion(FILE* file, int x, int y, int w, int h) override;
  // Some pixels are missing when the data ends before the last scan is complete, its entropy data
  // is corrupt, or it runs into a fill of zero bytes (a copy whose end was never written: zeros
  // decode as valid codes); a whole image with a damaged ending (its end marker cut, zeros or junk
  // after its last scan) or an unusual header misses none. The file is read once.
  CtbLoadedImage ReadImage(FILE* file) override;
  // Decodes at 3/8, 5/8 or 6/8, the smallest that is at least twice the least size asked for
  // and scales both sides to whole pixels (whole when none does), leaving the caller's shrink to
  // that size most of the low-pass; the checks of ReadImage hold at every scale.
  CtbLoadedImage ReadReduced(FILE* file, const CtbLeastSize& least) override;
  // From the header alone: a file whose header ReadImage refuses gives none.
  bool ReadSize(FILE* file, int& width, int& height) override;
};
