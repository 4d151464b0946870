#pragma once
// Corners found in one image, keyed by an id that is unique across the images of one stitching run.
#include <map>

struct CornerRecord {
  double x = 0;         // column
  double y = 0;         // row
  double response = 0;  // Harris response at the corner
};

using CornerMap = std::map<int, CornerRecord>;
