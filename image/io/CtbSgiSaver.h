#pragma once
// Saver of SGI image files: every 8 and 16-bit pixel type, verbatim, channel after channel (red or
// grey, green, blue, alpha), each channel's rows from the bottom of the picture, 16-bit samples
// big-endian. Float images, and images wider or taller than the header's 16-bit sizes can say, are
// refused before any file is made.
#include "image/io/CtbImageSaver.h"

class CtbSGISaver : public CtbImageSaver {
public:
  CtbSGISaver* Clone() const override { return new CtbSGISaver(*this); }
  bool Save(const CtbImage* image, const std::string& path) override;
};
