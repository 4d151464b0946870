// Writes the scans of one sheet laid on a flatbed scanner in a grid of overlapping places, each a
// little askew (see tests/support/ScannedSheet.h), for stitching as a scanned document with the
// windowless command at sizes too large for the tests:
//
//   document_scans_tool OUTFOLDER COLUMNS ROWS WIDTH HEIGHT [SEED]
//
// COLUMNS x ROWS scans of WIDTH x HEIGHT pixels, neighbours overlapping by 30 %, each turned 0.1 to
// 0.4 degree, with Debian's LadyBird.jpg pasted in the sheet's middle. Writes OUTFOLDER/scan-1.jpg
// ... (row by row) at quality 92 and prints each path with its scan's turn in degrees and where its
// middle lies on the sheet (x and y, pixels). Status 1 when a scan cannot be written, 2 for bad
// arguments.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/io/CtbJpegSaver.h"
#include "tests/support/PhotoRow.h"
#include "tests/support/ScannedSheet.h"

int main(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "usage: document_scans_tool OUTFOLDER COLUMNS ROWS WIDTH HEIGHT [SEED]\n");
    return 2;
  }
  testsupport::ScannedSheetSettings settings;
  settings.columns = std::atoi(argv[2]);
  settings.rows = std::atoi(argv[3]);
  settings.width = std::atoi(argv[4]);
  settings.height = std::atoi(argv[5]);
  if (argc == 7) settings.seed = std::strtoull(argv[6], nullptr, 10);
  if (settings.columns < 1 || settings.rows < 1 || settings.columns * settings.rows < 2 || settings.width < 16 ||
      settings.height < 16) {
    std::fprintf(stderr, "document_scans_tool: bad arguments\n");
    return 2;
  }
  settings.photo = std::string(testsupport::kWallpaperFolder) + "/LadyBird.jpg";
  const testsupport::ScannedSheet sheet = testsupport::ScanSheet(settings);
  CtbJPGSaver saver(92);
  for (size_t k = 0; k < sheet.scans.size(); ++k) {
    const std::string path = std::string(argv[1]) + "/scan-" + std::to_string(k + 1) + ".jpg";
    if (!saver.Save(sheet.scans[k].get(), path)) {
      std::fprintf(stderr, "document_scans_tool: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s %.3f %.1f %.1f\n", path.c_str(), sheet.skews[k], sheet.middleX[k], sheet.middleY[k]);
  }
  return 0;
}
