#pragma once
// Loader of SGI image files: grey, RGB and RGBA, 8 or 16 bits per channel, verbatim or run-length
// encoded (8 bits only). File channel 0 is red (or grey), 1 green, 2 blue, 3 alpha; each channel's
// rows are stored from the bottom of the picture. Rectangles are read directly: verbatim files by
// seeking to the samples wanted, run-length files by decoding only the rows of the rectangle.
//
// Run-length rows are read in the order the file stores them, so that a well-ordered file is read
// without seeking. Every table entry is checked against the file before anything is allocated, and
// a row must decode to exactly one row of samples: a damaged row fails the load instead of leaving
// samples of another row in the image.
#include "image/io/CptbLoader.h"
#include "image/io/CtbSgiFormat.h"

class SGILoader : public CptbLoader {
public:
  // True when the file starts with the bytes 01 DA.
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  CtbImage* Load(FILE* file) override;
  CtbImage* LoadRegion(FILE* file, int x, int y, int w, int h) override;

private:
  // The w x h rectangle at (x, y) of an image whose header has been read and accepted.
  static CtbImage* ReadVerbatim(FILE* file, const sgi::Header& header, int x, int y, int w, int h);
  static CtbImage* ReadRunLength(FILE* file, const sgi::Header& header, int x, int y, int w, int h);
};
