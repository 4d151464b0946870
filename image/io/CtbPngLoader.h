#pragma once
// Loader of PNG files through libpng: grey, colour and RGBA images of 8 or 16 bits per channel. Grey
// of 1, 2 or 4 bits widens to 8 bits; the alpha of grey-with-alpha files is dropped; palette files
// expand to colour, or to RGBA when they carry a transparency chunk. Library errors give null;
// library warnings (a damaged ancillary chunk, say) do not stop the load.
#include "image/io/CptbLoader.h"

class PNGLoader : public CptbLoader {
public:
  // True when the file starts with the first four bytes of the PNG signature.
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  CtbImage* Load(FILE* file) override;
  // From the header chunk, which comes first after the signature.
  bool ReadSize(FILE* file, int& width, int& height) override;
};
