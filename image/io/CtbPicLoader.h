#pragma once
// Loader of Softimage PIC files: 8-bit red-green-blue pictures, with or without alpha, whose channels
// are described by a chain of channel packets (PicFormat.h) and stored raw or run-length encoded.
//
// A packet's section holds its channels red, green, blue, alpha in that order, so besides the usual
// layouts (one red-green-blue packet, or one packet per channel) packets of any channel subset are
// read. The packets together must name red, green and blue, each channel at most once: that keeps
// every section inside the row and every pixel of the image written. Mixed run-length packets are
// decoded; packets of any other encoding are read as raw bytes. A run that would reach past the end
// of its section, or a file that ends inside the pixel data, fails the load.
#include "image/io/CptbLoader.h"

class PICTLoader : public CptbLoader {
public:
  // The magic number, then a complete header of a full-frame picture and a complete packet chain
  // describing 8-bit channels we can place.
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  CtbImage* Load(FILE* file) override;
};
