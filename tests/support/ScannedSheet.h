#pragma once
// A sheet laid on a flatbed scanner in several places, as a document too large for the glass is
// scanned: wood-grain paper, lines of printed text over it, and a photograph pasted in the middle.
// The scans overlap their neighbours in a grid, each laid a little askew (turned about its own
// middle) and a little off the grid; the scanner adds a little noise.
//
// The sheet is drawn in scan pixels of a 2000-pixel-wide scan (the `unit`) and scaled with the
// scans' width, so that a set of small scans shows the same sheet as a large one, shrunk. The
// text is set from a font of a few dozen random glyphs, as printed text repeats its letters. Its
// arithmetic is its own (nothing here calls the geometry code under test); it lives in
// ScannedSheet.cpp, compiled optimised like the synthetic world's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"

namespace testsupport {

struct ScannedSheetSettings {
  int columns = 3;
  int rows = 2;
  int width = 2000;  // of a scan, pixels
  int height = 2800;
  double overlap = 0.3;  // of neighbours, a share of a scan's side
  // Each scan's turn, degrees, uniform between the two, of random sign.
  double skewLow = 0.1;
  double skewHigh = 0.4;
  // Each scan's shift off the grid, uniform up to this share of its side in each direction.
  double shift = 0.01;
  double noise = 1.5;  // standard deviation, levels
  // The photograph pasted in the middle (a JPEG file); none when empty or unreadable.
  std::string photo;
  uint64_t seed = 1;  // the skews, the shifts, the noise, the text and the paper's grain
};

struct ScannedSheet {
  // Scan k (row by row, each row left to right): its turn in degrees (clockwise on the sheet as
  // the scan shows it) and where its middle lies on the sheet, in sheet pixels (those of the scans).
  std::vector<double> skews;
  std::vector<double> middleX, middleY;
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> scans;
};

ScannedSheet ScanSheet(const ScannedSheetSettings& settings);

}  // namespace testsupport
