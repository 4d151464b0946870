#pragma once
// Saver of raw PGM ("P5") files for grey images and raw PPM ("P6") files for every other type, with a
// maximum sample value of 255: 16-bit images are narrowed and RGBA images lose their alpha. Float
// images are refused.
#include "image/io/CtbImageSaver.h"

class CtbPNMSaver : public CtbImageSaver {
public:
  CtbPNMSaver* Clone() const override { return new CtbPNMSaver(*this); }
  bool Save(const CtbImage* image, const std::string& path) override;
};
