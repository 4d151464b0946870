#pragma once
// Saver of uncompressed Windows bitmaps: grey 8-bit images as 8-bit bitmaps with a grey-ramp colour
// table, colour images as 24-bit and RGBA images as 32-bit bitmaps (the fourth byte holding alpha).
// 16-bit images are narrowed to their 8-bit type first; float images are refused.
#include "image/io/CtbImageSaver.h"

class CtbBMPSaver : public CtbImageSaver {
public:
  CtbBMPSaver* Clone() const override { return new CtbBMPSaver(*this); }
  bool Save(const CtbImage* image, const std::string& path) override;
};
