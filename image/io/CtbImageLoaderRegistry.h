#pragma once
// Every image file the system reads goes through a registry: it opens the file, reads its first 256
// bytes and offers them to the loaders in a fixed order; the first that recognises the file reads it,
// and no later loader is asked, even when that read fails.
//
// The probe order is SGI, Softimage PIC, Maya IFF, PNM, BMP, Cineon, TIFF, JPEG, PNG, TGA and last the
// platform importer. Formats with a strong signature come first; the TGA test is weak (a small value in
// the third byte), so it follows them all. Places whose loader is not built yet stay empty and are
// skipped, so adding one fills its place without moving the others.
#include <memory>
#include <vector>

#include "image/io/CptbLoader.h"

class CtbImage;

class CtbImageLoaderRegistry {
public:
  // Number of places in the probe order.
  static constexpr int kLoaderPlaces = 11;

  CtbImageLoaderRegistry();
  ~CtbImageLoaderRegistry();
  CtbImageLoaderRegistry(const CtbImageLoaderRegistry&) = delete;
  CtbImageLoaderRegistry& operator=(const CtbImageLoaderRegistry&) = delete;

  // The whole image of the file, a new object owned by the caller, or null.
  CtbImage* Load(const char* path);
  // The w x h rectangle at (x, y) of the file's image, a new object owned by the caller, or null.
  CtbImage* LoadRegion(const char* path, int x, int y, int w, int h);
  // The whole image as Load gives it, and whether its loader filled in pixels the file does not
  // hold: a JPEG whose data ends before its last scan is complete, or holds corrupt entropy data
  // (the other formats' loaders refuse such a file).
  CtbLoadedImage ReadImage(const char* path);
  // The image as ReadImage gives it, or decoded at a reduced scale not below the size `least` asks
  // for (CptbLoader::ReadReduced); the result names the file's own size either way.
  CtbLoadedImage ReadReduced(const char* path, const CtbLeastSize& least);
  // The size of the file's image as ReadImage would give it, from its header where its loader can
  // tell it so (CptbLoader::ReadSize); false when the file cannot be read.
  bool ReadSize(const char* path, int& width, int& height);

  // The loader in a place of the probe order (0 first), or null for a place not filled yet.
  CptbLoader* LoaderAt(int place) const;

  // The registry the image sequences read through, built at first use and kept for the whole run.
  static CtbImageLoaderRegistry& Shared();

private:
  // Opens the file, reads the header and returns the first loader that accepts it (null when none).
  CptbLoader* Recognise(FILE* file, const char* path);

  std::vector<std::unique_ptr<CptbLoader>> m_loaders;  // kLoaderPlaces entries, in probe order
};
