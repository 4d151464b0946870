#pragma once
// In-place repairs of an image's rows and channels.
#include "image/CtbImage.h"

// Keeps one field of an interlaced frame (the even rows 0, 2, ... with `keepEvenRows`, else the
// odd rows) and rebuilds the other from it: every rebuilt row is the average of its two neighbours
// with `averageOnly`, otherwise the inner rebuilt rows use the four-row filter
// (3 (a + d) + 22 (b + c)) / 50 over the kept rows i - 3, i - 1, i + 1, i + 3. Float images and
// images of fewer than 6 rows are left as they are.
void Deinterlace(CtbImage* image, bool keepEvenRows, bool averageOnly);

// Exchanges the first and third channel of every pixel (red-first samples to the blue-first order
// of the image types). Grey images are left alone; false for float images (and null).
bool SwapRedBlue(CtbImage* image);
