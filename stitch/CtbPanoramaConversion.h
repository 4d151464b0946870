#pragma once
// Conversions of a finished colour panorama between projections: an equirectangular or a
// cylindrical image into the six faces of a cube, six faces back into an equirectangular image, and
// four side faces into a cylindrical image. They use no camera and no mosaic: the geometry is that
// of a unit cube around the viewer, with the side faces standing upright and the longitude growing
// from the front to the right face.
//
// Face order everywhere: front, left, back, right, top, bottom. The top face's bottom edge touches
// the front face's top edge, the bottom face's top edge the front face's bottom edge, and both have
// their left edge on the left face.
//
// Every face and output image is made new and black. A conversion whose images cannot be allocated
// answers false and hands out nothing; it never writes into a missing image. Source positions
// outside the source read black.
#include <array>
#include <memory>

#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"

using CtbColorImage = CtbImageT<CtbColor>;

enum CubeFaceIndex { kCubeFront = 0, kCubeLeft, kCubeBack, kCubeRight, kCubeTop, kCubeBottom };
using CtbCubeFaceImages = std::array<std::unique_ptr<CtbColorImage>, 6>;

// Splits a full spherical panorama into six square faces of side 2 trunc(W / 2 pi). With
// `centreFront` the front face looks at the middle column of the source, otherwise at column
// trunc(W / 8).
bool EquirectToCubeFaces(const CtbColorImage& source, CtbCubeFaceImages& faces, bool centreFront);

// The same for a cylindrical panorama; `widen` counts four more columns into the full turn (they
// read black).
bool CylinderToCubeFaces(const CtbColorImage& source, CtbCubeFaceImages& faces, bool widen,
                         bool centreFront);

// An equirectangular image of 4t x 2h from six faces of t x h (the front face's size); pixels one
// step beyond a face's edge are read from the face next to it.
bool CubeFacesToEquirect(std::unique_ptr<CtbColorImage>& output, const CtbCubeFaceImages& faces);

// A cylindrical image from four side faces given in the order of the output's second, first,
// fourth and third quarters.
bool CubeSidesToCylinder(std::unique_ptr<CtbColorImage>& output,
                         const std::array<const CtbColorImage*, 4>& sides);
