/*
 * Manages the lifetime of a render's images and deformation maps. Construction, destruction and
 * reuse all go through Reset, which drops the maps, frees the mesh blocks and releases both images
 * before restoring the settings. CreateOutputImage reads the size, crop, orientation and pixel
 * format, so these must be set after a Reset and before the call.
 */
#include "stitch/CqlRenderingData.h"

#include "geometry/CtbDelaunayTriangulation.h"
#include "image/CtbImage.h"

namespace {

// The orientations that exchange the output's width and height.
bool TransposesOutput(int orientation) {
  return orientation == 1 || orientation == 2 || orientation == 4 || orientation == 5;
}

// A cleared image of the pixel type with `channels` and `bits`, or null when no type has them. An
// image that could not get its memory is dropped, so the caller sees null rather than an empty one.
CtbImage* NewClearedImage(int channels, int bits, int w, int h) {
  CtbImage* image = nullptr;
  if (channels == 1 && bits == 8) image = new CtbImageT<CtbGrayT<unsigned char>>(w, h, true);
  else if (channels == 1 && bits == 16) image = new CtbImageT<CtbGrayT<unsigned short>>(w, h, true);
  else if (channels == 3 && bits == 8) image = new CtbImageT<CtbColor>(w, h, true);
  else if (channels == 3 && bits == 16) image = new CtbImageT<CtbColor16>(w, h, true);
  else if (channels == 4 && bits == 8) image = new CtbImageT<CtbRGBA>(w, h, true);
  else if (channels == 4 && bits == 16) image = new CtbImageT<CtbRGBA16>(w, h, true);
  // A positive size with no pixels means the allocation failed; a zero-size image is rightly empty
  // and is kept.
  if (image != nullptr && image->IsEmpty() && w > 0 && h > 0) {
    delete image;
    image = nullptr;
  }
  return image;
}

}  // namespace

CqlRenderingData::CqlRenderingData() { CqlRenderingData::Reset(); }

CqlRenderingData::CqlRenderingData(CtbImage* image) {
  // Reset comes first because it drops the output pointer; the borrowed image must be set after
  // it.
  CqlRenderingData::Reset();
  outputImage = image;
  ownsOutputImage = false;
}

CqlRenderingData::~CqlRenderingData() { CqlRenderingData::Reset(); }

void CqlRenderingData::Reset() {
  targets.clear();
  displacements.clear();
  // The map holds bare pointers into memManager's blocks, so it is emptied before FreeAll and no
  // entry outlives its mesh.
  meshes.clear();
  borderCounter = 0;
  memManager.FreeAll();
  ReleaseOutputImage();
  ReleaseMaskImage();
  projection = 0;
  cubeFace = 0;
  blockMode = 0;
  orientation = 0;
  deformationOff = 0;
  sharpenLevel = 0;
  referenceWidth = 0;
  referenceHeight = 0;
  referenceFocal = 0;
  width = 0;
  height = 0;
  channels = 3;
  bitsPerChannel = 8;
  cropFlag = false;
  tileFlag = false;
  auxiliaryFlag = false;
}

void CqlRenderingData::CreateOutputImage(bool withMask) {
  if (width == 0 || height == 0) return;
  int w = cropFlag ? cropWidth : width;
  int h = cropFlag ? cropHeight : height;
  // The swap follows the crop choice, so a 300 by 200 crop under orientation 1 makes a 200 by 300
  // image.
  if (TransposesOutput(orientation)) std::swap(w, h);
  ReleaseOutputImage();
  ReleaseMaskImage();
  outputImage = NewClearedImage(channels, bitsPerChannel, w, h);
  if (withMask && (bitsPerChannel == 8 || bitsPerChannel == 16)) maskImage = NewClearedImage(1, bitsPerChannel, w, h);
  // Set even when no image was made; deleting the null pointer later does nothing.
  ownsOutputImage = true;
}

void CqlRenderingData::ReleaseOutputImage() {
  if (ownsOutputImage) delete outputImage;
  outputImage = nullptr;
  ownsOutputImage = false;
}

void CqlRenderingData::ReleaseMaskImage() {
  delete maskImage;
  maskImage = nullptr;
}

CtbDelaunayTriangulation* CqlRenderingData::GetMesh(int shot) const {
  const auto found = meshes.find(shot);
  return found == meshes.end() ? nullptr : found->second;
}
