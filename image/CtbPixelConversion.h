#pragma once
// Conversions between the pixel types. Every CtbImageT<P> has a converting constructor from any
// image; these are the rules it follows and the in-place conversion built on it.
//
// 8-bit channels widen to 16 bits by repeating the byte (c x 257, so 255 becomes 65535) and narrow
// by keeping the high byte. Grey from colour is the BT.601 luma, 0.299 R + 0.587 G + 0.114 B, in
// 15-bit fixed point for integer pixels: (9798 R + 19235 G + 3736 B + 16384) >> 15 (the weights sum
// to 32769, so 16-bit white is limited to 65535). An alpha channel that a conversion adds is 0.
// Float converts to grey 8-bit (rounded, low eight bits kept) and from grey 8-bit and colour; the
// other pairs with float leave the target as allocated.
#include "image/CtbImage.h"

// Writes `src`, converted, into `dst` of the same size (what the converting constructor does).
template <class P>
void ConvertPixels(const CtbImage& src, CtbImageT<P>& dst);

// Makes the image in *slot one of the accepted types (a sum of PixelTypeId values, as the table
// in the .cpp lists): when it is not, *slot receives a converted copy and the old image is deleted.
// False for a null slot or image, and when the converted copy cannot be made (the old image then
// stays in the slot); true otherwise, converted or not.
bool ConvertPixelType(CtbImage** slot, int accepted);

// out = 0.299 red + 0.587 green + 0.114 blue at every pixel, over the size of `red`.
void LuminanceFromPlanes(const CtbImageT<CtbGrayT<float>>& red,
                         const CtbImageT<CtbGrayT<float>>& green,
                         const CtbImageT<CtbGrayT<float>>& blue, CtbImageT<CtbGrayT<float>>& out);
