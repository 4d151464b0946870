#pragma once
// Loader of Cineon film-scan files of the common kind: three channels of 10-bit logarithmic code
// values packed three to a big-endian 32-bit word (red in bits 31-22, green 21-12, blue 11-2), rows
// from the top, no padding. Every code goes through a fixed log-to-linear table into a 16-bit colour
// image. Rectangles are read by seeking to each of their rows.
//
// The table follows the usual Cineon conversion: reference white 685, reference black 95, 0.002
// density per code, negative gamma 0.6, display gamma 1.7, and a soft clip over the 70 codes below
// reference white, stretched so that code 965 reaches full scale. Reference white therefore maps
// below 65535 (52634), and codes at or below reference black map to 0.
//
// Files whose headers describe anything else (another orientation, channel count, bit depth,
// packing or padding) are refused, and so is a file that ends before its last pixel.
#include <cstdint>

#include "image/io/CptbLoader.h"

class CINLoader : public CptbLoader {
public:
  // True when the file starts with the bytes 80 2A 5F D7.
  bool Probe(FILE* file, const unsigned char* header, const char* path) override;
  CtbImage* Load(FILE* file) override;
  CtbImage* LoadRegion(FILE* file, int x, int y, int w, int h) override;

  // The linear 16-bit value of a 10-bit code (0 to 1023).
  static uint16_t LogToLinear(int code);
};
