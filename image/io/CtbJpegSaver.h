#pragma once
// Saver of JPEG files through libjpeg. Grey 8-bit images are written grey and colour images as
// colour; grey 16-bit images are narrowed to 8 bits, and RGBA and 16-bit colour images are written as
// colour without their alpha. Float images are refused.
#include "image/io/CtbImageSaver.h"

class CtbJPGSaver : public CtbImageSaver {
public:
  explicit CtbJPGSaver(int quality = 85, bool progressive = false, bool optimizeCoding = false,
                       int smoothing = 0)
      : quality(quality), progressive(progressive), optimizeCoding(optimizeCoding),
        smoothing(smoothing) {}

  CtbJPGSaver* Clone() const override { return new CtbJPGSaver(*this); }
  bool Save(const CtbImage* image, const std::string& path) override;

  int quality;          // 0 to 100, as libjpeg takes it; 85 unless the caller sets one
  bool progressive;     // a progressive file instead of a baseline one
  bool optimizeCoding;  // optimal Huffman tables (a second pass)
  int smoothing;        // libjpeg's input smoothing, 1 to 100; 0 keeps the library's default
};
