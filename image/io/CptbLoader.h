#pragma once
// The common interface of the image loaders. The registry offers each loader the first 256 bytes of a
// file and the open file; a loader that recognises the format reads the image (or a rectangle of it)
// and returns a new image owned by the caller, or null.
#include <cstdio>

class CtbImage;

// An image read from a file, and whether its loader filled in pixels that the file does not hold.
struct CtbLoadedImage {
  CtbImage* image = nullptr;  // a new object owned by the caller, or null
  bool pixelsMissing = false;
};

class CptbLoader {
public:
  virtual ~CptbLoader() = default;

  // True when the loader recognises the file. `header` holds the first 256 bytes (zeros past the end
  // of a shorter file); the probe may read and move the file position but never closes the file.
  virtual bool Probe(FILE* file, const unsigned char* header, const char* path) = 0;
  // The whole image, or null. Called only right after a successful Probe of the same file.
  virtual CtbImage* Load(FILE* file) = 0;
  // The w x h rectangle whose top-left pixel is (x, y), or null. This default loads the whole image
  // and crops it, so a rectangle outside the image gives an empty image.
  virtual CtbImage* LoadRegion(FILE* file, int x, int y, int w, int h);
  // The whole image as Load gives it, and whether the loader completed it in place of data the file
  // lacks (the data ends before the image is complete, or a part of it cannot be decoded): the one
  // read tells both. Called only right after a successful Probe of the same file. This default
  // loads through Load and misses nothing: a loader that meets damaged data refuses the file.
  virtual CtbLoadedImage ReadImage(FILE* file);
};
