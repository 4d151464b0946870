#pragma once
// The automatic crop of a rendered panorama: a large axis-aligned rectangle that holds only covered
// pixels of the coverage mask (nonzero where the render wrote a pixel), grown from the middle.
//
// The search is greedy. A small seed grows outward in steps of about ten pixels, testing only the
// eight strips around the current rectangle at each pass; sides stop at the first invalid strip or at
// the border, and a final pass moves each side out pixel by pixel. Three modes differ in their steps
// and in the direction they favour (0 uniform, 1 wide, 2 tall); each compares eight candidates and
// FindCropRectangle keeps the largest result of the three. The answer is a good rectangle, not
// necessarily the largest one there is.
//
// Departures: a step that would come out as zero (a mask more than ten times wider than tall, or the
// reverse) is one pixel, so the growth always advances and ends; a rectangle whose edges have crossed
// counts as no area; a mode whose candidates all lack area answers the empty rectangle.
#include "core/CtbPoint.h"
#include "core/CtbRect.h"
#include "image/CtbImage.h"

using CtbCropMask = CtbImageT<CtbGrayT<unsigned char>>;

// The largest of the three modes' rectangles (by height x width; the lowest mode on a tie). The start
// point (-1, -1) starts from the middle of the mask.
CtbRect FindCropRectangle(const CtbCropMask& mask, const CtbPoint& start);
// The rectangle of one mode (0, 1 or 2); empty for another mode, an empty mask, or a seed that holds
// an invalid pixel.
CtbRect GrowValidRectangle(const CtbCropMask& mask, int mode, const CtbPoint& start);
// True when every pixel of the rectangle is nonzero; true for a rectangle without pixels (zero or
// negative width or height); false when it reaches outside the mask.
bool IsRectValid(const CtbCropMask& mask, const CtbRect& rect);
