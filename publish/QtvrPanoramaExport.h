#pragma once
// The movie export of a rendered panorama, as the wizard's document runs it: the panorama is
// resampled to a width that is a multiple of 24 and an even height, turned a quarter
// counter-clockwise (so the pan direction runs down the image and a decoded tile, turned back a
// quarter clockwise, shows its part of the panorama upright and unmirrored), converted to RGBA,
// and exported as a vertical-cylinder movie with the preferred compressor, no preview, the
// document's JPEG quality, the given pan limits and a window 1.3 times as wide as the panorama is
// high.
#include "core/CtbString.h"

class CqtPrefsKernel;
class CtbImage;

// The size a panorama is resampled to for its movie: the width to the nearest multiple of 24 (a
// remainder above 12 rounds up), never below 24, the height down to even, never below 2.
void PanoramaMovieSize(int width, int height, int& movieWidth, int& movieHeight);

// True when the movie was written. The settings kernel must be bound to the preferences the
// export reads and writes.
bool ExportPanoramaMovie(CqtPrefsKernel& kernel, const CtbImage& panorama, const CtbString& path, double minimumPan,
                         double maximumPan, int jpegQuality);
