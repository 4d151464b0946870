#pragma once
// Conversions of 8-bit colour images into studio-range YCbCr (BT.601), CIE XYZ and CIE L*a*b*, and
// a chroma-key copy. Converted images keep the three-byte layout of CtbColor: the first component
// lies where red lies, the second in the green byte and the third in the blue byte, so
//   YCbCr:   red = Y,  green = Cb, blue = Cr
//   XYZ:     red = X,  green = Y,  blue = Z
//   L*a*b*:  red = L*, green = a*, blue = b*  (a* and b* as signed bytes)
//
// The image forms go through per-channel tables of single-precision products; the one-pixel form
// computes in double precision. Values are truncated towards zero. Where a space can leave the
// byte range (Z of bright blues and whites, a* and b* of saturated colours) the value is clamped
// into the byte, rather than keeping the low eight bits, which would turn white's Z into a dark
// value.
//
// Every image function takes a source and an existing destination of the same size and returns
// false, writing nothing, when the sizes differ.
#include "image/CtbImage.h"

using CtbColorImage = CtbImageT<CtbColor>;

// Y = 0.25678906 R + 0.50412891 G + 0.09790625 B + 16, Cb and Cr likewise around 128.
void ConvertPixelToYCbCr(const CtbColor& source, CtbColor& destination);
bool ConvertImageToYCbCr(const CtbColorImage& source, CtbColorImage& destination);
// Back to blue-green-red, each channel clamped to 0..255.
bool ConvertImageFromYCbCr(const CtbColorImage& source, CtbColorImage& destination);
// Y into the red byte of every destination pixel; the other two bytes are left as they were.
bool ConvertImageToLuma(const CtbColorImage& source, CtbColorImage& destination);

bool ConvertImageToXYZ(const CtbColorImage& source, CtbColorImage& destination);
// Reads an XYZ image as ConvertImageToXYZ writes it, with the white point (242, 255, 277).
bool ConvertXYZToLab(const CtbColorImage& source, CtbColorImage& destination);

// Copies the source pixels into the destination except where the chroma of the source's 3 x 3
// mean lies within the threshold of the key: a pixel is copied when
//   threshold < (keyCr - Cr)^2 + (keyCb - Cb)^2,
// with the key's Cr in bits 0..7 and its Cb in bits 8..15. The mean of the one-pixel border is
// taken as black (chroma 128, 128).
bool ChromaKeyCopy(const CtbColorImage& source, int key, int threshold, CtbColorImage& destination);
