#pragma once
// Saver of TIFF files through libtiff: every 8 and 16-bit pixel type as one strip-organised image with
// its samples together, red first, alpha as an unassociated extra sample. Float images are refused.
#include "image/io/CtbImageSaver.h"

class CtbTIFFSaver : public CtbImageSaver {
public:
  explicit CtbTIFFSaver(int compression = 0) : compression(compression) {}

  CtbTIFFSaver* Clone() const override { return new CtbTIFFSaver(*this); }
  bool Save(const CtbImage* image, const std::string& path) override;

  int compression;  // 1 LZW, 2 PackBits, any other value none
};
