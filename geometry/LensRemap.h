#pragma once
// Resampling of whole images and of point maps between a sine lens and a rectilinear picture.
//
// Positions are measured from the image centre (W/2, H/2) in units of half the image diagonal, so
// the lens angle (the half angle seen at half the diagonal) is the only parameter; the mappings are
// SineToTangent and TangentToSine of LensMappings.h. With `fit` the rectilinear picture is enlarged
// so that it reaches the source's nearer edge midpoints, filling the destination.
//
// The image remaps evaluate the mapping for the top-left quarter of the destination only and fill
// the other three quarters by mirroring the source position about the source centre. Mirroring is
// done in pixel indices (column j pairs with W - 1 - j), while the mapping is centred on W/2, so the
// three mirrored quarters may sit up to half a pixel from where an exact evaluation would put them.
//
// Points that land outside the destination are dropped; image positions outside the source are
// clamped to its border pixels. Nothing is reported.
#include "geometry/CtbLensPoint.h"
#include "geometry/LensMappings.h"
#include "geometry/PointMap.h"
#include "image/CtbImage.h"

// The point of a W x H image in units of half its diagonal from its centre, with powers.
CtbLensPoint NormaliseLensPoint(const CtbVect2<double>& point, int width, int height);
// The image position of a normalised point for a W x H image.
CtbVect2<double> DenormaliseLensPoint(const CtbLensPoint& point, int width, int height);
// The smaller of the factors by which SineToTangent draws the two edge midpoints of a W x H image
// toward the centre (1 for angles below kSmallestLensAngle).
double LensFitScale(int width, int height, double lensAngle);

// Fill `destination` (made by the caller at the wanted size) with the rectilinear picture of a
// sine-lens source. The grey variant interpolates in double precision and truncates; the colour
// variant uses the colour sampler's 1/256 weights.
void RemapLensGrey(const CtbImageT<CtbGrayT<unsigned char>>& source, double lensAngle,
                   CtbImageT<CtbGrayT<unsigned char>>& destination, bool fit);
void RemapLensColor(const CtbImageT<CtbColor>& source, double lensAngle, CtbImageT<CtbColor>& destination,
                    bool fit);

// Points of a W x H sine-lens image moved to where RemapLens* puts their pixels in a Wd x Hd
// destination (up to the integer halves of the image start). Each point that lands inside is
// entered in `destination` under its id, replacing a value already there.
void RemapLensPoints(const PointMap& source, PointMap& destination, int width, int height, int destWidth,
                     int destHeight, double lensAngle, bool fit);
// The reverse: points of the Wd x Hd rectilinear picture moved back into the W x H source. Points
// that land outside the source are dropped.
void UnmapLensPoints(const PointMap& source, PointMap& destination, int width, int height, int destWidth,
                     int destHeight, double lensAngle, bool fit);

// Moves every source pixel, sampled three times per pixel in each direction, through the radial
// polynomial into the destination. Destination pixels that no sample reaches keep their value.
void RemapPolynomialColor(const CtbImageT<CtbColor>& source, const RadialPolynomial& k,
                          CtbImageT<CtbColor>& destination, bool fit);
