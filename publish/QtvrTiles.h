#pragma once
// Compression of panorama tiles into a movie's video media: the tiles of one or more images are
// compressed independently on the thread pool and enter the media in the order given, on the
// calling thread, so the movie is the same for any number of threads.
#include <cstdint>
#include <vector>

#include "platform/QtMovie.h"
#include "platform/QtMovieCodecs.h"

// One tile: which image of the list and which rectangle of it.
struct QtvrTile {
  int32_t image = 0;
  plat::QtLongRect rect;
};

// Compresses every tile with the codec, quality and depth given and adds each to the media (whose
// edit has begun) as one sample lasting `duration`. The tiles must all have the size of the first.
// The first error stops the work and is returned.
plat::QtError AddCompressedTiles(plat::QtMedia* media, const std::vector<plat::QtPixMap>& images,
                                 const std::vector<QtvrTile>& tiles, plat::QtOSType codecType, int32_t quality,
                                 int16_t depth, int32_t duration);
