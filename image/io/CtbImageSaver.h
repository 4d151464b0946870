#pragma once
// The common interface of the image savers: an object holding one format's settings that writes an
// image to a path and answers true on success. Savers never change the image they are given; a pixel
// type the format cannot hold is converted to one it can, on a copy.
//
// Every saver writes through a ReplacingFile: the data goes to a new file beside the target, and only
// once every write and the final close have succeeded is it renamed over the target. A failed save
// therefore leaves the user's previous file untouched and no partial file behind. A pixel type the
// saver cannot write (float) is refused before any file is created.
#include <cstdio>
#include <memory>
#include <string>

#include "image/CtbClonable.h"
#include "image/CtbPixelTypes.h"
#include "platform/PlatReplacingFile.h"

class CtbImage;

class CtbImageSaver : public CtbClonable {
public:
  CtbImageSaver* Clone() const override = 0;
  // Writes `image` to the file named by `path`; true on success.
  virtual bool Save(const CtbImage* image, const std::string& path) = 0;
};

// Savers write through the platform's replacing file (written beside the target, synced, given the
// target's mode and renamed over it).
using plat::ReplacingFile;

// The image a saver writes: the caller's image itself when it already has the pixel type the format
// takes, otherwise a copy converted to that type, so the caller's image is never changed. Not ready
// when the copy could not be made at the image's full size.
class SaverSource {
public:
  SaverSource(const CtbImage& image, PixelTypeId type);
  ~SaverSource();
  SaverSource(const SaverSource&) = delete;
  SaverSource& operator=(const SaverSource&) = delete;

  bool IsReady() const { return m_image != nullptr; }
  const CtbImage& Image() const { return *m_image; }

private:
  std::unique_ptr<CtbImage> m_copy;
  const CtbImage* m_image = nullptr;
};

// The pixel type with the same channels as `type` at 8 bits a channel (16-bit types narrowed; the
// 8-bit and float types unchanged).
PixelTypeId EightBitType(PixelTypeId type);

// True when every one of the `size` bytes was written.
bool WriteAll(FILE* file, const void* data, size_t size);
