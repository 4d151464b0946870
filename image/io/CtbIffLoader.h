#pragma once
// Loader of Maya IFF image files (IffFormat.h): grey, colour or RGBA pictures of 8 or 16 bits per
// channel, stored as raw or run-length encoded tiles.
//
// Chunks are walked with a stack of the open ones. Every chunk must fit inside the chunk that holds
// it and inside the file, and a scan ends at the end of its enclosing form, so a damaged or hostile
// file can neither send the loader past the data nor keep it going round. Tiles must lie inside the
// picture; a tile that is cut short, or a form that ends before the header's tile count is read,
// fails the load. Pixels no tile covers are zero.
#include "image/io/CptbLoader.h"

class TDILoader : public CptbLoader {
public:
  // True when the file starts with "FOR4".
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  CtbImage* Load(FILE* file) override;
};
