#pragma once
// The common interface of the image loaders. The registry offers each loader the first 256 bytes of a
// file and the open file; a loader that recognises the format reads the image (or a rectangle of it)
// and returns a new image owned by the caller, or null.
#include <cstdio>
#include <functional>

class CtbImage;

// An image read from a file, and whether its loader filled in pixels that the file does not hold.
struct CtbLoadedImage {
  CtbImage* image = nullptr;  // a new object owned by the caller, or null
  bool pixelsMissing = false;
  // The size of the file's image, which an image decoded at a reduced scale is not.
  int fileWidth = 0;
  int fileHeight = 0;
};

// The least size a caller needs of a file's image, told the image's own size: a loader that can
// decode at a reduced scale may deliver any size from this one up to the image's own. A least
// width or height of 0 or less asks for the image's own size.
using CtbLeastSize = std::function<void(int width, int height, int& leastWidth, int& leastHeight)>;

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
  // The image as ReadImage gives it, or, where the loader can decode the file at a reduced scale
  // (JPEG: 3/8, 5/8, 6/8), at such a scale whose size is not below what `least` asks for the
  // image's own size (a loader may keep it well above, see its own); what the read tells of missing
  // pixels is the same at every scale.
  // Called only right after a successful Probe of the same file. This default reads it whole.
  virtual CtbLoadedImage ReadReduced(FILE* file, const CtbLeastSize& least);
  // The size of the file's image as ReadImage would give it; false when it cannot be read. Called
  // only right after a successful Probe of the same file. This default reads the image whole; a
  // loader that can tell it from the file's header alone does so.
  virtual bool ReadSize(FILE* file, int& width, int& height);
};
