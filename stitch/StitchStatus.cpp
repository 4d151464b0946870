#include "stitch/StitchStatus.h"

#include <iostream>

void StitchStatusText(StitchStatus status) {
  static const char* const kTexts[] = {
      "SUCCESS ",
      "ABORTED ",
      "UNSPECIFIED FAILURE ",
      "NO OVERLAPPING SHOTS ",
      "ALL OVERLAPS TOO SMALL ",
      "TOO FEW POINTS IN OVERLAP ",
      "ALREADY STITCHED WITH ALL OVERLAPS ",
      "FOCAL TOO SMALL ",
  };
  if (status < 0 || status >= static_cast<StitchStatus>(sizeof(kTexts) / sizeof(kTexts[0]))) return;
  std::cout << kTexts[status];
  std::cout.flush();
}
