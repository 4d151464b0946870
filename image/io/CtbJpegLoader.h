#pragma once
// Loader of JPEG files through libjpeg: grey files give 8-bit grey images, YCbCr and RGB files colour
// images. CMYK and YCCK files are refused: the library has no conversion from them to colour. A file
// cut short is completed by the library from the data it has, as photo viewers do.
#include "image/io/CptbLoader.h"

class JPGLoader : public CptbLoader {
public:
  // True when the file starts with a start-of-image marker (FF D8).
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  CtbImage* Load(FILE* file) override;
  // Decodes only down to the last row wanted; null for a rectangle outside the image.
  CtbImage* LoadRegion(FILE* file, int x, int y, int w, int h) override;
  // Decodes the whole file (at an eighth of its size: every byte of its data is still read) and
  // answers whether the library found the data cut short or corrupt. False for a file Load refuses.
  bool IsDamaged(FILE* file) override;
};
