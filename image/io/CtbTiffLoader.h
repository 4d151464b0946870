#pragma once
// Loader of TIFF files through libtiff, which does the decompression: grey, RGB and RGBA images of 8
// or 16 bits per sample, with samples stored together or one plane per sample, and palette images
// with 8 or 16-bit indexes (colour images, or 16-bit colour when the colour map uses 16-bit values).
// Grey files whose zero is white are inverted. Uncompressed files are read as rectangles scanline by
// scanline; compressed ones are loaded whole and cropped.
//
// A row the library cannot read fails the load: no image is returned with rows left unread. Tiled
// files, bit depths other than 8 and 16 (but for palette indexes) and sample layouts other than these
// are refused, and so is a file whose strips cannot hold the pixels its size claims.
#include <string>

#include "image/io/CptbLoader.h"

class TIFFLoader : public CptbLoader {
public:
  // True when the header starts with "II" or "MM"; keeps the path for the read that follows.
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  // From the first directory's tags alone.
  bool ReadSize(FILE* file, int& width, int& height) override;
  CtbImage* Load(FILE* file) override;
  CtbImage* LoadRegion(FILE* file, int x, int y, int w, int h) override;

  // In an RGBA or 16-bit RGBA image, every pixel's channels (c0, c1, c2, c3) become (c1, c2, c3, c0);
  // other pixel types are left alone.
  static void MoveFirstChannelLast(CtbImage* image);

private:
  CtbImage* Read(FILE* file, bool region, int x, int y, int w, int h);

  // The path the last accepting probe was given (files named for the library's own messages).
  std::string m_path;
};
