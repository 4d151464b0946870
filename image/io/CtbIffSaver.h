#pragma once
// Saver of Maya IFF image files (IffFormat.h). Every 8- and 16-bit pixel type is written as it is, as
// one uncompressed tile covering the whole picture. Tile corners are 16-bit numbers, so images wider
// or taller than 65536 pixels are refused, as are empty and float images, before any file is created.
#include "image/io/CtbImageSaver.h"

class CtbTDISaver : public CtbImageSaver {
public:
  CtbTDISaver* Clone() const override { return new CtbTDISaver(*this); }
  bool Save(const CtbImage* image, const std::string& path) override;
};
