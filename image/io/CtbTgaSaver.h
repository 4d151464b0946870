#pragma once
// Saver of Truevision TGA 2.0 files: grey 8-bit, colour (24-bit) and RGBA (32-bit) images, raw or
// run-length encoded, rows bottom first, then an extension area naming the time of the save and
// the TGA 2.0 footer. 16-bit images are narrowed to their 8-bit type first. Float images, and images
// wider or taller than the format's 16-bit sizes can say, are refused before any file is made.
#include "image/io/CtbImageSaver.h"

class CtbTGASaver : public CtbImageSaver {
public:
  explicit CtbTGASaver(bool runLength = false) : runLength(runLength) {}
  CtbTGASaver* Clone() const override { return new CtbTGASaver(*this); }
  bool Save(const CtbImage* image, const std::string& path) override;

  bool runLength;  // run-length encoded rows (image types 9 to 11) instead of raw ones (1 to 3)
};
