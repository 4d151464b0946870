#include "image/io/CtbImageLoaderRegistry.h"

#include <cstring>

#include "image/CtbImage.h"
#include "image/io/CtbBmpLoader.h"
#include "image/io/CtbCineonLoader.h"
#include "image/io/CtbIffLoader.h"
#include "image/io/CtbJpegLoader.h"
#include "image/io/CtbPicLoader.h"
#include "image/io/CtbPngLoader.h"
#include "image/io/CtbPnmLoader.h"
#include "image/io/CtbQtLoader.h"
#include "image/io/CtbSgiLoader.h"
#include "image/io/CtbTgaLoader.h"
#include "image/io/CtbTiffLoader.h"

namespace {

// Whole-file loads read through a larger stdio buffer than the default.
constexpr size_t kLoadBufferBytes = 10240;
constexpr size_t kHeaderBytes = 256;

// The places of the probe order; the empty ones are filled as their loaders are built.
enum LoaderPlace {
  kPlaceSgi,
  kPlacePic,
  kPlaceIff,
  kPlacePnm,
  kPlaceBmp,
  kPlaceCineon,
  kPlaceTiff,
  kPlaceJpeg,
  kPlacePng,
  kPlaceTga,
  kPlaceImporter,
};

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

}  // namespace

CtbImage* CptbLoader::LoadRegion(FILE* file, int x, int y, int w, int h) {
  CtbImage* image = Load(file);
  if (!image) return nullptr;
  CtbImage* region = image->Crop(x, y, w, h, nullptr);
  delete image;
  return region;
}

CtbLoadedImage CptbLoader::ReadImage(FILE* file) { return {Load(file), false}; }

CtbLoadedImage CptbLoader::ReadReduced(FILE* file, const CtbLeastSize&) { return ReadImage(file); }

bool CptbLoader::ReadSize(FILE* file, int& width, int& height) {
  const std::unique_ptr<CtbImage> image(ReadImage(file).image);
  if (!image) return false;
  width = image->GetWidth();
  height = image->GetHeight();
  return true;
}

CtbImageLoaderRegistry::CtbImageLoaderRegistry() : m_loaders(kLoaderPlaces) {
  m_loaders[kPlaceSgi] = std::make_unique<SGILoader>();
  m_loaders[kPlacePic] = std::make_unique<PICTLoader>();
  m_loaders[kPlaceIff] = std::make_unique<TDILoader>();
  m_loaders[kPlacePnm] = std::make_unique<PNMLoader>();
  m_loaders[kPlaceBmp] = std::make_unique<BMPLoader>();
  m_loaders[kPlaceCineon] = std::make_unique<CINLoader>();
  m_loaders[kPlaceTiff] = std::make_unique<TIFFLoader>();
  m_loaders[kPlaceJpeg] = std::make_unique<JPGLoader>();
  m_loaders[kPlacePng] = std::make_unique<PNGLoader>();
  m_loaders[kPlaceTga] = std::make_unique<TGALoader>();
  m_loaders[kPlaceImporter] = std::make_unique<QTLoader>();
}

CtbImageLoaderRegistry::~CtbImageLoaderRegistry() {
  for (auto& loader : m_loaders) loader.reset();  // in probe order
}

CtbImageLoaderRegistry& CtbImageLoaderRegistry::Shared() {
  static CtbImageLoaderRegistry registry;
  return registry;
}

CptbLoader* CtbImageLoaderRegistry::LoaderAt(int place) const {
  if (place < 0 || place >= kLoaderPlaces) return nullptr;
  return m_loaders[static_cast<size_t>(place)].get();
}

CptbLoader* CtbImageLoaderRegistry::Recognise(FILE* file, const char* path) {
  // A short file fills only the bytes it has; the rest of the header reads as zeros.
  unsigned char header[kHeaderBytes];
  std::memset(header, 0, sizeof header);
  if (fread(header, 1, sizeof header, file) < sizeof header && ferror(file)) return nullptr;
  for (auto& loader : m_loaders)
    if (loader && loader->Probe(file, header, path)) return loader.get();
  return nullptr;
}

CtbImage* CtbImageLoaderRegistry::Load(const char* path) { return ReadImage(path).image; }

CtbLoadedImage CtbImageLoaderRegistry::ReadImage(const char* path) { return ReadReduced(path, nullptr); }

CtbLoadedImage CtbImageLoaderRegistry::ReadReduced(const char* path, const CtbLeastSize& least) {
  if (!path || !*path) return {};
  std::unique_ptr<char[]> buffer(new char[kLoadBufferBytes]);
  // Declared after the buffer so that the file is closed before its buffer goes.
  std::unique_ptr<FILE, FileCloser> file(fopen(path, "rb"));
  if (!file) return {};
  setvbuf(file.get(), buffer.get(), _IOFBF, kLoadBufferBytes);
  CptbLoader* loader = Recognise(file.get(), path);
  if (!loader) return {};
  CtbLoadedImage read = least ? loader->ReadReduced(file.get(), least) : loader->ReadImage(file.get());
  if (read.image && read.fileWidth <= 0) {
    read.fileWidth = read.image->GetWidth();
    read.fileHeight = read.image->GetHeight();
  }
  return read;
}

bool CtbImageLoaderRegistry::ReadSize(const char* path, int& width, int& height) {
  if (!path || !*path) return false;
  std::unique_ptr<FILE, FileCloser> file(fopen(path, "rb"));
  if (!file) return false;
  CptbLoader* loader = Recognise(file.get(), path);
  return loader && loader->ReadSize(file.get(), width, height);
}

CtbImage* CtbImageLoaderRegistry::LoadRegion(const char* path, int x, int y, int w, int h) {
  if (!path || !*path) return nullptr;
  std::unique_ptr<FILE, FileCloser> file(fopen(path, "rb"));
  if (!file) return nullptr;
  CptbLoader* loader = Recognise(file.get(), path);
  return loader ? loader->LoadRegion(file.get(), x, y, w, h) : nullptr;
}
