#pragma once
// Saver of PNG files through libpng: every 8 and 16-bit pixel type (grey, RGB, RGB with alpha) with a
// chosen deflate level and optional Adam7 interlacing. Float images are refused. Library warnings do
// not fail a save; library errors do.
#include "image/io/CtbImageSaver.h"

class CtbPNGSaver : public CtbImageSaver {
public:
  explicit CtbPNGSaver(int compressionLevel = 6, bool interlaced = false)
      : compressionLevel(compressionLevel), interlaced(interlaced) {}

  CtbPNGSaver* Clone() const override { return new CtbPNGSaver(*this); }
  // Limits `compressionLevel` to 0..9 and keeps the limited value.
  bool Save(const CtbImage* image, const std::string& path) override;

  int compressionLevel;  // the zlib level, 0 to 9
  bool interlaced;       // Adam7 interlacing
};
