#pragma once
// Loader of uncompressed Windows bitmaps of 1, 4, 8, 24 and 32 bits per pixel. The file header and the
// information header are read field by field; the information header's own size, the palette's
// colour count and the pixel-data offset are honoured, so that bitmaps with the longer V4 and V5
// headers load like classic ones. Rows are stored bottom-up, or top-down for a negative height.
//
// 4 and 8-bit images expand to colour through the palette. 1-bit images give grey images when both
// palette entries are grey, colour images otherwise. 24-bit files give colour images; 32-bit files
// give RGBA images whose alpha is the fourth byte, or 255 when a V4/V5 header or a bit-field mask says
// the file has no alpha. Besides plain pixels, 32-bit files with bit-field masks in the standard
// blue-green-red(-alpha) byte order are read.
#include "image/io/CptbLoader.h"

class BMPLoader : public CptbLoader {
public:
  // "BM", then headers with 1 plane, a supported bit count and no compression.
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  CtbImage* Load(FILE* file) override;
};
