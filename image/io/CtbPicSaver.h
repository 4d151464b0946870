#pragma once
// Saver of Softimage PIC files (PicFormat.h): uncompressed 8-bit pictures, one red-green-blue packet
// for colour images and a further alpha packet for RGBA images. Grey and 16-bit colour images are
// written as colour, 16-bit RGBA images as RGBA. The header holds the size in 16 bits, so images
// wider or taller than 65535 pixels are refused, as are float images, before any file is created.
#include "image/io/CtbImageSaver.h"

class CtbPICTSaver : public CtbImageSaver {
public:
  CtbPICTSaver* Clone() const override { return new CtbPICTSaver(*this); }
  bool Save(const CtbImage* image, const std::string& path) override;
};
